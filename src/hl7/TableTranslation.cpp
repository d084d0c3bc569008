#include "hl7/TableTranslation.h"

namespace kx {

TTableTranslation::TTableTranslation(const std::string& kind, const std::string& searchValue) {
  if (kind != "HD") return;
  FTableName = "HL7HD";
  FSearchValue = searchValue;
  FSearchColumn = "NAMESPACE_ID";
  FKind = "HD";
  for (const char* column : {"GUID_KEY", "Namespace_ID", "Universal_ID", "Universal_ID_Type"})
    FColumns.Add(column);
}

std::string TTableTranslation::GetColumnListText() {
  std::string text;
  for (int i = 0; i < FColumns.Count(); ++i) {
    if (i > 0) text += ", ";
    text += FColumns[i];
  }
  return text;
}

std::string TTableTranslation::SearchCondition() {
  return FSearchColumn.empty() ? std::string() : FSearchColumn + " LIKE ? ESCAPE '\\'";
}

std::string TTableTranslation::SearchPattern() {
  return LikeContainsPattern(FSearchValue);
}

std::string LikeContainsPattern(const std::string& text) {
  std::string pattern = "%";
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace kx
