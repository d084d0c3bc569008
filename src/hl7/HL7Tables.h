// The in-memory model of the server's numbered HL7 code tables: an entry
// (value, description, coding system), a list of entries, a table and a list
// of tables. Each writes itself as JSON. The objects hold no lock: one thread
// fills or reads one object at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "json/JsonFwd.h"

namespace kx {

enum class THL7TableType : uint8_t { ttHL7 = 0, ttUser = 1 };

class IHL7TableItem : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D013EF9E-D07F-4D66-BB42-3FC100947135}");
  virtual std::string GetValue() = 0;
  virtual void SetValue(const std::string& value) = 0;
  virtual std::string GetDescription() = 0;
  virtual void SetDescription(const std::string& value) = 0;
  virtual std::string GetNameOfCodingSystem() = 0;
  virtual void SetNameOfCodingSystem(const std::string& value) = 0;
  // {"value", "description", "nameOfCodingSystem"}.
  virtual IJSONObjectPtr ToJSON() = 0;
};
using IHL7TableItemPtr = std::shared_ptr<IHL7TableItem>;

class IHL7TableItemList : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3E66979E-C3BE-49E0-BC1A-38D7833AE622}");
  virtual int32_t GetCount() = 0;
  // EListError "List index out of bounds (%d)" outside 0 .. count-1.
  virtual IHL7TableItemPtr GetItem(int32_t index) = 0;
  virtual IJSONArrayPtr ToJSON() = 0;
  virtual int32_t AddNew(IHL7TableItemPtr& item) = 0;
  virtual int32_t Add(const IHL7TableItemPtr& item) = 0;
  virtual void Clear() = 0;
};
using IHL7TableItemListPtr = std::shared_ptr<IHL7TableItemList>;

class IHL7Table : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A033DB22-DA43-4B54-890F-3B012553C19E}");
  virtual int32_t GetNumber() = 0;
  virtual void SetNumber(int32_t value) = 0;
  // At least four digits, zero-padded: "0007".
  virtual std::string GetNumberText() = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  virtual bool IsAssigned() = 0;  // number > 0
  virtual bool IsLocal() = 0;     // number > 8999
  virtual THL7TableType GetTableType() = 0;
  virtual void SetTableType(THL7TableType value) = 0;
  // The table's own entry list (the same object on every call).
  virtual IHL7TableItemListPtr GetItems() = 0;
  // {"number", "name", "type", "items"}.
  virtual IJSONObjectPtr ToJSON() = 0;
};
using IHL7TablePtr = std::shared_ptr<IHL7Table>;

class IHL7TableList : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{42011BE5-875F-41ED-BE6F-7BA21EC05CC3}");
  virtual int32_t GetCount() = 0;
  virtual IHL7TablePtr GetItem(int32_t index) = 0;
  virtual IJSONArrayPtr ToJSON() = 0;
  // The first table of the number; none for a number of 0 or less.
  virtual IHL7TablePtr FindByNumber(int32_t number) = 0;
  virtual int32_t AddNew(IHL7TablePtr& table) = 0;
  virtual int32_t Add(const IHL7TablePtr& table) = 0;
  virtual void Clear() = 0;
};
using IHL7TableListPtr = std::shared_ptr<IHL7TableList>;

IHL7TablePtr NewHL7Table();
IHL7TableListPtr NewHL7TableList();
IHL7TableItemPtr NewHL7TableItem();
// "HL7" or "User".
std::string HL7TableTypeName(THL7TableType type);
// Compares without regard to case; false leaves type untouched.
bool FindHL7TableType(std::string_view text, THL7TableType& type);

}  // namespace kx
