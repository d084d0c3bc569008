// Typed value lists: a small reference-counted carrier of records and tables
// between modules. IData is one record (a name, a 64-bit identifier and a list
// of values, positional or named "name=value"), IDataList a table of records
// with named columns, IDataListIterator a walk over a table.
//
// Every value is held as text; typed reads and writes convert through fixed
// text forms (the process's format settings):
//   Integer  decimal digits, "-" for negatives
//   Boolean  "true"/"false" (read ignoring case)
//   Extended the general float text, 15 significant digits
//   Date     the short date format; Time the long time format
//   DateTime short date, a blank and the long time (no time at midnight)
// A failed typed read raises EData.
//
// Not thread safe: a record, table or iterator belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/object/InterfacedObject.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

class EData : public Exception {
  using Exception::Exception;
};

class IData;
class IDataList;
class IDataListIterator;
using IDataPtr = std::shared_ptr<IData>;
using IDataListPtr = std::shared_ptr<IDataList>;
using IDataListIteratorPtr = std::shared_ptr<IDataListIterator>;
using TDataArgs = std::initializer_list<TVarRec>;

class IData : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D8F2632D-6D98-4AFD-AAC4-B70C186B7F7F}");

  virtual std::string Name() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual int64_t ID() = 0;
  virtual void SetID(int64_t value) = 0;
  virtual int Count() = 0;
  // The items' string list itself.
  virtual TStringList& Items() = 0;

  // Named values; the getters raise EData when the name is absent or the text
  // does not convert.
  virtual std::string GetString(const std::string& name) = 0;
  virtual void SetString(const std::string& name, const std::string& value) = 0;
  virtual int64_t GetInteger(const std::string& name) = 0;
  virtual void SetInteger(const std::string& name, int64_t value) = 0;
  virtual bool GetBoolean(const std::string& name) = 0;
  virtual void SetBoolean(const std::string& name, bool value) = 0;
  virtual double GetExtended(const std::string& name) = 0;
  virtual void SetExtended(const std::string& name, double value) = 0;
  virtual TDateTime GetDate(const std::string& name) = 0;
  virtual void SetDate(const std::string& name, TDateTime value) = 0;
  virtual TDateTime GetDateTime(const std::string& name) = 0;
  virtual void SetDateTime(const std::string& name, TDateTime value) = 0;
  virtual TDateTime GetTime(const std::string& name) = 0;
  virtual void SetTime(const std::string& name, TDateTime value) = 0;

  // The item's text before the first "="; empty when it has none. An index
  // outside the items raises the list-index error.
  virtual std::string NameAt(int index) = 0;
  // The item's text after the first "="; empty for a negative index or an item
  // without "=".
  virtual std::string ValueAt(int index) = 0;
  // The whole item; the items grow with empty items until the index exists.
  virtual std::string GetItem(int index) = 0;
  virtual void SetItem(int index, const std::string& text) = 0;
  // The nested table, created empty on first request.
  virtual IDataListPtr Children() = 0;
  // Empties name, identifier (-1), items and the nested table when it exists.
  virtual IDataPtr Clear() = 0;

  virtual int AddItem(const std::string& text) = 0;
  virtual IDataPtr AddStrings(std::initializer_list<std::string> values) = 0;
  virtual IDataPtr AddIntegers(std::initializer_list<int64_t> values) = 0;
  virtual IDataPtr Add(const std::string& text) = 0;
  virtual IDataPtr AddFmt(std::string_view format, TDataArgs args) = 0;
  virtual IDataPtr AddInteger(int64_t value) = 0;
  virtual IDataPtr AddBoolean(bool value) = 0;
  virtual IDataPtr AddExtended(double value) = 0;
  virtual IDataPtr AddDate(TDateTime value) = 0;
  virtual IDataPtr AddDateTime(TDateTime value) = 0;
  virtual IDataPtr AddTime(TDateTime value) = 0;

  // Sets the value of the named item (name compared ignoring case; the stored
  // name keeps its case) or appends "name=value"; answers the item's index.
  virtual int SetValue(const std::string& name, const std::string& value) = 0;
  virtual IDataPtr Put(const std::string& name, const std::string& value) = 0;
  virtual IDataPtr PutFmtName(std::string_view nameFormat, TDataArgs args,
                              const std::string& value) = 0;
  virtual IDataPtr PutFmtValue(const std::string& name, std::string_view valueFormat,
                               TDataArgs args) = 0;
  virtual IDataPtr PutFmt(std::string_view nameFormat, TDataArgs nameArgs,
                          std::string_view valueFormat, TDataArgs valueArgs) = 0;
  virtual IDataPtr PutInteger(const std::string& name, int64_t value) = 0;
  virtual IDataPtr PutBoolean(const std::string& name, bool value) = 0;
  virtual IDataPtr PutExtended(const std::string& name, double value) = 0;
  virtual IDataPtr PutDate(const std::string& name, TDateTime value) = 0;
  virtual IDataPtr PutDateTime(const std::string& name, TDateTime value) = 0;
  virtual IDataPtr PutTime(const std::string& name, TDateTime value) = 0;

  virtual bool FindName(const std::string& name, int& index) = 0;
  virtual int IndexOfName(const std::string& name) = 0;
  virtual bool HasName(const std::string& name) = 0;

  virtual bool TryGetString(const std::string& name, std::string& value) = 0;
  virtual bool TryGetInteger(const std::string& name, int64_t& value) = 0;
  virtual bool TryGetBoolean(const std::string& name, bool& value) = 0;
  virtual bool TryGetExtended(const std::string& name, double& value) = 0;
  virtual bool TryGetDate(const std::string& name, TDateTime& value) = 0;
  virtual bool TryGetDateTime(const std::string& name, TDateTime& value) = 0;
  virtual bool TryGetTime(const std::string& name, TDateTime& value) = 0;

  virtual std::string GetStringDef(const std::string& name, const std::string& defaultValue) = 0;
  virtual std::string GetStringDefFmt(const std::string& name, std::string_view defaultFormat,
                                      TDataArgs args) = 0;
  virtual int64_t GetIntegerDef(const std::string& name, int64_t defaultValue) = 0;
  virtual bool GetBooleanDef(const std::string& name, bool defaultValue) = 0;
  virtual double GetExtendedDef(const std::string& name, double defaultValue) = 0;
  virtual TDateTime GetDateDef(const std::string& name, TDateTime defaultValue) = 0;
  virtual TDateTime GetDateTimeDef(const std::string& name, TDateTime defaultValue) = 0;
  virtual TDateTime GetTimeDef(const std::string& name, TDateTime defaultValue) = 0;

  // Whether the item holds the "=" separator.
  virtual bool IsNamed(int index) = 0;
};

