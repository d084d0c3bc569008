#include "hl7/HL7Tables.h"

#include "json/JSONValues.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr std::string_view kTableTypeNames[] = {"HL7", "User"};

template <class I>
std::shared_ptr<I> ItemAt(const std::vector<std::shared_ptr<I>>& items, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(items.size()))
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return items[static_cast<size_t>(index)];
}

template <class I>
int32_t Append(std::vector<std::shared_ptr<I>>& items, std::shared_ptr<I> item) {
  items.push_back(std::move(item));
  return static_cast<int32_t>(items.size()) - 1;
}

template <class I>
IJSONArrayPtr ArrayOf(const std::vector<std::shared_ptr<I>>& items) {
  auto array = TJSONArray::Create();
  for (const auto& item : items) array->Add(item->ToJSON());
  return array;
}

class THL7TableItem : public TkxInterfacedObject, public virtual IHL7TableItem {
 public:
  std::string GetValue() override { return FValue; }
  void SetValue(const std::string& value) override { FValue = value; }
  std::string GetDescription() override { return FDescription; }
  void SetDescription(const std::string& value) override { FDescription = value; }
  std::string GetNameOfCodingSystem() override { return FNameOfCodingSystem; }
  void SetNameOfCodingSystem(const std::string& value) override { FNameOfCodingSystem = value; }
  IJSONObjectPtr ToJSON() override {
    auto object = TJSONObject::Create();
    object->AddString("value", FValue);
    object->AddString("description", FDescription);
    object->AddString("nameOfCodingSystem", FNameOfCodingSystem);
    return object;
  }

 private:
  std::string FValue;
  std::string FDescription;
  std::string FNameOfCodingSystem;
};

class THL7TableItemList : public TkxInterfacedObject, public virtual IHL7TableItemList {
 public:
  int32_t GetCount() override { return static_cast<int32_t>(FItems.size()); }
  IHL7TableItemPtr GetItem(int32_t index) override { return ItemAt(FItems, index); }
  IJSONArrayPtr ToJSON() override { return ArrayOf(FItems); }
  int32_t AddNew(IHL7TableItemPtr& item) override {
    item = NewHL7TableItem();
    return Append(FItems, item);
  }
  int32_t Add(const IHL7TableItemPtr& item) override { return Append(FItems, item); }
  void Clear() override { FItems.clear(); }

 private:
  std::vector<IHL7TableItemPtr> FItems;
};

class THL7Table : public TkxInterfacedObject, public virtual IHL7Table {
 public:
  int32_t GetNumber() override { return FNumber; }
  void SetNumber(int32_t value) override { FNumber = value; }
  std::string GetNumberText() override { return Format("%.4d", {FNumber}); }
  std::string GetName() override { return FName; }
  void SetName(const std::string& value) override { FName = value; }
  bool IsAssigned() override { return FNumber > 0; }
  bool IsLocal() override { return FNumber > 8999; }
  THL7TableType GetTableType() override { return FTableType; }
  void SetTableType(THL7TableType value) override { FTableType = value; }
  IHL7TableItemListPtr GetItems() override { return FItems; }
  IJSONObjectPtr ToJSON() override {
    auto object = TJSONObject::Create();
    object->AddNumber("number", FNumber);
    object->AddString("name", FName);
    object->AddString("type", HL7TableTypeName(FTableType));
    object->Add("items", FItems->ToJSON());
    return object;
  }

 private:
  int32_t FNumber = 0;
  std::string FName;
  IHL7TableItemListPtr FItems = TkxInterfacedObject::Create<THL7TableItemList>();
  THL7TableType FTableType = THL7TableType::ttHL7;
};

class THL7TableList : public TkxInterfacedObject, public virtual IHL7TableList {
 public:
  int32_t GetCount() override { return static_cast<int32_t>(FTables.size()); }
  IHL7TablePtr GetItem(int32_t index) override { return ItemAt(FTables, index); }
  IJSONArrayPtr ToJSON() override { return ArrayOf(FTables); }
  IHL7TablePtr FindByNumber(int32_t number) override {
    if (number <= 0) return nullptr;
    for (const IHL7TablePtr& table : FTables)
      if (table->GetNumber() == number) return table;
    return nullptr;
  }
  int32_t AddNew(IHL7TablePtr& table) override {
    table = NewHL7Table();
    return Append(FTables, table);
  }
  int32_t Add(const IHL7TablePtr& table) override { return Append(FTables, table); }
  void Clear() override { FTables.clear(); }

 private:
  std::vector<IHL7TablePtr> FTables;
};

}  // namespace

IHL7TablePtr NewHL7Table() {
  return TkxInterfacedObject::Create<THL7Table>();
}
IHL7TableListPtr NewHL7TableList() {
  return TkxInterfacedObject::Create<THL7TableList>();
}
IHL7TableItemPtr NewHL7TableItem() {
  return TkxInterfacedObject::Create<THL7TableItem>();
}

std::string HL7TableTypeName(THL7TableType type) {
  return std::string(kTableTypeNames[static_cast<size_t>(type) & 1]);
}

bool FindHL7TableType(std::string_view text, THL7TableType& type) {
  for (size_t i = 0; i < std::size(kTableTypeNames); ++i)
    if (SameText(text, kTableTypeNames[i])) {
      type = static_cast<THL7TableType>(i);
      return true;
    }
  return false;
}

}  // namespace kx
