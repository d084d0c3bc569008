#include "core/data/TypedData.h"

#include <charconv>
#include <vector>

namespace kx {

namespace typeddata_detail {

[[noreturn]] void RaiseListIndex(int index) {
  throw EListError(Format("List index out of bounds (%d)", {index}));
}

std::string IntegerText(int64_t value) {
  return IntToStr(value);
}
std::string BooleanText(bool value) {
  return value ? "true" : "false";
}
std::string ExtendedText(double value) {
  return FloatToStr(value);
}
std::string DateText(TDateTime value) {
  return DateToStr(value);
}
std::string DateTimeText(TDateTime value) {
  return DateTimeToStr(value);
}
std::string TimeText(TDateTime value) {
  return TimeToStr(value);
}

bool ParseString(const std::string& text, std::string& value) {
  value = text;
  return true;
}
// A whole decimal 64-bit number and nothing else.
bool ParseInteger(const std::string& text, int64_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed, 10);
  if (first == last || error != std::errc() || end != last) return false;
  value = parsed;
  return true;
}
bool ParseBoolean(const std::string& text, bool& value) {
  if (SameText(text, "true")) {
    value = true;
    return true;
  }
  if (SameText(text, "false")) {
    value = false;
    return true;
  }
  return false;
}
bool ParseExtended(const std::string& text, double& value) {
  return TryStrToFloat(text, value);
}
bool ParseDate(const std::string& text, TDateTime& value) {
  return TryStrToDate(text, value);
}
// A date, a time or both.
bool ParseDateTime(const std::string& text, TDateTime& value) {
  return TryStrToDateTime(text, value) || TryStrToDate(text, value) || TryStrToTime(text, value);
}
bool ParseTime(const std::string& text, TDateTime& value) {
  return TryStrToTime(text, value);
}

}  // namespace typeddata_detail

// ---- TData -----------------------------------------------------------------------

class TData : public TkxInterfacedObject, public virtual IData {
 public:
  std::string Name() override { return FName; }
  void SetName(const std::string& value) override { FName = value; }
  int64_t ID() override { return FID; }
  void SetID(int64_t value) override { FID = value; }
  int Count() override { return FItems.Count(); }
  TStringList& Items() override { return FItems; }

  std::string GetString(const std::string& name) override {
    return Get(name, "string", typeddata_detail::ParseString);
  }
  void SetString(const std::string& name, const std::string& value) override {
    SetValue(name, value);
  }
  int64_t GetInteger(const std::string& name) override {
    return Get(name, "integer", typeddata_detail::ParseInteger);
  }
  void SetInteger(const std::string& name, int64_t value) override {
    SetValue(name, typeddata_detail::IntegerText(value));
  }
  bool GetBoolean(const std::string& name) override {
    return Get(name, "boolean", typeddata_detail::ParseBoolean);
  }
  void SetBoolean(const std::string& name, bool value) override {
    SetValue(name, typeddata_detail::BooleanText(value));
  }
  double GetExtended(const std::string& name) override {
    return Get(name, "extended", typeddata_detail::ParseExtended);
  }
  void SetExtended(const std::string& name, double value) override {
    SetValue(name, typeddata_detail::ExtendedText(value));
  }
  TDateTime GetDate(const std::string& name) override {
    return Get(name, "date", typeddata_detail::ParseDate);
  }
  void SetDate(const std::string& name, TDateTime value) override {
    SetValue(name, typeddata_detail::DateText(value));
  }
  TDateTime GetDateTime(const std::string& name) override {
    return Get(name, "datetime", typeddata_detail::ParseDateTime);
  }
  void SetDateTime(const std::string& name, TDateTime value) override {
    SetValue(name, typeddata_detail::DateTimeText(value));
  }
  TDateTime GetTime(const std::string& name) override {
    return Get(name, "time", typeddata_detail::ParseTime);
  }
  void SetTime(const std::string& name, TDateTime value) override {
    SetValue(name, typeddata_detail::TimeText(value));
  }