class IDataList : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{363A4C8F-86A6-4338-B8B1-0D99857FD5E6}");

  virtual int Count() = 0;
  // The row; new empty rows are appended until the index exists.
  virtual IDataPtr Row(int index) = 0;

  // Cells by row and column name; the getters raise EData when the column is
  // not defined or the text does not convert.
  virtual std::string GetString(int row, const std::string& column) = 0;
  virtual void SetString(int row, const std::string& column, const std::string& value) = 0;
  virtual int64_t GetInteger(int row, const std::string& column) = 0;
  virtual void SetInteger(int row, const std::string& column, int64_t value) = 0;
  virtual bool GetBoolean(int row, const std::string& column) = 0;
  virtual void SetBoolean(int row, const std::string& column, bool value) = 0;
  virtual double GetExtended(int row, const std::string& column) = 0;
  virtual void SetExtended(int row, const std::string& column, double value) = 0;
  virtual TDateTime GetDate(int row, const std::string& column) = 0;
  virtual void SetDate(int row, const std::string& column, TDateTime value) = 0;
  virtual TDateTime GetDateTime(int row, const std::string& column) = 0;
  virtual void SetDateTime(int row, const std::string& column, TDateTime value) = 0;
  virtual TDateTime GetTime(int row, const std::string& column) = 0;
  virtual void SetTime(int row, const std::string& column, TDateTime value) = 0;

  // Removes all rows and the column definitions.
  virtual IDataListPtr Clear() = 0;
  virtual IDataListPtr Delete(int index) = 0;
  virtual int Add(const IDataPtr& data) = 0;
  virtual int AddNew(IDataPtr& data) = 0;
  virtual int AddNamed(const std::string& name, IDataPtr& data) = 0;
  virtual int AddWithID(int64_t id, IDataPtr& data) = 0;
  virtual bool HasName(const std::string& name) = 0;
  virtual bool HasID(int64_t id) = 0;
  // First row whose name equals, ignoring case.
  virtual bool FindName(const std::string& name, int& index) = 0;
  virtual int IndexOfName(const std::string& name) = 0;
  // First row with the identifier; a negative identifier is never found.
  virtual bool FindID(int64_t id, int& index) = 0;
  virtual int IndexOfID(int64_t id) = 0;
  virtual bool FindByName(const std::string& name, IDataPtr& data) = 0;
  virtual bool FindByID(int64_t id, IDataPtr& data) = 0;
  virtual IDataListIteratorPtr Iterator() = 0;

  virtual IDataListPtr SetColumnIndex(const std::string& name, int index) = 0;
  // The column's index; a name not yet defined is appended with its own
  // position in the column map as index.
  virtual int ColumnIndex(const std::string& name) = 0;
  virtual IDataListPtr DefineColumns(std::initializer_list<std::string> names) = 0;

  virtual IDataListPtr PutEmpty(int row, const std::string& column) = 0;
  virtual IDataListPtr Put(int row, const std::string& column, const std::string& value) = 0;
  virtual IDataListPtr PutFmt(int row, const std::string& column, std::string_view format,
                              TDataArgs args) = 0;
  virtual IDataListPtr PutInteger(int row, const std::string& column, int64_t value) = 0;
  virtual IDataListPtr PutBoolean(int row, const std::string& column, bool value) = 0;
  virtual IDataListPtr PutExtended(int row, const std::string& column, double value) = 0;
  virtual IDataListPtr PutDate(int row, const std::string& column, TDateTime value) = 0;
  virtual IDataListPtr PutDateTime(int row, const std::string& column, TDateTime value) = 0;
  virtual IDataListPtr PutTime(int row, const std::string& column, TDateTime value) = 0;

  virtual bool TryGetString(int row, const std::string& column, std::string& value) = 0;
  virtual bool TryGetInteger(int row, const std::string& column, int64_t& value) = 0;
  virtual bool TryGetBoolean(int row, const std::string& column, bool& value) = 0;
  virtual bool TryGetExtended(int row, const std::string& column, double& value) = 0;
  virtual bool TryGetDate(int row, const std::string& column, TDateTime& value) = 0;
  virtual bool TryGetDateTime(int row, const std::string& column, TDateTime& value) = 0;
  virtual bool TryGetTime(int row, const std::string& column, TDateTime& value) = 0;

  virtual std::string GetStringDef(int row, const std::string& column,
                                   const std::string& defaultValue) = 0;
  virtual std::string GetStringDefFmt(int row, const std::string& column,
                                      std::string_view defaultFormat, TDataArgs args) = 0;
  virtual int64_t GetIntegerDef(int row, const std::string& column, int64_t defaultValue) = 0;
  virtual bool GetBooleanDef(int row, const std::string& column, bool defaultValue) = 0;
  virtual double GetExtendedDef(int row, const std::string& column, double defaultValue) = 0;
  virtual TDateTime GetDateDef(int row, const std::string& column, TDateTime defaultValue) = 0;
  virtual TDateTime GetDateTimeDef(int row, const std::string& column, TDateTime defaultValue) = 0;
  virtual TDateTime GetTimeDef(int row, const std::string& column, TDateTime defaultValue) = 0;
};

