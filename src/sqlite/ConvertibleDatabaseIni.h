// A convertible database as INI text and back: one section "<prefix>.<table>"
// per table, one key "row[<id or name>][.encoding[base64]][.id].<column>" per
// cell. A value with a line break or with blanks at either end is written in
// Base64 (INI reading trims values, so such a value would not survive
// otherwise); reading decodes it.
//
// Two paths: the direct one (ExportToIni) and the data tree, which also
// carries rows named instead of numbered and values that refer to such a row
// ("id" marker): named rows receive fresh ids and the references follow. The
// tree is written into the database in one transaction, only into managed
// tables and declared columns, values bound, rows with ids in statements of
// up to 500 rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

class TConvertibleDatabase;

inline constexpr const char* UserConfigurationPrefix = "UserConfiguration";
inline constexpr int ConvertibleInsertBatch = 500;

enum class TCellEncoding : uint8_t { None, Base64 };

struct TRowKey {
  int64_t ID = -1;
  std::string Name;  // a named row (id -1)
  TCellEncoding Encoding = TCellEncoding::None;
  bool IsReference = false;
  std::string Column;
};

// The key grammar: false when the key names no row. With named rows not
// allowed, a row part that is not an integer ends the parse.
bool ParseRowKey(const std::string& key, bool allowNamedRows, TRowKey& result);
std::string BuildRowKey(const TRowKey& key);
// The encoding a value needs to survive INI text.
TCellEncoding EncodingForValue(const std::string& value);

struct TConvertibleDatabaseDataCell {
  int64_t ID = -1;
  std::string Name;
  bool IsReference = false;
  std::string Column;
  std::string Value;  // decoded
  TCellEncoding Encoding = TCellEncoding::None;
  bool IsIdentified() const { return ID >= 0 || !Name.empty(); }
};

struct TConvertibleDatabaseDataTable {
  std::string Name;
  std::vector<TConvertibleDatabaseDataCell> Cells;
};

struct TConvertibleDatabaseData {
  std::string Prefix;
  std::vector<TConvertibleDatabaseDataTable> Tables;
  TConvertibleDatabaseDataTable& Table(const std::string& name);  // found or added
};

struct TConvertibleDatabaseOutputValue {
  std::string Name;
  std::string Value;
  bool IsReference = false;
};

struct TConvertibleDatabaseOutputRow {
  std::string TableName;
  int64_t ID = -1;
  std::string Name;
  std::vector<TConvertibleDatabaseOutputValue> Values;
};

// The cells gathered into rows, sorted by table name (ASCII, case ignored,
// letters before "_"), then rows with ids ascending, then named rows.
std::vector<TConvertibleDatabaseOutputRow> ToOutput(const TConvertibleDatabaseData& data);

TConvertibleDatabaseData TConvertibleDatabaseToData(const std::string& prefix,
                                                    TConvertibleDatabase& database);
void TDataToConvertibleDatabase(TConvertibleDatabase& database,
                                const TConvertibleDatabaseData& data);
TConvertibleDatabaseData TINIToData(const std::string& prefix, const std::string& iniText);
std::string TDataToINI(const TConvertibleDatabaseData& data);

// The direct export.
std::string ExportToIni(const std::string& prefix, TConvertibleDatabase& database);

// The user configuration database of the file as INI text, and INI text into
// it through the data tree (one transaction: all rows or none).
std::string ExportUserConfiguration(const std::string& databaseFileName);
void ImportUserConfigurationData(const std::string& databaseFileName, const std::string& iniText);

// The backup copy of the user configuration: the export encrypted with the
// installation key of keyFolder, written private (0600) by replacing the file
// in one step. Protected values inside stay in their protected form.
void WriteUserConfigurationBackup(const std::string& databaseFileName,
                                  const std::string& backupFileName, const std::string& keyFolder);
std::string ReadUserConfigurationBackup(const std::string& backupFileName,
                                        const std::string& keyFolder);

// "database does not exist", "does not appear to be a SQLite database", ...
bool ValidateDatabase(const std::string& fileName, std::string& message);
std::string DatabaseErrorText(int code);

}  // namespace kx
