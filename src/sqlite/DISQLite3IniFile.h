// An INI file over an SQLite database file: two tables, Sections and Keys,
// with section and key names compared without regard to (ASCII) case. Every
// write is in the file when the call returns, so UpdateFile does nothing.
//
// Thread safe: each operation borrows one of at most 10 pooled connections to
// the file (waiting up to 360000 ms for a free one). Several instances and
// processes may write the same file: every change is one IMMEDIATE
// transaction, and SQLite's file lock with a busy time-out serialises the
// writers, so concurrent writers never lose each other's keys.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CustomIniFile.h"
#include "platform/Exception.h"
#include "sqlite/SQLite.h"

struct sqlite3;

namespace kx {

class TDISQLite3ThreadsafeIniFile : public TCustomIniFile {
 public:
  static constexpr int MaxConnections = 10;
  static constexpr int ConnectionWaitMs = 360000;
  // How long one statement waits for another connection's (or process's)
  // write lock before failing.
  static constexpr int BusyTimeoutMs = 60000;

  // Creates the database file (mode 0600) and its tables when missing.
  // An empty file name raises EDISQLite3Error.
  explicit TDISQLite3ThreadsafeIniFile(const std::string& fileName);
  ~TDISQLite3ThreadsafeIniFile() override;

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override;
  void WriteString(const std::string& section, const std::string& ident,
                   const std::string& value) override;
  // The default when the key does not exist; otherwise SQLite's conversion of
  // the text (its leading decimal number, 0 when it has none).
  int32_t ReadInteger(const std::string& section, const std::string& ident,
                      int32_t defaultValue) override;
  void ReadSection(const std::string& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const std::string& section, TStrings& strings) override;
  // Removes the section and its keys.
  void EraseSection(const std::string& section) override;
  // Removes the key; the section goes with its last key.
  void DeleteKey(const std::string& section, const std::string& ident) override;
  bool SectionExists(const std::string& section) override;
  bool ValueExists(const std::string& section, const std::string& ident) override;
  void UpdateFile() override {}

  // Several keys of one section in one transaction (the INI import).
  void WriteSectionValues(const std::string& section,
                          const std::vector<std::pair<std::string, std::string>>& values);

 private:
  struct TConnectionClose {
    void operator()(sqlite3* db) const;
  };
  using TConnection = std::unique_ptr<sqlite3, TConnectionClose>;
  class TBorrowed;

  TConnection OpenConnection();
  TConnection Acquire();
  void Release(TConnection connection);

  std::mutex FPoolLock;
  std::condition_variable FPoolFree;
  std::vector<TConnection> FIdle;
  int FOpen = 0;
};

}  // namespace kx
