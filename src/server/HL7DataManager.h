// The base of every data manager of the message store, and the least of the
// server datasets the managers save and load.
//
// A manager belongs to one pooled connection and is used by the one thread
// that holds that connection: it keeps no lock of its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ErrorBase.h"
#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "core/threading/SignalServer.h"
#include "db/DataManagerRegistry.h"
#include "db/SQLQuery.h"
#include "hl7/HL7Fwd.h"
#include "platform/Component.h"

namespace kx {

class THL7ParamObj;
class THL7Security;
class IHL7EI;

// A server dataset: an in-memory table of named field values with a current
// row. A mapper declares typed fields (a text field has the width of its
// column: a longer value raises rather than being cut), inserts, edits and
// posts rows under a unique GUID_KEY and keeps the database key of each row in
// INTERBASE_KEY. Every posted change is logged, so a rollback undoes the rows
// cached since the transaction began. Bound to a processing context, it takes
// its new row numbers from the context's sequence and obeys the transaction
// verbs broadcast on the context's signal server.
//
// Datasets that declare no fields stay free: any name may be set, as the
// managers' own working rows do. Values are kept as text; NULL reads as "".
// Used by the one thread that processes its message.
enum class TSrvFieldKind { Text, Integer, DateTime };
enum class TSrvDataSetState { Browse, Insert, Edit };

struct TSrvFieldDef {
  std::string Name;
  TSrvFieldKind Kind = TSrvFieldKind::Text;
  int32_t Width = 0;  // text fields: the most characters a value may hold
};

// A second row posted under a GUID_KEY the dataset already holds.
class ESrvKeyViolation : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};
// A value longer than its field.
class ESrvFieldTooLong : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

class THL7SrvDataSet : public TObject {
 public:
  using TRow = std::map<std::string, std::string>;
  using TFieldValues = std::vector<std::pair<std::string, std::string>>;

  THL7SrvDataSet();
  ~THL7SrvDataSet() override;
  THL7SrvDataSet(const THL7SrvDataSet&) = delete;
  THL7SrvDataSet& operator=(const THL7SrvDataSet&) = delete;

  std::string FieldText(const std::string& name) const;
  // 0 for an empty field; a value that is not a number raises EConvertError.
  int32_t FieldInteger(const std::string& name) const;
  // A declared integer field takes only a number (EConvertError); a declared
  // text field no more than its width (ESrvFieldTooLong).
  void SetField(const std::string& name, const std::string& value);
  void SetField(const std::string& name, int32_t value);

  // Appends the query's current row, or every row to its end.
  void LoadFromQuery(TkxSQLQuery& query, bool allRows);
  // Appends the current values as a row.
  void AppendCurrent() { FRows.push_back(FFields); }
  // Removes every row, the current values and the change log.
  void Empty();
  const std::vector<TRow>& Rows() const { return FRows; }

  // --- Fields and rows
  const std::vector<TSrvFieldDef>& FieldDefs() const { return FDefs; }
  TSrvDataSetState State() const { return FState; }
  int32_t RecordCount() const { return static_cast<int32_t>(FRows.size()); }
  // Starts a new row: GUID_KEY from the context's sequence (else the
  // registrar's), CREATE_DATE now. A row being edited is posted first.
  void Insert();
  // Edits the current row; "Assertion failure" without one.
  void Edit();
  // Stores the row being inserted or edited; a second row with the same
  // GUID_KEY raises ESrvKeyViolation and stays unposted.
  void Post();
  // Drops the row being inserted or edited; the current row stays as it was.
  void Cancel();
  // Moves to the first row whose fields equal the values exactly (case
  // matters); false (cursor unchanged) when none does.
  bool Locate(const TFieldValues& values);
  bool LocateInterbaseKey(int32_t key);
  // Moves to row index (from 0); false past the end.
  bool GotoIndex(int32_t index);
  int32_t GuidKey() const { return FieldInteger("GUID_KEY"); }
  int32_t InterbaseKey() const { return FieldInteger("INTERBASE_KEY"); }
  // INTERBASE_KEY := the database key; only while inserting or editing.
  void SetInterbaseKey(int32_t databaseKey);
  // Copies the query's current row, or every row to its end, as new rows:
  // each declared field takes the column of its name (trimmed; NULL empty),
  // and the column GUID_KEY, the database key, goes to INTERBASE_KEY. A row
  // whose database key is cached already is not copied again: the cursor
  // moves to the cached one. (GUID_KEY stays this dataset's own number, so a
  // database key can never be mistaken for a cached row's number.)
  void CopyFromQuery(TkxSQLQuery& query, bool allRows);

  // --- Transactions
  int32_t ChangeCount() const { return static_cast<int32_t>(FChangeLog.size()); }
  int32_t TransactionMark() const { return FMark; }
  bool ClearMode() const { return FClearMode; }
  // Runs a verb of the processing context (compared exactly; others ignored).
  virtual void DoCommand(const std::string& verb);
  // Empties the dataset and closes the transaction (mark -1).
  virtual void Clear();
  // Stops hearing the signal server's verbs (without calling on it) and
  // forgets it and the error handler.
  virtual void ReleaseInterfaces();

