// The abstract query layer: every SQL statement the server sends goes through
// one TkxSQLQuery with its transaction, fields and parameters. A database
// binding derives from these classes and supplies the engine work; callers see
// only the abstract classes.
//
// Parameters are addressed by position in the order of the first appearance of
// each distinct name, so one value binds every occurrence of a name. Every
// execution names its caller (the method text) and the query's owner, and a
// failed statement is always written to the framework log as an <OV_SQL_Log>
// record; the two process-wide switches add the record before each statement
// and, after it, the result rows.
//
// Thread safety: a query with its fields and parameters belongs to one thread
// at a time. The switches are atomic flags read without a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

class TkxSQLQuery;
class TStream;

// Data type codes of fields and parameters.
enum TkxFieldType : uint8_t {
  kftUnknown = 0,
  kftString = 1,
  kftSmallint = 2,
  kftInteger = 3,
  kftFloat = 6,
  kftDate = 9,
  kftTime = 10,
  kftDateTime = 11,
  kftBlob = 15,
  kftLargeint = 25,
  kftArray = 27,
  kftTimeStamp = 36,
};

// An engine object handed through the layer without it knowing the type
// (a connection, an engine transaction); the binding casts it back.
using TDBObject = TObject;

class TkxTransaction : public TObject {
 public:
  explicit TkxTransaction(TkxSQLQuery& query) : FQuery(query) {}

  virtual bool InTransaction();
  // The engine's transaction number as text; empty in the base.
  virtual std::string GetTransactionID() { return {}; }
  virtual void SetDatabase(TDBObject* connection);
  virtual void Commit();
  virtual void Rollback();
  virtual void StartTransaction();

 protected:
  TkxSQLQuery& FQuery;
};

// One column of the current row: it reads the engine's row at each call, so a
// field object stays valid across rows.
class TkxField : public TObject {
 public:
  TkxField(TkxSQLQuery& query, int32_t index) : FQuery(query), FIndex(index) {}

  virtual std::string AsTrimmedText() = 0;
  // The base writes the column through SaveToStream and answers its bytes.
  virtual TBytes AsBytes();
  virtual TDateTime AsDateTime() = 0;
  virtual TDateTime AsDate() = 0;
  virtual double AsFloat() = 0;
  virtual int64_t AsInt64() = 0;
  virtual int32_t AsInteger() = 0;
  virtual std::string AsText() = 0;
  virtual std::string AsString() = 0;
  virtual TkxFieldType DataType() = 0;
  virtual std::string FieldName() = 0;
  virtual bool IsNull() = 0;
  virtual void SaveToStream(TStream& stream) = 0;

  int32_t Index() const { return FIndex; }
  TkxSQLQuery& Query() const { return FQuery; }

 protected:
  TkxSQLQuery& FQuery;
  int32_t FIndex;
};

class TkxFields : public TObject {
 public:
  explicit TkxFields(TkxSQLQuery& query) : FQuery(query) {}

  // The engine's column count.
  virtual int32_t GetCount();
  // The field of that column name; the base builds the list and raises.
  virtual TkxField* FieldByName(const std::string& name);

  // Called by the binding after each execution: keeps the list when it
  // already holds count fields, else rebuilds it.
  void SetCount(int32_t count);
  // Empties the list; it is rebuilt on the next access.
  void Clear();
  // The field at that column (the list is built on demand); a position
  // outside it raises EListError.
  TkxField& Get(int32_t index);
  int32_t BuiltCount() const { return static_cast<int32_t>(FList.size()); }

 protected:
  void Build();

  TkxSQLQuery& FQuery;
  bool FNeedsBuild = true;
  std::vector<std::unique_ptr<TkxField>> FList;
};

// One named parameter with its typed value.
class TkxParam : public TObject {
 public:
  TkxParam(TkxSQLQuery& query, std::string name, int32_t index);

  virtual std::string AsBlobText() { return FBlobText; }
  virtual TBytes AsBytes() { return FBytes; }
  virtual TDateTime AsDate() { return FDate; }
  virtual TDateTime AsDateTime() { return FDateTime; }
  virtual double AsFloat() { return FFloat; }
  virtual double AsExtended() { return FFloat; }
  virtual int64_t AsInt64() { return FInt64; }
  virtual int32_t AsInteger() { return FInteger; }
  virtual int16_t AsSmallint() { return FSmallint; }
  // The value as display text (the statement log's rendering).
  virtual std::string AsString();
  virtual bool IsNull() { return FIsNull; }

  // Each setter first prepares the query, so that the engine knows the
  // statement's parameters before a value is bound.
  virtual void SetAsBlobText(const std::string& value);
  virtual void SetAsBytes(const TBytes& value);
  virtual void SetAsDate(TDateTime value);
  virtual void SetAsDateTime(TDateTime value);
  virtual void SetAsExtended(double value);
  virtual void SetAsFloat(double value);
  virtual void SetAsInt64(int64_t value);
  virtual void SetAsInteger(int32_t value);
  virtual void SetAsSmallint(int16_t value);
  virtual void SetAsString(const std::string& value);
  virtual void SetAsTrimmedString(const std::string& value);
  virtual void SetIsNull(bool value);
  virtual void Clear();

  TkxFieldType DataType() const { return FDataType; }
  const std::string& Name() const { return FName; }
  int32_t Index() const { return FIndex; }
  TkxSQLQuery& Query() const { return FQuery; }

 protected:
  void PrepareQuery();

