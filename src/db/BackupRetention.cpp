#include "db/BackupRetention.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "db/DbLog.h"
#include "framework/LogIntf.h"
#include "platform/SysUtils.h"

namespace kx {

namespace fs = std::filesystem;

namespace {

constexpr size_t StampLength = 14;

std::tm LocalTime(TBackupClock::time_point time) {
  const std::time_t seconds = TBackupClock::to_time_t(time);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return parts;
}

int IsoWeek(const std::tm& parts) {
  char text[4] = {};
  std::strftime(text, sizeof text, "%V", &parts);
  return std::atoi(text);
}

TBackupClock::time_point LastWrite(const fs::path& path) {
  const auto written = fs::last_write_time(path);
  return std::chrono::time_point_cast<TBackupClock::duration>(
      std::chrono::file_clock::to_sys(written));
}

}  // namespace

bool IsFullBackupOf(const std::string& fileName, const std::string& databaseFileName) {
  const std::string prefix = databaseFileName + "_";
  if (fileName.size() != prefix.size() + StampLength + 4) return false;
  if (fileName.compare(0, prefix.size(), prefix) != 0) return false;
  if (fileName.compare(fileName.size() - 4, 4, ".gbk") != 0) return false;
  return std::all_of(fileName.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                     fileName.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

TBackupList::TBackupList(std::string backupPath, TBackupClock::time_point now)
    : FBackupPath(IncludeTrailingPathDelimiter(backupPath)), FNow(now) {}

void TBackupList::LoadFolder(const std::string& databaseFileName) {
  FAll.clear();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(FBackupPath, error))
    if (entry.is_regular_file() &&
        IsFullBackupOf(entry.path().filename().string(), databaseFileName))
      AddFile(entry.path().string());
  std::stable_sort(FAll.begin(), FAll.end(),
                   [](const TBackupFile& a, const TBackupFile& b) { return a.Date < b.Date; });
}

size_t TBackupList::AddFile(const std::string& fullName) {
  if (!fs::is_regular_file(fullName)) throw EAssertionFailed("File does not exist");
  if (ExtractFilePath(fullName) != FBackupPath)
    throw EAssertionFailed("File is not in the backup path");
  const std::string name = ExtractFileName(fullName);
  for (size_t i = 0; i < FAll.size(); ++i)
    if (SameText(FAll[i].FileName, name)) return i;
  FAll.push_back({name, FBackupPath, LastWrite(fullName)});
  return FAll.size() - 1;
}

int TBackupList::BucketOf(const TBackupFile& file) const {
  const double days =
      std::abs(std::chrono::duration<double, std::ratio<86400>>(FNow - file.Date).count());
  if (days <= 7) return LastWeek;
  if (days <= 31) return LastMonth;
  if (days <= 365) return LastYear;
  return Older;
}

std::vector<size_t> TBackupList::Bucket(int bucket) const {
  std::vector<size_t> indexes;
  for (size_t i = 0; i < FAll.size(); ++i)
    if (BucketOf(FAll[i]) == bucket) indexes.push_back(i);
  std::stable_sort(indexes.begin(), indexes.end(),
                   [&](size_t a, size_t b) { return FAll[a].Date < FAll[b].Date; });
  return indexes;
}

std::vector<std::string> TBackupList::DeleteList(TRFMDeleteStrategy strategy) const {
  switch (strategy) {
    case TRFMDeleteStrategy::Careful:
      return Careful();
    case TRFMDeleteStrategy::Moderate:
      return Moderate();
    case TRFMDeleteStrategy::Aggressive:
      return Aggressive();
  }
  throw EAssertionFailed("No delete strategy provided");
}

// All but the two newest, once there are at least three.
std::vector<std::string> TBackupList::Aggressive() const {
  std::vector<size_t> all(FAll.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::stable_sort(all.begin(), all.end(),
                   [&](size_t a, size_t b) { return FAll[a].Date < FAll[b].Date; });
  std::vector<std::string> names;
  if (all.size() >= 3)
    for (size_t i = 0; i + 2 < all.size(); ++i) names.push_back(FAll[all[i]].FullName());
  return names;
}

// Older and last year all; last month all but its newest; last week all but
// its two newest.
std::vector<std::string> TBackupList::Moderate() const {
  std::vector<std::string> names;
  const auto take = [&](int bucket, size_t keep) {
    const std::vector<size_t> files = Bucket(bucket);
    for (size_t i = 0; i + keep < files.size(); ++i) names.push_back(FAll[files[i]].FullName());
  };
  take(Older, 0);
  take(LastYear, 0);
  take(LastMonth, 1);
  take(LastWeek, 2);
  return names;
}

// Older all (newest first); then the newest backup of each month (last
// year), ISO week (last month) and day (last week) stays.
std::vector<std::string> TBackupList::Careful() const {
  std::vector<std::string> names;
  std::vector<size_t> older = Bucket(Older);
  for (auto it = older.rbegin(); it != older.rend(); ++it) names.push_back(FAll[*it].FullName());
  const auto thin = [&](int bucket, auto period) {
    const std::vector<size_t> files = Bucket(bucket);
    int previous = -1;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
      const int current = period(LocalTime(FAll[*it].Date));
      if (current == previous) names.push_back(FAll[*it].FullName());
      previous = current;
    }
  };
  thin(LastYear, [](const std::tm& t) { return t.tm_mon; });
  thin(LastMonth, [](const std::tm& t) { return IsoWeek(t); });
  thin(LastWeek, [](const std::tm& t) { return t.tm_yday; });
  return names;
}

TBackupFileManager::TBackupFileManager(std::string host, std::string backupDirectory,
                                       std::string databaseFileName)
    : FHost(std::move(host)),
      FBackupDirectory(std::move(backupDirectory)),
      FDatabaseFileName(std::move(databaseFileName)),
      FService(FileServiceFor(FHost, {FBackupDirectory, ExtractFilePath(FDatabaseFileName)})) {}

void TBackupFileManager::EnsureBackupDirectory() {
  FService->CreateDirectory(FBackupDirectory);
}

void TBackupFileManager::EnsureDatabaseDirectory() {
  FService->CreateDirectory(ExtractFilePath(FDatabaseFileName));
}

void TBackupFileManager::MakeSpaceOnDiskForBackup(int32_t strategy) {
  if (strategy < 0 || strategy > 2) throw EAssertionFailed("No delete strategy provided");
  if (!IsLocalServer(FHost)) {
    FService->GetBackupFileNames(FBackupDirectory);  // reports the host unreachable
    return;
  }
  TBackupList list(FBackupDirectory);
  list.LoadFolder(ExtractFileName(FDatabaseFileName));
  for (const std::string& name : list.DeleteList(static_cast<TRFMDeleteStrategy>(strategy)))
    FService->DeleteFile(name);  // one already gone counts as deleted
}

int64_t TBackupFileManager::GetFreeDiskSpace() {
  return FService->GetFreeDiskSpace(FBackupDirectory);
}

int64_t TBackupFileManager::GetRequiredDiskSpace() {
  return FService->GetRequiredDiskSpace(FDatabaseFileName);
}

void RunBackupFileManager(const TDBServer& server) {
  LogDatabase(3, "RunBackupFileManager", "to make space for backups");
  TBackupFileManager manager(server.ServerName, server.BackupDirectory, server.DatabaseFileName);
  manager.EnsureBackupDirectory();
  manager.EnsureDatabaseDirectory();
  manager.MakeSpaceOnDiskForBackup(server.DeleteStrategy);
  const int64_t required = manager.GetRequiredDiskSpace();
  const int64_t free = manager.GetFreeDiskSpace();
  if (free < required)
    throw Exception("Not enough disk space on DB server: Free=" + std::to_string(free) +
                    "; Required=" + std::to_string(required));
}

}  // namespace kx