  // --- Processing context
  // Ignored unless paramObj is a THL7ParamObj; takes its signal server and
  // error handler.
  void SetParamObj(TObject* paramObj);
  THL7ParamObj* ParamObj() const { return FParamObj; }
  // Subscribes for every verb on the new server (and leaves the old one).
  void SetSignalServer(const ISignalServerPtr& server);
  const ISignalServerPtr& SignalServer() const { return FSignalServer; }
  // Never none: the null error handler stands in.
  IdbErrorHandlerPtr ErrorHandler() const;
  void SetErrorHandler(const IdbErrorHandlerPtr& handler) { FErrorHandler = handler; }
  // The data manager of the context registered under the name; assertions
  // "ParamObject not assigned" and "No Datamanager found".
  IHL7DataManagerPtr GetDataManagerByName(const std::string& name) const;

 protected:
  void DefineField(const std::string& name, TSrvFieldKind kind, int32_t width = 0);
  // GUID_KEY, INTERBASE_KEY and CREATE_DATE.
  void DefineKeyFields();
  // Finds a value in the cache by all its stored parts, else inserts a row of
  // them, lets the data manager of the table find or store it and keeps its
  // key in INTERBASE_KEY. A failure cancels the row, is reported to the error
  // handler as "Error saving <typeName> Value in Section: <section>" and
  // logged under logName, and raised again.
  int32_t SaveValueRow(const std::string& table, const TFieldValues& values,
                       const std::string& typeName, const std::string& logName,
                       const std::string& section);

 private:
  struct TChange {
    bool Inserted = false;
    size_t Row = 0;
    TRow Before;  // an edited row's values before the edit
  };
  const TSrvFieldDef* FindDef(const std::string& upperName) const;
  void UndoLastChange();
  int32_t NextGuidKey() const;
  void Unsubscribe();

  std::vector<TSrvFieldDef> FDefs;
  TRow FFields;
  std::vector<TRow> FRows;
  int32_t FRecNo = -1;
  TSrvDataSetState FState = TSrvDataSetState::Browse;
  std::vector<TChange> FChangeLog;
  // The change count at "BEGINTRANSACTION"; -1 when no transaction is open.
  // It starts at 0, so a dataset that never saw the verb rolls back to empty.
  int32_t FMark = 0;
  bool FClearMode = false;
  THL7ParamObj* FParamObj = nullptr;
  ISignalServerPtr FSignalServer;
  std::shared_ptr<TSubscriber> FSubscriber;
  IdbErrorHandlerPtr FErrorHandler;
};

// The mapper of hierarchic designators (HL7HD): a value repeated in a message
// is answered from memory. Parts longer than their columns are refused.
class TServerHD : public THL7SrvDataSet {
 public:
  TServerHD();
  // The key of the stored HD; 0 for an empty one. Matches case-sensitively.
  int32_t SaveHD(IHL7HD& hd, const std::string& section);
  // Always a value: empty for a key of 0 or less or one that names no row.
  IHL7HDPtr RetrieveHD(int32_t key);
};
class TServerCX : public THL7SrvDataSet {};
class TServerMSH : public THL7SrvDataSet {};
class TServerIS : public THL7SrvDataSet {};
// The mapper of entity identifiers: the key kept is that of the HL7HD row of
// the identifier's authority.
class TServerEI : public THL7SrvDataSet {
 public:
  TServerEI();
  // Upper-cases the caller's entity identifier; 0 for an EI without one.
  int32_t SaveEI(IHL7EI& ei, const std::string& section);
};
// The segment datasets: SEGMENT_TEXT, MSH_KEY, XPN_KEY, AF_KEY and OBR_KEY;
// a visit adds CONSULT_DOCTOR_KEY.
class TServerPV1 : public THL7SrvDataSet {};
class TServerORC : public THL7SrvDataSet {};
// A patient's demographics as one source states them: PID_KEY, XPN_KEY,
// ASSIGNING_FACILITY (the source's HD key), SEX, MEDICARE_NUMBER, DOB,
// BIRTH_PLACE, MULT_BIRTH_INDIC, BIRTH_ORDER, PATIENT_DEATH_DATE and
// PATIENT_DEATH_INDICATOR.
class TServerPID : public THL7SrvDataSet {};
// A provider: the name's search forms and parts, its identifier (CX_ID,
// IDENTIFIER_TYPE_CODE) and the HD keys of its authority and facility.
class TServerXCN : public THL7SrvDataSet {};

// Closes an opened query on every path.
class TQueryCloser {
 public:
  explicit TQueryCloser(TkxSQLQuery& query) : FQuery(query) {}
  ~TQueryCloser() { FQuery.Close(); }
  TQueryCloser(const TQueryCloser&) = delete;
  TQueryCloser& operator=(const TQueryCloser&) = delete;

 private:
  TkxSQLQuery& FQuery;
};

// Opens the query and answers the first column of its first row; -1 for no row.
int32_t FirstKey(TkxSQLQuery& query, const std::string& tag);
// Opens the query and appends the first column of every row.
void AppendKeys(TkxSQLQuery& query, const std::string& tag, std::vector<int32_t>& keys);

