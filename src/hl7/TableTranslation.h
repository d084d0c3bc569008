// Which server table, columns and search column answer a lookup of a given
// kind. The only kind is "HD" (exact case): the table HL7HD searched on
// NAMESPACE_ID. The search value is never put into query text: the search
// condition has one parameter, bound to SearchPattern(), whose LIKE wildcards
// are escaped so that the value matches as a plain substring.
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "platform/StringList.h"

namespace kx {

class ITableTranslation : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CF13BC1A-432B-4B8F-A6BE-DDEA98B8921C}");
  virtual std::string GetSearchColumn() = 0;
  virtual std::string GetSearchValue() = 0;
  // Owned by the translation.
  virtual const TStringList& GetColumns() = 0;
  virtual std::string GetTableName() = 0;
  virtual std::string GetKind() = 0;
  // The columns joined by ", ".
  virtual std::string GetColumnListText() = 0;
  // "<search column> LIKE ? ESCAPE '\'"; empty without a search column.
  virtual std::string SearchCondition() = 0;
  // The value to bind: "%" + the value with "\", "%" and "_" escaped + "%".
  virtual std::string SearchPattern() = 0;
};
using ITableTranslationPtr = std::shared_ptr<ITableTranslation>;

class TTableTranslation : public TkxInterfacedObject, public virtual ITableTranslation {
 public:
  TTableTranslation(const std::string& kind, const std::string& searchValue);
  std::string GetSearchColumn() override { return FSearchColumn; }
  std::string GetSearchValue() override { return FSearchValue; }
  const TStringList& GetColumns() override { return FColumns; }
  std::string GetTableName() override { return FTableName; }
  std::string GetKind() override { return FKind; }
  std::string GetColumnListText() override;
  std::string SearchCondition() override;
  std::string SearchPattern() override;

 private:
  std::string FSearchColumn;
  std::string FSearchValue;
  TStringList FColumns;
  std::string FTableName;
  std::string FKind;
};

// A LIKE pattern that matches text as a plain substring (escape character "\").
std::string LikeContainsPattern(const std::string& text);

}  // namespace kx
