// The hand-written operations of the data repository, decision-support and
// provider bulk editor areas: keys named after a table, commenter or column,
// and the bounds the settings tables cannot say.
#include <algorithm>

#include "config/ConfigAreaClasses.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* RepositorySection = "DATA_REPOSITORY";
constexpr const char* TablePrefix = "table_";
constexpr int32_t DefaultUpdateIntervalMinutes = 30;
constexpr const char* BulkEditorSection = "PROVIDER_BULK_EDITOR_CONFIG";
constexpr const char* ColumnWidthPrefix = "ColumnWidth_";

}  // namespace

// --- Data repository

int32_t TDataRepositoryConfig::UpdateIntervalMinutes() {
  auto guard = AcquireReadLock();
  return std::max(1, MainStorage()->ReadInteger(RepositorySection, "updateIntervalMinutes",
                                                DefaultUpdateIntervalMinutes));
}

void TDataRepositoryConfig::SetUpdateIntervalMinutes(int32_t value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteInteger(RepositorySection, "updateIntervalMinutes", std::max(1, value));
}

std::string TDataRepositoryConfig::TableVersion(const std::string& table) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadString(RepositorySection, TablePrefix + table, "0");
}

void TDataRepositoryConfig::SetTableVersion(const std::string& table, const std::string& version) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(RepositorySection, TablePrefix + table, version);
}

void TDataRepositoryConfig::ResetTableVersion(const std::string& table) {
  SetTableVersion(table, "0");
}

void TDataRepositoryConfig::ResetAllTableVersions() {
  for (const std::string& table : TableNames()) ResetTableVersion(table);
}

std::vector<std::string> TDataRepositoryConfig::TableNames() {
  TStringList keys;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSection(RepositorySection, keys);
  }
  std::vector<std::string> names;
  const std::string prefix = TablePrefix;
  for (int i = 0; i < keys.Count(); ++i)
    if (StartsStr(prefix, keys[i])) names.push_back(keys[i].substr(prefix.size()));
  return names;
}

void TDataRepositoryConfig::Clear() {
  auto guard = AcquireWriteLock();
  MainStorage()->EraseSection(RepositorySection);
}

void TDataRepositoryConfig::ResetLastUpdated() {
  SetLastUpdated(0.0);
}

void TDataRepositoryConfig::ResetUpdateIntervalMinutes() {
  SetUpdateIntervalMinutes(DefaultUpdateIntervalMinutes);
}

// --- Decision support

bool TCDSConfig::CommentEnabled(const std::string& commenter) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadBool("CDS_Comments", commenter, true);
}

void TCDSConfig::SetCommentEnabled(const std::string& commenter, bool value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteBool("CDS_Comments", commenter, value);
}

// --- Provider bulk editor

int32_t TProviderBulkEditorConfig::ColumnWidth(const std::string& column) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadInteger(BulkEditorSection, ColumnWidthPrefix + column, 100);
}

void TProviderBulkEditorConfig::SetColumnWidth(const std::string& column, int32_t width) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteInteger(BulkEditorSection, ColumnWidthPrefix + column, width);
}

std::vector<std::string> TProviderBulkEditorConfig::HiddenColumns() {
  auto guard = AcquireReadLock();
  std::vector<std::string> columns =
      config::CommaText::Read(*MainStorage(), BulkEditorSection, "HiddenColumns", {});
  for (std::string& column : columns) column = LowerCase(column);
  return columns;
}

void TProviderBulkEditorConfig::SetHiddenColumns(const std::vector<std::string>& columns) {
  std::vector<std::string> lower;
  for (const std::string& column : columns) lower.push_back(LowerCase(column));
  auto guard = AcquireWriteLock();
  config::CommaText::Write(*MainStorage(), BulkEditorSection, "HiddenColumns", lower);
}

void TProviderBulkEditorConfig::ClearHiddenColumns() {
  auto guard = AcquireWriteLock();
  MainStorage()->DeleteKey(BulkEditorSection, "HiddenColumns");
}

bool TProviderBulkEditorConfig::IsColumnVisible(const std::string& column) {
  const std::vector<std::string> hidden = HiddenColumns();
  return std::none_of(hidden.begin(), hidden.end(),
                      [&](const std::string& name) { return SameText(name, column); });
}

void TProviderBulkEditorConfig::SetColumnVisible(const std::string& column, bool visible) {
  // The read and the write under one write guard.
  auto guard = AcquireWriteLock();
  std::vector<std::string> hidden = HiddenColumns();
  const std::string name = LowerCase(column);
  const auto found = std::find(hidden.begin(), hidden.end(), name);
  if (visible && found != hidden.end()) {
    hidden.erase(found);
  } else if (!visible && found == hidden.end()) {
    hidden.push_back(name);
  } else {
    return;
  }
  SetHiddenColumns(hidden);
}

void TProviderBulkEditorConfig::ResetColumnWidths() {
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  TStringList keys;
  storage->ReadSection(BulkEditorSection, keys);
  for (int i = 0; i < keys.Count(); ++i)
    if (StartsStr(ColumnWidthPrefix, keys[i])) storage->DeleteKey(BulkEditorSection, keys[i]);
}

}  // namespace kx