  std::string NameAt(int index) override {
    if (index < 0 || index >= FItems.Count()) typeddata_detail::RaiseListIndex(index);
    return FItems.Names(index);
  }
  std::string ValueAt(int index) override {
    if (index < 0) return {};
    if (index >= FItems.Count()) typeddata_detail::RaiseListIndex(index);
    return FItems.ValueFromIndex(index);
  }
  std::string GetItem(int index) override {
    Grow(index);
    return FItems.At(index);
  }
  void SetItem(int index, const std::string& text) override {
    Grow(index);
    FItems.Put(index, text);
  }
  IDataListPtr Children() override {
    if (!FChildren) FChildren = NewDataList();
    return FChildren;
  }
  IDataPtr Clear() override {
    FName.clear();
    FID = -1;
    FItems.Clear();
    if (FChildren) FChildren->Clear();
    return Self();
  }

  int AddItem(const std::string& text) override { return FItems.Add(text); }
  IDataPtr AddStrings(std::initializer_list<std::string> values) override {
    for (const auto& value : values) FItems.Add(value);
    return Self();
  }
  IDataPtr AddIntegers(std::initializer_list<int64_t> values) override {
    for (int64_t value : values) FItems.Add(typeddata_detail::IntegerText(value));
    return Self();
  }
  IDataPtr Add(const std::string& text) override { return Append(text); }
  IDataPtr AddFmt(std::string_view format, TDataArgs args) override {
    return Append(Format(format, args));
  }
  IDataPtr AddInteger(int64_t value) override {
    return Append(typeddata_detail::IntegerText(value));
  }
  IDataPtr AddBoolean(bool value) override { return Append(typeddata_detail::BooleanText(value)); }
  IDataPtr AddExtended(double value) override {
    return Append(typeddata_detail::ExtendedText(value));
  }
  IDataPtr AddDate(TDateTime value) override { return Append(typeddata_detail::DateText(value)); }
  IDataPtr AddDateTime(TDateTime value) override {
    return Append(typeddata_detail::DateTimeText(value));
  }
  IDataPtr AddTime(TDateTime value) override { return Append(typeddata_detail::TimeText(value)); }

  int SetValue(const std::string& name, const std::string& value) override {
    const int index = FItems.IndexOfName(name);
    if (index < 0) return FItems.Add(name + "=" + value);
    FItems.Put(index, FItems.Names(index) + "=" + value);
    return index;
  }
  IDataPtr Put(const std::string& name, const std::string& value) override {
    SetValue(name, value);
    return Self();
  }
  IDataPtr PutFmtName(std::string_view nameFormat, TDataArgs args,
                      const std::string& value) override {
    return Put(Format(nameFormat, args), value);
  }
  IDataPtr PutFmtValue(const std::string& name, std::string_view valueFormat,
                       TDataArgs args) override {
    return Put(name, Format(valueFormat, args));
  }
  IDataPtr PutFmt(std::string_view nameFormat, TDataArgs nameArgs, std::string_view valueFormat,
                  TDataArgs valueArgs) override {
    return Put(Format(nameFormat, nameArgs), Format(valueFormat, valueArgs));
  }
  IDataPtr PutInteger(const std::string& name, int64_t value) override {
    return Put(name, typeddata_detail::IntegerText(value));
  }
  IDataPtr PutBoolean(const std::string& name, bool value) override {
    return Put(name, typeddata_detail::BooleanText(value));
  }
  IDataPtr PutExtended(const std::string& name, double value) override {
    return Put(name, typeddata_detail::ExtendedText(value));
  }
  IDataPtr PutDate(const std::string& name, TDateTime value) override {
    return Put(name, typeddata_detail::DateText(value));
  }
  IDataPtr PutDateTime(const std::string& name, TDateTime value) override {
    return Put(name, typeddata_detail::DateTimeText(value));
  }
  IDataPtr PutTime(const std::string& name, TDateTime value) override {
    return Put(name, typeddata_detail::TimeText(value));
  }

  bool FindName(const std::string& name, int& index) override {
    index = FItems.IndexOfName(name);
    return index >= 0;
  }
  int IndexOfName(const std::string& name) override { return FItems.IndexOfName(name); }
  bool HasName(const std::string& name) override { return FItems.IndexOfName(name) >= 0; }

