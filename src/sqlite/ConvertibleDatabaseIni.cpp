#include "sqlite/ConvertibleDatabaseIni.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/digests/Base64.h"
#include "framework/SecretProtection.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "sqlite/ConvertibleDatabase.h"
#include "sqlite/SQLite.h"

namespace kx {

namespace {

constexpr const char* EncodingNames[] = {"none", "base64"};

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t';
}

// "<prefix>.<table>" with a non-blank table name; the table name or empty.
std::string SectionTable(const std::string& prefix, const std::string& section) {
  const size_t dot = section.find('.');
  if (dot == std::string::npos || dot == 0) return {};
  if (!SameText(section.substr(0, dot), prefix)) return {};
  return Trim(section.substr(dot + 1));
}

std::string Bracketed(const std::string& part, size_t open) {
  if (part.size() < open + 2 || part[open] != '[' || part.back() != ']') return {};
  return Trim(part.substr(open + 1, part.size() - open - 2));
}

}  // namespace

bool ParseRowKey(const std::string& key, bool allowNamedRows, TRowKey& result) {
  result = TRowKey{};
  std::vector<std::string> parts;
  std::string current;
  bool inBracket = false;
  for (char c : LowerCase(key)) {
    if (c == '[') inBracket = true;
    if (c == ']') inBracket = false;
    if (c == '.' && !inBracket) {
      if (!Trim(current).empty()) parts.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!Trim(current).empty()) parts.push_back(Trim(current));
  if (parts.size() < 2) return false;
  bool haveRow = false;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.rfind("row", 0) == 0) {
      const std::string inner = Bracketed(part, 3);
      int64_t id = 0;
      if (!inner.empty() && TryStrToInt64(inner, id) && id >= 0) {
        result.ID = id;
        result.Name.clear();
        haveRow = true;
      } else if (!inner.empty() && allowNamedRows) {
        result.ID = -1;
        result.Name = inner;
        haveRow = true;
      } else if (!allowNamedRows) {
        return false;
      }
    } else if (part.rfind("encoding", 0) == 0) {
      const std::string name = Bracketed(part, 8);
      for (size_t e = 0; e < std::size(EncodingNames); ++e)
        if (name == EncodingNames[e]) result.Encoding = static_cast<TCellEncoding>(e);
    } else if (part == "id") {
      result.IsReference = true;
    }
  }
  result.Column = parts.back();
  return haveRow;
}

std::string BuildRowKey(const TRowKey& key) {
  std::string text = "row[" + (key.Name.empty() ? std::to_string(key.ID) : key.Name) + "].";
  if (key.Encoding != TCellEncoding::None)
    text += std::string("encoding[") + EncodingNames[static_cast<size_t>(key.Encoding)] + "].";
  if (key.IsReference) text += "id.";
  return text + key.Column;
}

TCellEncoding EncodingForValue(const std::string& value) {
  if (value.empty()) return TCellEncoding::None;
  const bool lineBreak = value.find_first_of("\r\n") != std::string::npos;
  const bool edgeBlank = IsBlankChar(value.front()) || IsBlankChar(value.back());
  return lineBreak || edgeBlank ? TCellEncoding::Base64 : TCellEncoding::None;
}

TConvertibleDatabaseDataTable& TConvertibleDatabaseData::Table(const std::string& name) {
  for (TConvertibleDatabaseDataTable& table : Tables)
    if (SameText(table.Name, name)) return table;
  Tables.push_back({name, {}});
  return Tables.back();
}

namespace {

bool SameIdentity(int64_t id, const std::string& name, int64_t otherId,
                  const std::string& otherName) {
  if (id >= 0) return id == otherId;
  if (!name.empty()) return SameText(name, otherName);
  return false;
}

bool OutputRowBefore(const TConvertibleDatabaseOutputRow& a,
                     const TConvertibleDatabaseOutputRow& b) {
  if (const int byTable = CompareText(a.TableName, b.TableName); byTable != 0) return byTable < 0;
  if (a.ID >= 0) return b.ID < 0 || a.ID < b.ID;
  if (b.ID >= 0) return false;
  if (a.Name.empty() && b.Name.empty()) {
    if (a.Values.size() == 1 && b.Values.size() == 1)
      return CompareText(a.Values[0].Name, b.Values[0].Name) < 0;
    return false;
  }
  return CompareText(a.Name, b.Name) < 0;
}

}  // namespace