  std::string FBlobText;
  TBytes FBytes;
  TDateTime FDate = 0;
  TDateTime FDateTime = 0;
  double FFloat = 0;
  int64_t FInt64 = 0;
  int32_t FInteger = 0;
  int16_t FSmallint = 0;
  std::string FString;
  TkxFieldType FDataType = kftString;
  bool FIsNull = false;
  std::string FName;
  int32_t FIndex;
  TkxSQLQuery& FQuery;
};

class TkxParams : public TObject {
 public:
  explicit TkxParams(TkxSQLQuery& query) : FQuery(query) {}

  // The name of the engine's parameter at that position; empty in the base.
  virtual std::string ParamName(int32_t index);
  // The number of distinct parameters.
  virtual int32_t GetCount();

  void SetCount(int32_t count);
  void Clear();
  // The built list's size.
  int32_t Count();
  TkxParam& Get(int32_t index);
  // The parameter of that name (ignoring case) after building; nullptr when none.
  TkxParam* Find(const std::string& name);
  int32_t BuiltCount() const { return static_cast<int32_t>(FList.size()); }

 protected:
  void Build();

  TkxSQLQuery& FQuery;
  bool FNeedsBuild = true;
  std::vector<std::unique_ptr<TkxParam>> FList;
};

class TkxSQLQuery : public TComponent {
 public:
  explicit TkxSQLQuery(TComponent* owner);
  ~TkxSQLQuery() override;

  // --- the binding's work
  virtual std::string EngineName() = 0;
  virtual bool GetEOF();
  virtual bool GetPrepared() { return FPrepared; }
  // Called after the statement log walked a result set to its end.
  virtual void ResetCursor() {}
  virtual void SetPrepared(bool value) { FPrepared = value; }
  virtual void Close();
  virtual std::string GetPlan() { return {}; }
  virtual bool FieldIsNull(int32_t index) = 0;
  virtual std::string GetFieldName(int32_t index);
  virtual TkxFieldType GetFieldDataType(int32_t index);
  virtual void First() = 0;
  virtual bool GetActive() = 0;
  virtual void Next() = 0;
  virtual TkxParam* ParamByName(const std::string& name);
  virtual void InternalPrepare() = 0;
  // Rows the last execution changed; -1 when the engine cannot tell.
  virtual int64_t GetRowsAffected() = 0;
  virtual void Unprepare() = 0;

  // --- the statement
  TStringList& SQL() { return *FSQL; }
  std::string SQLText() const;
  void SetDatabase(TDBObject* connection);
  TDBObject* Database() const { return FDatabase; }
  void SetDBTransaction(TDBObject* transaction);
  TDBObject* DBTransaction() const { return FDBTransaction; }
  TkxTransaction& Transaction() { return *FTransaction; }

  // --- execution, each naming its caller ("TClass.Method", "Step-1")
  void Prepare(const std::string& methodName);
  void ExecSQL(const std::string& methodName);
  void Open(const std::string& methodName);

  // --- results and parameters
  bool NotEof() { return !GetEOF(); }
  int32_t FieldCount() { return FFields->GetCount(); }
  TkxField& GetField(int32_t index) { return FFields->Get(index); }
  // The first column whose name equals name ignoring case; -1 when none.
  int32_t FieldIndex(const std::string& name);
  // nullptr when no column has the name.
  TkxField* FieldByName(const std::string& name);
  // The number of distinct parameters (the list is built, and the statement
  // prepared, on demand).
  int32_t ParamCount() { return FParams->Count(); }
  TkxParam& GetParam(int32_t index) { return FParams->Get(index); }
  TkxFields& Fields() { return *FFields; }
  TkxParams& Params() { return *FParams; }

  // The owner's class name, "No Owner" without one.
  std::string OwnerName() const;
  bool IsInsert() const;
  bool IsSelect() const;
  static std::string DescendingSortKeyword() { return "DESC"; }

  // --- the process-wide statement log switches
  static bool SQLLoggingEnabled();
  static void SetSQLLoggingEnabled(bool value);
  static bool SQLResultLoggingEnabled();
  static void SetSQLResultLoggingEnabled(bool value);

 protected:
  void AfterConstruction() override;

  // Factories in place of class references: the binding answers its own kinds.
  virtual std::unique_ptr<TkxTransaction> CreateTransaction();
  virtual std::unique_ptr<TkxFields> CreateFields() = 0;
  virtual std::unique_ptr<TkxField> CreateField(int32_t index) = 0;
  virtual std::unique_ptr<TkxParams> CreateParams() = 0;
  virtual std::unique_ptr<TkxParam> CreateParam(const std::string& name, int32_t index) = 0;

  virtual void SQLChanged(TObject* sender);
  virtual void DoSQLChanged(TObject* /*sender*/) {}
  virtual void InternalExecSQL() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalSetDatabase(TDBObject* connection) = 0;
  virtual void InternalSetTransaction(TDBObject* transaction) = 0;

 private:
  friend class TkxFields;
  friend class TkxParams;
  enum class TRun { ExecSQL, Open };
  void Run(TRun kind, const std::string& methodName);
  void RunInternal(TRun kind);

  std::unique_ptr<TStringList> FSQL;
  TDBObject* FDatabase = nullptr;
  TDBObject* FDBTransaction = nullptr;
  bool FPrepared = false;
  std::unique_ptr<TkxTransaction> FTransaction;
  std::unique_ptr<TkxFields> FFields;
  std::unique_ptr<TkxParams> FParams;
};

// The display text of a parameter value in the base rendering.
std::string RenderParamValue(TkxParam& param);

}  // namespace kx