class THL7_IBX_DM : public TkxInterfacedObject,
                    public virtual IHL7DataManager,
                    public virtual IHL7DataManagerBinding {
 public:
  THL7_IBX_DM(const TDataManagerSite& site, std::string datatype);
  ~THL7_IBX_DM() override;

  // --- IHL7DataManager
  // A dataset goes to SaveDataset, anything else to SaveNonDatasetObject.
  void SaveObject(TObject* object, int32_t key, int32_t& newKey) override;
  // A dataset goes to RetrieveDataset; anything else raises.
  void RetrieveObject(TObject* object, int32_t key) override;
  void ClearParamObject() override { FParamObject = nullptr; }
  int32_t DBVersion() override { return FDBVersion; }
  // deleteDate 0 is now; a date more than one day back raises
  // "Cannot use date in past to delete from Database.".
  void DeleteObject(int32_t key, TDateTime deleteDate) override;
  bool GetOption() override { return FOption; }
  void SetOption(bool value) override { FOption = value; }

  // --- IHL7DataManagerBinding
  void SetPooledConnectionItem(TUIBDataBase* database) override;
  void SetParamObject(TObject* paramObj) override;

  // The registered data-type name.
  const std::string& Datatype() const;

 protected:
  // Prepares the fixed queries; called once the connection is bound.
  virtual void PrepareQueries();
  virtual int32_t SaveDataset(THL7SrvDataSet& dataset) = 0;
  virtual void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) = 0;
  virtual int32_t SaveNonDatasetObject(TObject* /*object*/) { return 0; }
  // The checked date of a delete: now for 0, raises for a date in the past.
  static TDateTime CheckedDeleteDate(TDateTime deleteDate);

  // A further query owned by the manager, bound with the others.
  TkxSQLQuery& NewQuery();
  static void SetSQL(TkxSQLQuery& query, std::initializer_list<std::string> lines);
  static void SetSQL(TkxSQLQuery& query, const std::vector<std::string>& lines);
  // Sets the parameters of these names from the dataset's fields of the same
  // names, as texts or as integers (an empty field is 0).
  static void BindTexts(TkxSQLQuery& query, const THL7SrvDataSet& dataset,
                        std::initializer_list<const char*> names);
  static void BindIntegers(TkxSQLQuery& query, const THL7SrvDataSet& dataset,
                           std::initializer_list<const char*> names);
  // Opens RetrieveQuery for the key (GUID_KEY) and lets the dataset load the
  // first row, or every row; no row leaves the dataset as it was.
  void RetrieveByKey(THL7SrvDataSet& dataset, int32_t key, const std::string& tag, bool allRows);

  int32_t NewDBObjectID();
  int32_t NewReservedID();
  // Another manager of the connection; nullptr when it holds none.
  IHL7DataManagerPtr FindDataManager(const std::string& name);
  // Another manager's query interface T; nullptr when none answers it.
  template <class T>
  std::shared_ptr<T> FindQueryInterface(const std::string& name) {
    return Supports<T>(FindManagerObject(name));
  }
  IInterfacePtr FindManagerObject(const std::string& name);
  THL7ParamObj* ParamObject() const { return FParamObject; }
  // The user's security; a manager used without one raises "Access Denied".
  THL7Security& Security();
  // Raises EHL7AccessException "Access Denied" unless the test holds.
  void RequireAccess(bool allowed);
  // Adds one to the processing context's data-change counter.
  void CountDataChange();

  TkxSQLQuery& InsertQuery() { return *FInsertQuery; }
  TkxSQLQuery& RetrieveQuery() { return *FRetrieveQuery; }
  TkxSQLQuery& FindQuery() { return *FFindQuery; }
  TkxSQLQuery& DeleteQuery() { return *FDeleteQuery; }
  TUIBDataBase* Database() const { return FDatabase; }
  const TSQLQueryClass& QueryClass() const { return FQueryClass; }

 private:
  TSQLQueryClass FQueryClass;
  int32_t FDBVersion;
  std::string FDatatype;
  TDataManagerSite FSite;
  TUIBDataBase* FDatabase = nullptr;
  THL7ParamObj* FParamObject = nullptr;
  bool FOption = false;
  // Declared before the four working queries, which are made into it.
  std::vector<TComponentPtr<TkxSQLQuery>> FQueries;
  TkxSQLQuery* FInsertQuery;
  TkxSQLQuery* FRetrieveQuery;
  TkxSQLQuery* FFindQuery;
  TkxSQLQuery* FDeleteQuery;
};

// The registry's maker of a manager class built from the connection's site.
template <class T>
TDataManagerClass::TMaker DataManagerMaker() {
  return [](const TDataManagerSite& site) -> IInterfacePtr {
    return TkxInterfacedObject::Create<T>(site);
  };
}

// A data manager refused a request it cannot serve (an invalid key).
class EHL7DataManagerError : public EHL7Exception {
 public:
  using EHL7Exception::EHL7Exception;
};

// The signal key of the processing context that counts data changes.
inline constexpr uint8_t DataChangeSignalKey = 41;

}  // namespace kx