std::vector<TConvertibleDatabaseOutputRow> ToOutput(const TConvertibleDatabaseData& data) {
  std::vector<TConvertibleDatabaseOutputRow> rows;
  for (const TConvertibleDatabaseDataTable& table : data.Tables) {
    std::ptrdiff_t current = -1;
    for (const TConvertibleDatabaseDataCell& cell : table.Cells) {
      const TConvertibleDatabaseOutputValue value{cell.Column, cell.Value, cell.IsReference};
      if (cell.IsIdentified() && current >= 0 &&
          SameIdentity(rows[current].ID, rows[current].Name, cell.ID, cell.Name)) {
        rows[current].Values.push_back(value);
        continue;
      }
      current = -1;
      if (cell.IsIdentified())
        for (size_t i = 0; i < rows.size() && current < 0; ++i)
          if (SameText(rows[i].TableName, table.Name) &&
              SameIdentity(rows[i].ID, rows[i].Name, cell.ID, cell.Name))
            current = static_cast<std::ptrdiff_t>(i);
      if (current >= 0) {
        rows[current].Values.push_back(value);
      } else {
        rows.push_back({table.Name, cell.ID, cell.Name, {value}});
        current = static_cast<std::ptrdiff_t>(rows.size()) - 1;
      }
    }
  }
  std::stable_sort(rows.begin(), rows.end(), OutputRowBefore);
  return rows;
}

TConvertibleDatabaseData TConvertibleDatabaseToData(const std::string& prefix,
                                                    TConvertibleDatabase& database) {
  TConvertibleDatabaseData data{prefix, {}};
  for (const std::string& name : database.ListManagedTables()) {
    TConvertibleDatabaseDataTable& table = data.Table(name);
    for (const TConvertibleRow& row : database.ReadTable(name)) {
      auto idColumn = std::find_if(row.begin(), row.end(),
                                   [](const auto& column) { return SameText(column.first, "id"); });
      if (idColumn == row.end()) continue;
      int64_t id = 0;
      if (!TryStrToInt64(idColumn->second, id))
        throw EConvertError(Format("\"%s\" is not a valid integer value", {idColumn->second}));
      if (id < 0) continue;
      for (auto column = row.begin(); column != row.end(); ++column) {
        if (column == idColumn) continue;
        TConvertibleDatabaseDataCell cell;
        cell.ID = id;
        cell.Column = column->first;
        cell.Value = column->second;
        cell.Encoding = EncodingForValue(cell.Value);
        table.Cells.push_back(std::move(cell));
      }
    }
  }
  return data;
}

std::string TDataToINI(const TConvertibleDatabaseData& data) {
  std::string text;
  for (const TConvertibleDatabaseDataTable& table : data.Tables) {
    if (table.Name.empty()) continue;
    std::string lines;
    for (const TConvertibleDatabaseDataCell& cell : table.Cells) {
      if (!cell.IsIdentified() || cell.Column.empty()) continue;
      const TCellEncoding encoding =
          cell.Encoding == TCellEncoding::None ? EncodingForValue(cell.Value) : cell.Encoding;
      const TRowKey key{cell.ID, cell.Name, encoding, cell.IsReference, cell.Column};
      lines += BuildRowKey(key) + "=" +
               (encoding == TCellEncoding::Base64 ? Base64EncodeString(cell.Value) : cell.Value) +
               "\r\n";
    }
    if (!lines.empty()) text += "[" + data.Prefix + "." + table.Name + "]\r\n" + lines + "\r\n";
  }
  return text;
}

TConvertibleDatabaseData TINIToData(const std::string& prefix, const std::string& iniText) {
  TMemIniFile ini(std::string{});
  {
    TStringList lines;
    lines.SetText(iniText);
    ini.SetStrings(lines);
  }
  TConvertibleDatabaseData data{prefix, {}};
  TStringList sections;
  ini.ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    const std::string tableName = SectionTable(prefix, sections[s]);
    if (tableName.empty()) continue;
    TConvertibleDatabaseDataTable& table = data.Table(tableName);
    TStringList values;
    ini.ReadSectionValues(sections[s], values);
    for (int i = 0; i < values.Count(); ++i) {
      TRowKey key;
      if (!ParseRowKey(values.Names(i), true, key)) continue;
      TConvertibleDatabaseDataCell cell{
          key.ID, key.Name, key.IsReference, key.Column, values.ValueFromIndex(i), key.Encoding};
      if (key.Encoding == TCellEncoding::Base64) cell.Value = Base64DecodeToString(cell.Value);
      table.Cells.push_back(std::move(cell));
    }
  }
  return data;
}

namespace {

// Rows with ids gathered into multi-row statements of one table and one
// column list.
class TRowBatch {
 public:
  explicit TRowBatch(TConvertibleDatabase& database) : FDatabase(database) {}
  void Add(const TConvertibleDatabaseOutputRow& row) {
    std::vector<std::string> columns;
    for (const auto& value : row.Values) columns.push_back(LowerCase(value.Name));
    if (!FRows.empty() && (!SameText(FTable, row.TableName) || columns != FColumns)) Flush();
    FTable = row.TableName;
    FColumns = std::move(columns);
    std::vector<std::string> values{std::to_string(row.ID)};
    for (const auto& value : row.Values) values.push_back(value.Value);
    FRows.push_back(std::move(values));
    if (static_cast<int>(FRows.size()) == ConvertibleInsertBatch) Flush();
  }
  void Flush() {
    if (FRows.empty()) return;
    FDatabase.InsertRows(FTable, FColumns, FRows);
    FRows.clear();
  }

 private:
  TConvertibleDatabase& FDatabase;
  std::string FTable;
  std::vector<std::string> FColumns;
  std::vector<std::vector<std::string>> FRows;
};

}  // namespace