  bool TryGetString(const std::string& name, std::string& value) override {
    return TryGet(name, value, typeddata_detail::ParseString);
  }
  bool TryGetInteger(const std::string& name, int64_t& value) override {
    return TryGet(name, value, typeddata_detail::ParseInteger);
  }
  bool TryGetBoolean(const std::string& name, bool& value) override {
    return TryGet(name, value, typeddata_detail::ParseBoolean);
  }
  bool TryGetExtended(const std::string& name, double& value) override {
    return TryGet(name, value, typeddata_detail::ParseExtended);
  }
  bool TryGetDate(const std::string& name, TDateTime& value) override {
    return TryGet(name, value, typeddata_detail::ParseDate);
  }
  bool TryGetDateTime(const std::string& name, TDateTime& value) override {
    return TryGet(name, value, typeddata_detail::ParseDateTime);
  }
  bool TryGetTime(const std::string& name, TDateTime& value) override {
    return TryGet(name, value, typeddata_detail::ParseTime);
  }

  std::string GetStringDef(const std::string& name, const std::string& defaultValue) override {
    return GetDef(name, defaultValue, typeddata_detail::ParseString);
  }
  std::string GetStringDefFmt(const std::string& name, std::string_view defaultFormat,
                              TDataArgs args) override {
    return GetDef(name, Format(defaultFormat, args), typeddata_detail::ParseString);
  }
  int64_t GetIntegerDef(const std::string& name, int64_t defaultValue) override {
    return GetDef(name, defaultValue, typeddata_detail::ParseInteger);
  }
  bool GetBooleanDef(const std::string& name, bool defaultValue) override {
    return GetDef(name, defaultValue, typeddata_detail::ParseBoolean);
  }
  double GetExtendedDef(const std::string& name, double defaultValue) override {
    return GetDef(name, defaultValue, typeddata_detail::ParseExtended);
  }
  TDateTime GetDateDef(const std::string& name, TDateTime defaultValue) override {
    return GetDef(name, defaultValue, typeddata_detail::ParseDate);
  }
  TDateTime GetDateTimeDef(const std::string& name, TDateTime defaultValue) override {
    return GetDef(name, defaultValue, typeddata_detail::ParseDateTime);
  }
  TDateTime GetTimeDef(const std::string& name, TDateTime defaultValue) override {
    return GetDef(name, defaultValue, typeddata_detail::ParseTime);
  }

  bool IsNamed(int index) override {
    if (index < 0 || index >= FItems.Count()) typeddata_detail::RaiseListIndex(index);
    return FItems.At(index).find('=') != std::string::npos;
  }

 private:
  IDataPtr Self() { return SharedThis<IData>(); }
  IDataPtr Append(const std::string& text) {
    FItems.Add(text);
    return Self();
  }
  void Grow(int index) {
    if (index < 0) typeddata_detail::RaiseListIndex(index);
    while (FItems.Count() <= index) FItems.Add("");
  }
  template <class T>
  bool TryGet(const std::string& name, T& value, bool (*parse)(const std::string&, T&)) {
    const int index = FItems.IndexOfName(name);
    if (index < 0) return false;
    T parsed{};
    if (!parse(FItems.ValueFromIndex(index), parsed)) return false;
    value = parsed;
    return true;
  }
  template <class T>
  T Get(const std::string& name, const char* kind, bool (*parse)(const std::string&, T&)) {
    T value{};
    if (!TryGet(name, value, parse))
      throw EData(Format("Failed to retrieve %s value with name \"%s\".", {kind, name}));
    return value;
  }
  template <class T>
  T GetDef(const std::string& name, T defaultValue, bool (*parse)(const std::string&, T&)) {
    T value{};
    return TryGet(name, value, parse) ? value : defaultValue;
  }

  std::string FName;
  int64_t FID = -1;
  TStringList FItems;
  IDataListPtr FChildren;
};

// ---- TDataList ---------------------------------------------------------------------

class TDataList : public TkxInterfacedObject, public virtual IDataList {
 public:
  int Count() override { return static_cast<int>(FRows.size()); }
  IDataPtr Row(int index) override {
    if (index < 0) typeddata_detail::RaiseListIndex(index);
    while (static_cast<int>(FRows.size()) <= index) FRows.push_back(NewData());
    return FRows[static_cast<size_t>(index)];
  }

