#include "sqlite/DataRepositoryNames.h"

#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* MetadataTable = "table_metadata";
constexpr const char* ReservedPrefix = "sqlite_";

bool IsAllowedNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '(' || c == ')' || c == '-' || c == '.' || c == '[' || c == ']' || c == '_';
}

}  // namespace

bool DataRepositoryTableNameErrors(const std::string& name, std::vector<std::string>& errors) {
  const size_t before = errors.size();
  const int length = static_cast<int>(name.size());
  if (Trim(name).empty()) errors.push_back("Table name cannot be blank.");
  if (SameText(name, MetadataTable))
    errors.push_back(
        Format("Table name cannot be the same as the reserved table \"%s\".", {MetadataTable}));
  if (length < DataRepositoryTableNameMinLength)
    errors.push_back(Format("Length of table name was %d, but minimum length is %d.",
                            {length, DataRepositoryTableNameMinLength}));
  else if (length > DataRepositoryTableNameMaxLength)
    errors.push_back(Format("Length of table name was %d, but maximum length is %d.",
                            {length, DataRepositoryTableNameMaxLength}));
  if (!name.empty() && name.front() == ' ')
    errors.push_back("Table name cannot start with a space character.");
  else if (name.rfind(ReservedPrefix, 0) == 0)
    errors.push_back(Format("Table name cannot start with \"%s\", as it is reserved internally.",
                            {ReservedPrefix}));
  if (!name.empty() && name.back() == ' ')
    errors.push_back("Table name cannot end with a space character.");
  for (char c : name)
    if (!IsAllowedNameChar(c)) {
      errors.push_back(
          Format("Table name cannot contain the character \"%s\".", {std::string(1, c)}));
      break;
    }
  return errors.size() == before;
}

bool ValidateDataRepositoryTableName(const std::string& name, std::string& firstError) {
  std::vector<std::string> errors;
  const bool valid = DataRepositoryTableNameErrors(name, errors);
  firstError = valid ? std::string() : errors.empty() ? "Unknown error." : errors.front();
  return valid;
}

bool IsValidDataRepositoryTableName(const std::string& name) {
  std::vector<std::string> errors;
  return DataRepositoryTableNameErrors(name, errors);
}

bool SanitizeDataRepositoryTableName(const std::string& name, std::string& cleanName) {
  cleanName.clear();
  for (char c : Trim(name))
    if (IsAllowedNameChar(c)) cleanName += c;
  if (cleanName.rfind(ReservedPrefix, 0) == 0)
    cleanName.erase(0, std::string(ReservedPrefix).size());
  return IsValidDataRepositoryTableName(cleanName);
}

std::string DataRepositoryTableNameRules() {
  auto plural = [](int n) { return std::string(n == 1 ? "" : "s"); };
  const std::vector<std::string> lines = {
      "Table names cannot start or end with one or more spaces.",
      "Table names are not case sensitive (e.g. \"table1\", \"Table1\" and \"TABLE1\" are all the "
      "same table).",
      Format("Table names cannot start with \"%s\" (this is reserved internally).",
             {ReservedPrefix}),
      Format("Tables cannot be named \"%s\" (this is a reserved table name).", {MetadataTable}),
      Format("Minimum table name length is %d character%s.",
             {DataRepositoryTableNameMinLength, plural(DataRepositoryTableNameMinLength)}),
      Format("Maximum table name length is %d character%s.",
             {DataRepositoryTableNameMaxLength, plural(DataRepositoryTableNameMaxLength)}),
      "Table names can only consist of:",
      "  alpha-numeric characters (a-z, 0-9)",
      "  spaces (\" \")",
      "  underscores (\"_\")",
      "  periods (\".\")",
      "  hyphens (\"-\")",
      "  brackets (\"(\" and \")\")",
      "  square brackets (\"[\" and \"]\")"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void CheckDataRepositoryTableName(const std::string& name) {
  std::string error;
  if (!ValidateDataRepositoryTableName(name, error))
    throw EDataRepository(
        Format("Data repository table name \"%s\" is invalid: %s", {name, error}));
}

std::string QuoteIdentifier(const std::string& name) {
  return "\"" + StringReplace(name, "\"", "\"\"", rfReplaceAll) + "\"";
}

}  // namespace kx
