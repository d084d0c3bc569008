// The tree of incremental (nbackup) files of one database: which file the
// next backup writes, the chain a restore needs and the pruning of old
// files. Each file is remembered in the framework's store, section
// "BackupLevel<n>", key the file name, value its parent's name.
//
// Names: "<db>.L0.<YYYYMMDDHHNN>.nbk" for level 0 and
// "<db>.L<n+1>.<now>.L<n>.<parent's time>.nbk" below a file of level n.
//
// Thread safety: one manager belongs to one operation on one thread; store
// access takes the store's lock.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx {

class TIncrementalBackupFile {
 public:
  std::string FileName;
  TIncrementalBackupFile* Parent = nullptr;
  int32_t Level = 0;
  std::vector<std::unique_ptr<TIncrementalBackupFile>> Children;  // oldest first
  std::chrono::system_clock::time_point Time;                     // from the name
  bool IsNew = false;

  // Writes the store entry of a new file.
  void Save();
};

using TBackupIntervals = std::array<uint16_t, 4>;  // minutes per level
inline constexpr TBackupIntervals DefaultBackupIntervals{10080, 1440, 60, 5};

class TIncrementalBackupRestoreManager {
 public:
  using TClock = std::function<std::chrono::system_clock::time_point()>;
  TIncrementalBackupRestoreManager(const std::string& folder, TBackupIntervals intervals,
                                   std::string databaseName, TClock clock = {});

  TIncrementalBackupFile& NextBackupFile();
  TIncrementalBackupFile& NewLevel0();
  // The files a restore needs, level 0 first.
  std::vector<std::string> CurrentChain() const;
  // Deletes every file (and its entry) outside the retention: kind 0 keeps
  // the current chain, 1 also level-1 files of the last 7 days, 2 also
  // level-2 files of the last 14 days (each with its ancestors). deleteFile
  // removes one file on the database's host.
  void Prune(int32_t kind, const std::function<void(const std::string&)>& deleteFile);
  const std::vector<std::unique_ptr<TIncrementalBackupFile>>& Files() const { return FFiles; }

  // The time stamp of a file name of the level; raises on a malformed name.
  static std::chrono::system_clock::time_point TimeOfName(const std::string& fileName,
                                                          int32_t level);

 private:
  void Load();
  void LoadChildren(TIncrementalBackupFile& file);
  TIncrementalBackupFile& NextBelow(TIncrementalBackupFile& file);
  TIncrementalBackupFile& NewChild(TIncrementalBackupFile& parent, const std::string& name);
  std::string ChildName(const TIncrementalBackupFile& parent) const;
  int64_t MinutesSince(const TIncrementalBackupFile& file) const;

  std::string FFolder;
  TBackupIntervals FIntervals;
  std::string FDatabaseName;
  TClock FClock;
  std::vector<std::unique_ptr<TIncrementalBackupFile>> FFiles;  // level 0, oldest first
};

}  // namespace kx