  std::string GetString(int row, const std::string& column) override {
    return Get(row, column, "string", typeddata_detail::ParseString);
  }
  void SetString(int row, const std::string& column, const std::string& value) override {
    WriteCell(row, column, value);
  }
  int64_t GetInteger(int row, const std::string& column) override {
    return Get(row, column, "integer", typeddata_detail::ParseInteger);
  }
  void SetInteger(int row, const std::string& column, int64_t value) override {
    WriteCell(row, column, typeddata_detail::IntegerText(value));
  }
  bool GetBoolean(int row, const std::string& column) override {
    return Get(row, column, "boolean", typeddata_detail::ParseBoolean);
  }
  void SetBoolean(int row, const std::string& column, bool value) override {
    WriteCell(row, column, typeddata_detail::BooleanText(value));
  }
  double GetExtended(int row, const std::string& column) override {
    return Get(row, column, "extended", typeddata_detail::ParseExtended);
  }
  void SetExtended(int row, const std::string& column, double value) override {
    WriteCell(row, column, typeddata_detail::ExtendedText(value));
  }
  TDateTime GetDate(int row, const std::string& column) override {
    return Get(row, column, "date", typeddata_detail::ParseDate);
  }
  void SetDate(int row, const std::string& column, TDateTime value) override {
    WriteCell(row, column, typeddata_detail::DateText(value));
  }
  TDateTime GetDateTime(int row, const std::string& column) override {
    return Get(row, column, "datetime", typeddata_detail::ParseDateTime);
  }
  void SetDateTime(int row, const std::string& column, TDateTime value) override {
    WriteCell(row, column, typeddata_detail::DateTimeText(value));
  }
  TDateTime GetTime(int row, const std::string& column) override {
    return Get(row, column, "time", typeddata_detail::ParseTime);
  }
  void SetTime(int row, const std::string& column, TDateTime value) override {
    WriteCell(row, column, typeddata_detail::TimeText(value));
  }

  IDataListPtr Clear() override {
    FRows.clear();
    FCursor = 0;
    if (FColumns) FColumns->Clear();
    return Self();
  }
  IDataListPtr Delete(int index) override {
    if (index < 0 || index >= Count()) typeddata_detail::RaiseListIndex(index);
    FRows.erase(FRows.begin() + index);
    return Self();
  }
  int Add(const IDataPtr& data) override {
    FRows.push_back(data);
    return Count() - 1;
  }
  int AddNew(IDataPtr& data) override {
    data = NewData();
    return Add(data);
  }
  int AddNamed(const std::string& name, IDataPtr& data) override {
    data = NewData();
    data->SetName(name);
    return Add(data);
  }
  int AddWithID(int64_t id, IDataPtr& data) override {
    data = NewData();
    data->SetID(id);
    return Add(data);
  }
  bool HasName(const std::string& name) override { return IndexOfName(name) >= 0; }
  bool HasID(int64_t id) override { return IndexOfID(id) >= 0; }
  bool FindName(const std::string& name, int& index) override {
    index = IndexOfName(name);
    return index >= 0;
  }
  int IndexOfName(const std::string& name) override {
    for (size_t i = 0; i < FRows.size(); ++i)
      if (SameText(FRows[i]->Name(), name)) return static_cast<int>(i);
    return -1;
  }
  bool FindID(int64_t id, int& index) override {
    index = IndexOfID(id);
    return index >= 0;
  }
  int IndexOfID(int64_t id) override {
    if (id < 0) return -1;
    for (size_t i = 0; i < FRows.size(); ++i)
      if (FRows[i]->ID() == id) return static_cast<int>(i);
    return -1;
  }
  bool FindByName(const std::string& name, IDataPtr& data) override {
    data.reset();
    const int index = IndexOfName(name);
    if (index < 0) return false;
    data = FRows[static_cast<size_t>(index)];
    return true;
  }
  bool FindByID(int64_t id, IDataPtr& data) override {
    data.reset();
    const int index = IndexOfID(id);
    if (index < 0) return false;
    data = FRows[static_cast<size_t>(index)];
    return true;
  }
  IDataListIteratorPtr Iterator() override { return NewDataListIterator(Self()); }