void TDataToConvertibleDatabase(TConvertibleDatabase& database,
                                const TConvertibleDatabaseData& data) {
  std::vector<TConvertibleDatabaseOutputRow> rows = ToOutput(data);
  // Nothing outside the declared tables and columns is written, not even in part.
  for (const TConvertibleDatabaseOutputRow& row : rows) {
    const TConvertibleDatabaseTable& table = database.ManagedTable(row.TableName);
    for (const auto& value : row.Values) database.DeclaredColumn(table, value.Name);
  }
  TSQLiteTransaction transaction(database.Database());
  TRowBatch batch(database);
  int pendingReferences = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    TConvertibleDatabaseOutputRow& row = rows[i];
    for (const auto& value : row.Values) pendingReferences += value.IsReference ? 1 : 0;
    if (row.ID >= 0) {
      batch.Add(row);
      continue;
    }
    batch.Flush();  // earlier rows are in the file before references to them change
    TConvertibleRow values;
    for (const auto& value : row.Values) values.emplace_back(value.Name, value.Value);
    const int64_t newId = database.InsertValues(row.TableName, values);
    if (row.Name.empty()) continue;
    const std::string idText = std::to_string(newId);
    for (size_t earlier = 0; earlier < i && pendingReferences > 0; ++earlier)
      for (auto& value : rows[earlier].Values)
        if (value.IsReference && SameText(value.Value, row.Name)) {
          database.UpdateValue(rows[earlier].TableName, value.Name, idText, rows[earlier].ID);
          value.Value = idText;
          --pendingReferences;
        }
    for (size_t later = i + 1; later < rows.size(); ++later)
      for (auto& value : rows[later].Values)
        if (value.IsReference && SameText(value.Value, row.Name)) value.Value = idText;
    row.ID = newId;
  }
  batch.Flush();
  transaction.Commit();
}

std::string ExportToIni(const std::string& prefix, TConvertibleDatabase& database) {
  return TDataToINI(TConvertibleDatabaseToData(prefix, database));
}

std::string ExportUserConfiguration(const std::string& databaseFileName) {
  auto database = TConvertibleDatabase::Open<TUserConfigurationDatabase>(databaseFileName);
  return ExportToIni(UserConfigurationPrefix, *database);
}

void ImportUserConfigurationData(const std::string& databaseFileName, const std::string& iniText) {
  auto database = TConvertibleDatabase::Open<TUserConfigurationDatabase>(databaseFileName);
  TDataToConvertibleDatabase(*database, TINIToData(UserConfigurationPrefix, iniText));
}

namespace {

const std::string BackupContext = SecretContext("UserConfiguration", "backup");

void WritePrivateFile(const std::string& fileName, const std::string& bytes) {
  const std::string temporary = fileName + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
  if (fd < 0)
    throw EConvertibleDatabase(
        Format("Unable to write \"%s\": %s", {temporary, std::string(std::strerror(errno))}));
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  for (size_t written = 0; ok && written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok || ::rename(temporary.c_str(), fileName.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw EConvertibleDatabase(Format("Unable to write \"%s\": %s",
                                      {fileName, std::string(std::strerror(ok ? errno : error))}));
  }
}

}  // namespace

void WriteUserConfigurationBackup(const std::string& databaseFileName,
                                  const std::string& backupFileName, const std::string& keyFolder) {
  EnsureInstallationKey(keyFolder, [] { return true; });
  WritePrivateFile(backupFileName, ProtectSecret(ExportUserConfiguration(databaseFileName),
                                                 keyFolder, BackupContext));
}

std::string ReadUserConfigurationBackup(const std::string& backupFileName,
                                        const std::string& keyFolder) {
  std::ifstream file(backupFileName, std::ios::binary);
  if (!file) throw EConvertibleDatabase(Format("Unable to read \"%s\".", {backupFileName}));
  std::stringstream content;
  content << file.rdbuf();
  const std::string stored = content.str();
  if (!IsProtectedSecret(stored))
    throw EConvertibleDatabase(Format("\"%s\" is not an encrypted backup.", {backupFileName}));
  return UnprotectSecret(stored, keyFolder, BackupContext);
}

std::string DatabaseErrorText(int code) {
  if (code == 12 || code == SQLITE_NOTADB) return "does not appear to be a SQLite database";
  return Format("unknown error (code %d)", {code});
}

bool ValidateDatabase(const std::string& fileName, std::string& message) {
  message.clear();
  if (!FileExists(fileName)) {
    message = "database does not exist";
    return false;
  }
  try {
    TSQLiteDatabase database(fileName, TSQLiteOpenMode::ReadOnly);
    int code = 0;
    try {
      code = database.QueryText("PRAGMA integrity_check") == "ok" ? 0 : 1;
    } catch (const ESQLiteError& e) {
      code = e.Code();
    }
    if (code == 0) return true;
    message = DatabaseErrorText(code);
    return false;
  } catch (const Exception& e) {
    message = Format("exception - %s: %s", {e.ClassName(), e.Message()});
    return false;
  }
}

}  // namespace kx
