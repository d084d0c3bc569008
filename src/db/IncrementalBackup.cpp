#include "db/IncrementalBackup.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "db/DBServer.h"
#include "db/ServerFiles.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

using TTime = std::chrono::system_clock::time_point;

std::string Section(int32_t level) {
  return "BackupLevel" + std::to_string(level);
}

std::string Stamp(TTime time) {
  return LocalTimeText(time, "%Y%m%d%H%M");
}

TTime ParseStamp(const std::string& stamp, const std::string& fileName) {
  if (stamp.size() < 12 ||
      !std::all_of(stamp.begin(), stamp.begin() + 12, [](char c) { return c >= '0' && c <= '9'; }))
    throw Exception("Incremental backup file name \"" + fileName + "\" has no time stamp");
  std::tm parts{};
  parts.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
  parts.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
  parts.tm_mday = std::stoi(stamp.substr(6, 2));
  parts.tm_hour = std::stoi(stamp.substr(8, 2));
  parts.tm_min = std::stoi(stamp.substr(10, 2));
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// Key=value lines of a store section.
std::vector<std::pair<std::string, std::string>> SectionEntries(int32_t level) {
  const IFrameworkPtr framework = GetFramework();
  TStoreReadLock guard(*framework->Store());
  TStringList lines;
  framework->Storage()->ReadSectionValues(Section(level), lines);
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines[i];
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      entries.emplace_back(line, "");
    else
      entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return entries;
}

TTime StartOfToday(TTime now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

}  // namespace

void TIncrementalBackupFile::Save() {
  if (!IsNew) return;
  const IFrameworkPtr framework = GetFramework();
  {
    TStoreWriteLock guard(*framework->Store());
    framework->Storage()->WriteString(Section(Level), FileName, Parent ? Parent->FileName : "");
  }
  framework->Storage()->UpdateFile();
  IsNew = false;
}

TIncrementalBackupRestoreManager::TIncrementalBackupRestoreManager(const std::string& folder,
                                                                   TBackupIntervals intervals,
                                                                   std::string databaseName,
                                                                   TClock clock)
    : FFolder(IncludeTrailingPathDelimiter(folder)),
      FIntervals(intervals),
      FDatabaseName(std::move(databaseName)),
      FClock(clock ? std::move(clock) : TClock([] { return std::chrono::system_clock::now(); })) {
  Load();
}

TTime TIncrementalBackupRestoreManager::TimeOfName(const std::string& fileName, int32_t level) {
  const std::string marker = ".L" + std::to_string(level) + ".";
  const size_t at = fileName.find(marker);
  if (at == std::string::npos)
    throw Exception("Incremental backup file name \"" + fileName + "\" has no level marker");
  const size_t start = at + marker.size();
  return ParseStamp(fileName.substr(start), fileName);
}

void TIncrementalBackupRestoreManager::Load() {
  FFiles.clear();
  for (const auto& [name, parent] : SectionEntries(0)) {
    auto file = std::make_unique<TIncrementalBackupFile>();
    file->FileName = name;
    file->Time = TimeOfName(name, 0);
    LoadChildren(*file);
    FFiles.push_back(std::move(file));
  }
}

void TIncrementalBackupRestoreManager::LoadChildren(TIncrementalBackupFile& file) {
  if (file.Level >= 3) return;
  for (const auto& [name, parent] : SectionEntries(file.Level + 1)) {
    if (!SameText(parent, file.FileName)) continue;
    auto child = std::make_unique<TIncrementalBackupFile>();
    child->FileName = name;
    child->Parent = &file;
    child->Level = file.Level + 1;
    child->Time = TimeOfName(name, child->Level);
    LoadChildren(*child);
    file.Children.push_back(std::move(child));
  }
}

int64_t TIncrementalBackupRestoreManager::MinutesSince(const TIncrementalBackupFile& file) const {
  return std::chrono::duration_cast<std::chrono::minutes>(FClock() - file.Time).count();
}

TIncrementalBackupFile& TIncrementalBackupRestoreManager::NewLevel0() {
  auto file = std::make_unique<TIncrementalBackupFile>();
  file->FileName = FFolder + FDatabaseName + ".L0." + Stamp(FClock()) + ".nbk";
  file->Time = TimeOfName(file->FileName, 0);
  file->IsNew = true;
  FFiles.push_back(std::move(file));
  return *FFiles.back();
}

TIncrementalBackupFile& TIncrementalBackupRestoreManager::NextBackupFile() {
  if (FFiles.empty() || MinutesSince(*FFiles.back()) >= FIntervals[0]) return NewLevel0();
  return NextBelow(*FFiles.back());
}

std::string TIncrementalBackupRestoreManager::ChildName(
    const TIncrementalBackupFile& parent) const {
  return FFolder + FDatabaseName + ".L" + std::to_string(parent.Level + 1) + "." + Stamp(FClock()) +
         ".L" + std::to_string(parent.Level) + "." + Stamp(parent.Time) + ".nbk";
}

TIncrementalBackupFile& TIncrementalBackupRestoreManager::NewChild(TIncrementalBackupFile& parent,
                                                                   const std::string& name) {
  auto child = std::make_unique<TIncrementalBackupFile>();
  child->FileName = name;
  child->Parent = &parent;
  child->Level = parent.Level + 1;
  child->Time = TimeOfName(name, child->Level);
  child->IsNew = true;
  parent.Children.push_back(std::move(child));
  return *parent.Children.back();
}

TIncrementalBackupFile& TIncrementalBackupRestoreManager::NextBelow(TIncrementalBackupFile& file) {
  if (file.Children.empty()) return NewChild(file, ChildName(file));
  TIncrementalBackupFile& newest = *file.Children.back();
  if (MinutesSince(newest) < FIntervals[static_cast<size_t>(file.Level + 1)] && file.Level != 2)
    return NextBelow(newest);
  const std::string name = ChildName(file);
  if (name == newest.FileName) return newest;
  return NewChild(file, name);
}

std::vector<std::string> TIncrementalBackupRestoreManager::CurrentChain() const {
  std::vector<std::string> chain;
  if (FFiles.empty()) return chain;
  const TIncrementalBackupFile* file = FFiles.back().get();
  chain.push_back(file->FileName);
  for (int i = 0; i < 3 && !file->Children.empty(); ++i) {
    file = file->Children.back().get();
    chain.push_back(file->FileName);
  }
  return chain;
}

void TIncrementalBackupRestoreManager::Prune(
    int32_t kind, const std::function<void(const std::string&)>& deleteFile) {
  if (FFiles.empty()) return;
  std::set<std::string> keep;
  const auto key = [](const std::string& name) { return LowerCase(name); };
  for (const std::string& name : CurrentChain()) keep.insert(key(name));
  if (kind == 1 || kind == 2) {
    const int32_t level = kind;
    const TTime since = StartOfToday(FClock()) - std::chrono::hours(24 * (kind == 1 ? 7 : 14));
    const std::function<void(const TIncrementalBackupFile&)> mark =
        [&](const TIncrementalBackupFile& file) {
          for (const auto& child : file.Children) {
            if (child->Level == level) {
              if (child->Time < since) continue;
              for (const TIncrementalBackupFile* at = child.get(); at; at = at->Parent)
                if (!keep.insert(key(at->FileName)).second && at != child.get()) break;
            } else if (child->Level < level) {
              mark(*child);
            }
          }
        };
    for (const auto& root : FFiles) mark(*root);
  }
  const IFrameworkPtr framework = GetFramework();
  const std::function<void(const TIncrementalBackupFile&)> prune =
      [&](const TIncrementalBackupFile& file) {
        if (!keep.count(key(file.FileName))) {
          {
            TStoreWriteLock guard(*framework->Store());
            framework->Storage()->DeleteKey(Section(file.Level), file.FileName);
          }
          deleteFile(file.FileName);
        }
        for (const auto& child : file.Children) prune(*child);
      };
  for (const auto& root : FFiles) prune(*root);
  framework->Storage()->UpdateFile();
  Load();
}

}  // namespace kx