  IDataListPtr SetColumnIndex(const std::string& name, int index) override {
    TStringList& columns = Columns();
    const int at = columns.IndexOf(name);
    if (at < 0)
      columns.AddObject(name, TListObject(index));
    else
      columns.PutObject(at, TListObject(index));
    return Self();
  }
  int ColumnIndex(const std::string& name) override {
    int index;
    if (LookupColumn(name, index)) return index;
    TStringList& columns = Columns();
    const int position = columns.Count();
    columns.AddObject(name, TListObject(position));
    return position;
  }
  IDataListPtr DefineColumns(std::initializer_list<std::string> names) override {
    for (const auto& name : names) ColumnIndex(name);
    return Self();
  }

  IDataListPtr PutEmpty(int row, const std::string& column) override {
    return Put(row, column, "");
  }
  IDataListPtr Put(int row, const std::string& column, const std::string& value) override {
    WriteCell(row, column, value);
    return Self();
  }
  IDataListPtr PutFmt(int row, const std::string& column, std::string_view format,
                      TDataArgs args) override {
    return Put(row, column, Format(format, args));
  }
  IDataListPtr PutInteger(int row, const std::string& column, int64_t value) override {
    return Put(row, column, typeddata_detail::IntegerText(value));
  }
  IDataListPtr PutBoolean(int row, const std::string& column, bool value) override {
    return Put(row, column, typeddata_detail::BooleanText(value));
  }
  IDataListPtr PutExtended(int row, const std::string& column, double value) override {
    return Put(row, column, typeddata_detail::ExtendedText(value));
  }
  IDataListPtr PutDate(int row, const std::string& column, TDateTime value) override {
    return Put(row, column, typeddata_detail::DateText(value));
  }
  IDataListPtr PutDateTime(int row, const std::string& column, TDateTime value) override {
    return Put(row, column, typeddata_detail::DateTimeText(value));
  }
  IDataListPtr PutTime(int row, const std::string& column, TDateTime value) override {
    return Put(row, column, typeddata_detail::TimeText(value));
  }

  bool TryGetString(int row, const std::string& column, std::string& value) override {
    return TryGet(row, column, value, typeddata_detail::ParseString);
  }
  bool TryGetInteger(int row, const std::string& column, int64_t& value) override {
    return TryGet(row, column, value, typeddata_detail::ParseInteger);
  }
  bool TryGetBoolean(int row, const std::string& column, bool& value) override {
    return TryGet(row, column, value, typeddata_detail::ParseBoolean);
  }
  bool TryGetExtended(int row, const std::string& column, double& value) override {
    return TryGet(row, column, value, typeddata_detail::ParseExtended);
  }
  bool TryGetDate(int row, const std::string& column, TDateTime& value) override {
    return TryGet(row, column, value, typeddata_detail::ParseDate);
  }
  bool TryGetDateTime(int row, const std::string& column, TDateTime& value) override {
    return TryGet(row, column, value, typeddata_detail::ParseDateTime);
  }
  bool TryGetTime(int row, const std::string& column, TDateTime& value) override {
    return TryGet(row, column, value, typeddata_detail::ParseTime);
  }

  std::string GetStringDef(int row, const std::string& column,
                           const std::string& defaultValue) override {
    return GetDef(row, column, defaultValue, typeddata_detail::ParseString);
  }
  std::string GetStringDefFmt(int row, const std::string& column, std::string_view defaultFormat,
                              TDataArgs args) override {
    return GetDef(row, column, Format(defaultFormat, args), typeddata_detail::ParseString);
  }
  int64_t GetIntegerDef(int row, const std::string& column, int64_t defaultValue) override {
    return GetDef(row, column, defaultValue, typeddata_detail::ParseInteger);
  }
  bool GetBooleanDef(int row, const std::string& column, bool defaultValue) override {
    return GetDef(row, column, defaultValue, typeddata_detail::ParseBoolean);
  }
  double GetExtendedDef(int row, const std::string& column, double defaultValue) override {
    return GetDef(row, column, defaultValue, typeddata_detail::ParseExtended);
  }
  TDateTime GetDateDef(int row, const std::string& column, TDateTime defaultValue) override {
    return GetDef(row, column, defaultValue, typeddata_detail::ParseDate);
  }
  TDateTime GetDateTimeDef(int row, const std::string& column, TDateTime defaultValue) override {
    return GetDef(row, column, defaultValue, typeddata_detail::ParseDateTime);
  }
  TDateTime GetTimeDef(int row, const std::string& column, TDateTime defaultValue) override {
    return GetDef(row, column, defaultValue, typeddata_detail::ParseTime);
  }

