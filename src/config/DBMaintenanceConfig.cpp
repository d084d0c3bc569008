#include "config/ConfigAreaClasses.h"
#include "framework/StoreIntf.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* Section = "DBMaintenance";
constexpr double NullDate = -30000;

// A number of the text from position start (from 0) of count characters;
// fallback when it is not one.
int NumberAt(const std::string& text, size_t start, size_t count, int fallback) {
  int value = 0;
  if (text.size() < start + count || !TryStrToInt(text.substr(start, count), value))
    return fallback;
  return value;
}

std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

// The file path of DATABASE/PATH: the text after "server:" unless the first
// colon is at position 1 or 2.
struct TPathParts {
  std::string Server;
  std::string File;
};
TPathParts SplitPath(const std::string& path) {
  const size_t colon = path.find(':');
  if (colon == std::string::npos || colon + 1 < 3) return {{}, path};
  return {path.substr(0, colon), path.substr(colon + 1)};
}

size_t LastSeparator(const std::string& file) {
  return file.find_last_of("\\:/");
}

}  // namespace

double TDBMaintenanceConfig::ReadHL7Date(const char* key) {
  auto guard = AcquireReadLock();
  const std::string text = MainStorage()->ReadString(Section, key, "");
  if (text.size() < 4) return NullDate;
  int year = 0;
  if (!TryStrToInt(text.substr(0, 4), year)) return NullDate;
  TDateTime value = 0;
  if (!TryEncodeDate(year, NumberAt(text, 4, 2, 1), NumberAt(text, 6, 2, 1), value))
    return NullDate;
  return value;
}

void TDBMaintenanceConfig::WriteHL7Date(const char* key, double value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(Section, key, Digits(year, 4) + Digits(month, 2) + Digits(day, 2));
}

double TDBMaintenanceConfig::LastBackupTimestamp() {
  return ReadHL7Date("LastBackupTimestamp");
}
void TDBMaintenanceConfig::SetLastBackupTimestamp(double value) {
  WriteHL7Date("LastBackupTimestamp", value);
}
double TDBMaintenanceConfig::LastRestoreTimestamp() {
  return ReadHL7Date("LastRestoreTimestamp");
}
void TDBMaintenanceConfig::SetLastRestoreTimestamp(double value) {
  WriteHL7Date("LastRestoreTimestamp", value);
}
double TDBMaintenanceConfig::LastAlternateBackupTimestamp() {
  return ReadHL7Date("LastAlternateBackupTimestamp");
}
void TDBMaintenanceConfig::SetLastAlternateBackupTimestamp(double value) {
  WriteHL7Date("LastAlternateBackupTimestamp", value);
}
double TDBMaintenanceConfig::LastInlineRestore() {
  return ReadHL7Date("LastInlineRestore");
}
void TDBMaintenanceConfig::SetLastInlineRestore(double value) {
  WriteHL7Date("LastInlineRestore", value);
}

std::string TDBMaintenanceConfig::DatabaseFileName() {
  auto guard = AcquireReadLock();
  const std::string file = SplitPath(settings::DatabasePath(*MainStorage())).File;
  const size_t separator = LastSeparator(file);
  return separator == std::string::npos ? file : file.substr(separator + 1);
}

std::string TDBMaintenanceConfig::DatabaseFolder() {
  auto guard = AcquireReadLock();
  const std::string file = SplitPath(settings::DatabasePath(*MainStorage())).File;
  const size_t separator = LastSeparator(file);
  if (separator == std::string::npos) return {};
  // A drive root keeps its backslash ("C:\").
  if (separator == 2 && file[1] == ':') return file.substr(0, 3);
  return file.substr(0, separator);
}

std::string TDBMaintenanceConfig::DatabaseServer() {
  auto guard = AcquireReadLock();
  return SplitPath(settings::DatabasePath(*MainStorage())).Server;
}

}  // namespace kx