class IDataListIterator : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{365BF636-3522-4633-8DA9-2C0D3448A791}");

  virtual int CurrentIndex() = 0;
  // Back before the first row.
  virtual IDataListIteratorPtr Reset() = 0;
  virtual bool HasNext() = 0;
  // Moves to the next accepted row; false (position kept) when there is none.
  virtual bool Next() = 0;
  // The table's row at the current index; the list-index error outside the rows.
  virtual IDataPtr Current() = 0;
  // The current row as interface I, when it supports it.
  template <class I>
  bool CurrentAs(std::shared_ptr<I>& value) {
    value = Supports<I>(Current());
    return static_cast<bool>(value);
  }
};

IDataPtr NewData();
IDataListPtr NewDataList();
IDataListIteratorPtr NewDataListIterator(const IDataListPtr& list);

// The iterator class: a derived iterator filters rows by overriding Accept.
class TDataListIterator : public TkxInterfacedObject, public virtual IDataListIterator {
 public:
  explicit TDataListIterator(IDataListPtr list) : FList(std::move(list)) {}

  int CurrentIndex() override { return FCurrent; }
  IDataListIteratorPtr Reset() override;
  bool HasNext() override;
  bool Next() override;
  IDataPtr Current() override;

 protected:
  // Whether the row at the index takes part in the walk; every row here.
  virtual bool Accept(int rowIndex) { return true; }
  const IDataListPtr& List() const { return FList; }

 private:
  int NextAccepted();

  IDataListPtr FList;
  int FCurrent = -1;
};

}  // namespace kx