 private:
  IDataListPtr Self() { return SharedThis<IDataList>(); }
  TStringList& Columns() {
    if (!FColumns) FColumns = std::make_unique<TStringList>();
    return *FColumns;
  }

  // Starts at the cursor, so that reading the columns of consecutive rows in
  // their defined order costs one comparison per cell; a miss leaves the
  // cursor where it was.
  bool LookupColumn(const std::string& name, int& index) {
    if (!FColumns) return false;
    const int count = FColumns->Count();
    int found = -1;
    if (FCursor < count && FColumns->CompareStrings(FColumns->At(FCursor), name) == 0)
      found = FCursor;
    else
      found = FColumns->IndexOf(name);
    if (found < 0) return false;
    FCursor = found + 1 >= count ? 0 : found + 1;
    index = FColumns->Objects(found).As<int>();
    return true;
  }

  void WriteCell(int row, const std::string& column, const std::string& value) {
    IDataPtr data = Row(row);
    int index;
    if (LookupColumn(column, index)) {
      data->SetItem(index, value);
    } else {
      const int position = data->AddItem(value);
      SetColumnIndex(column, position);
    }
  }

  bool ReadCell(int row, const std::string& column, std::string& text) {
    int index;
    if (!LookupColumn(column, index)) return false;
    text = Row(row)->GetItem(index);
    return true;
  }

  template <class T>
  bool TryGet(int row, const std::string& column, T& value, bool (*parse)(const std::string&, T&)) {
    std::string text;
    if (!ReadCell(row, column, text)) return false;
    T parsed{};
    if (!parse(text, parsed)) return false;
    value = parsed;
    return true;
  }
  template <class T>
  T Get(int row, const std::string& column, const char* kind,
        bool (*parse)(const std::string&, T&)) {
    T value{};
    if (!TryGet(row, column, value, parse))
      throw EData(
          Format("Failed to retrieve %s on index %d for name \"%s\".", {kind, row, column}));
    return value;
  }
  template <class T>
  T GetDef(int row, const std::string& column, T defaultValue,
           bool (*parse)(const std::string&, T&)) {
    T value{};
    return TryGet(row, column, value, parse) ? value : defaultValue;
  }

  std::vector<IDataPtr> FRows;
  std::unique_ptr<TStringList> FColumns;
  int FCursor = 0;
};

// ---- Iterator ------------------------------------------------------------------------

IDataListIteratorPtr TDataListIterator::Reset() {
  FCurrent = -1;
  return SharedThis<IDataListIterator>();
}

int TDataListIterator::NextAccepted() {
  for (int index = FCurrent + 1; index < FList->Count(); ++index)
    if (Accept(index)) return index;
  return -1;
}

bool TDataListIterator::HasNext() {
  return NextAccepted() >= 0;
}

bool TDataListIterator::Next() {
  const int next = NextAccepted();
  if (next < 0) return false;
  FCurrent = next;
  return true;
}

IDataPtr TDataListIterator::Current() {
  if (FCurrent < 0 || FCurrent >= FList->Count()) typeddata_detail::RaiseListIndex(FCurrent);
  return FList->Row(FCurrent);
}

// ---- Factories ------------------------------------------------------------------------

IDataPtr NewData() {
  return TkxInterfacedObject::Create<TData>();
}
IDataListPtr NewDataList() {
  return TkxInterfacedObject::Create<TDataList>();
}
IDataListIteratorPtr NewDataListIterator(const IDataListPtr& list) {
  return TkxInterfacedObject::Create<TDataListIterator>(list);
}

}  // namespace kx
