// INI files over SQLite database files: named sections of named string values
// in two tables, Sections and Keys, with section and key names compared
// without regard to (ASCII) case. A section exists while it holds a key: the
// trigger k removes it with its last key, sd removes a section's keys with it,
// su moves them when its id changes. Every connection brings the schema (and
// the index iKeySectionID) into being, so a new, empty or older file becomes a
// valid store on its first open.
//
// Three engines share the one connection type:
// - TDISQLite3ThreadsafeIniFile: a pool of up to 10 connections for any number
//   of threads and processes; writes are serialised by the named lock
//   "OV_MUTEX_<file name>" (in-process and a lock file) and run in immediate
//   transactions;
// - TDISQLite3MemIniFile: the whole file read into memory at creation, reads
//   answered from memory, writes to both; one thread at a time;
// - TDISQLite3IniFile: one connection without pooling or locking, for bulk
//   imports; one thread at a time.
//
// Every SQL failure raises EDISQLite3IniFileDb "DISQLite3IniFileDb Error
// <code>: <text>". Writes are in the file when the call returns (SQLite's
// synchronous mode stays FULL), so UpdateFile does nothing. An integer read
// answers the default unless the stored text is an integer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CustomIniFile.h"
#include "platform/Exception.h"
#include "sqlite/SQLite.h"

namespace kx {

class TMemIniFile;
class TSemaphoreQueue;

class EDISQLite3IniFileDb : public EDISQLite3Error {
  using EDISQLite3Error::EDISQLite3Error;
};

// One connection to an INI database file. Thread safety: one thread at a time.
class TDISQLite3IniFileDb {
 public:
  static constexpr int BusyTimeoutMs = 5000;

  explicit TDISQLite3IniFileDb(const std::string& fileName);
  ~TDISQLite3IniFileDb();

  // Nested brackets: the outermost Begin starts an immediate transaction, the
  // matching Commit commits it; Rollback undoes every level.
  void Begin();
  void Commit();
  void Rollback();
  void Execute(const std::string& sql);

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue);
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue);
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void DeleteKey(const std::string& section, const std::string& key);
  void EraseSection(const std::string& section);
  // The lists are replaced by the names (lines), in storage order.
  void ReadSection(const std::string& section, TStrings& names);
  void ReadSections(TStrings& names);
  void ReadSectionValues(const std::string& section, TStrings& lines);
  bool SectionExists(const std::string& section);
  bool ValueExists(const std::string& section, const std::string& key);

  TSQLiteDatabase& Database() { return *FDb; }

 private:
  int64_t SectionID(const std::string& section);
  int64_t KeyID(int64_t sectionID, const std::string& key);
  template <class Bind>
  void Write(const std::string& section, const std::string& key, Bind bindValue);

  std::unique_ptr<TSQLiteDatabase> FDb;
  int FDepth = 0;
};

// The platform's INI base with the system's two tests, answered from the
// section's key list unless an engine knows better.
class TkxCustomIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;
  bool SectionExists(const std::string& section) override;
  bool ValueExists(const std::string& section, const std::string& ident) override;
};
// How a store makes its engine for a file.
using TkxCustomIniFileClass =
    std::function<std::unique_ptr<TkxCustomIniFile>(const std::string& fileName)>;

class TDISQLite3ThreadsafeIniFile : public TkxCustomIniFile {
 public:
  static constexpr int MaxConnections = 10;
  static constexpr int ConnectionWaitMs = 360000;
  static constexpr int WriteLockWaitMs = 5000;
  static constexpr int BusyTimeoutMs = TDISQLite3IniFileDb::BusyTimeoutMs;

  // Creates the file (0600) and its schema when missing. An empty file name
  // raises EAssertionFailed.
  explicit TDISQLite3ThreadsafeIniFile(const std::string& fileName);
  ~TDISQLite3ThreadsafeIniFile() override;

  // The write lock's name: "OV_MUTEX_" and the file name without control
  // characters and without any of < > : " / \ | ? *.
  static std::string WriteLockName(const std::string& fileName);

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override;
  void WriteString(const std::string& section, const std::string& ident,
                   const std::string& value) override;
  int32_t ReadInteger(const std::string& section, const std::string& ident,
                      int32_t defaultValue) override;
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value) override;
  void ReadSection(const std::string& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const std::string& section, TStrings& strings) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& ident) override;
  bool SectionExists(const std::string& section) override;
  bool ValueExists(const std::string& section, const std::string& ident) override;
  void UpdateFile() override {}

  // Several keys of one section in one transaction.
  void WriteSectionValues(const std::string& section,
                          const std::vector<std::pair<std::string, std::string>>& values);

 private:
  template <class Operation>
  auto Read(Operation operation);
  template <class Operation>
  void Write(Operation operation);

  std::unique_ptr<TSemaphoreQueue> FPool;
};

class TDISQLite3MemIniFile : public TCustomIniFile {
 public:
  // Opens the file and reads all of it. An empty file name raises
  // EAssertionFailed "No filename for sqlite ini store".
  explicit TDISQLite3MemIniFile(const std::string& fileName);
  ~TDISQLite3MemIniFile() override;

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override;
  void WriteString(const std::string& section, const std::string& ident,
                   const std::string& value) override;
  int32_t ReadInteger(const std::string& section, const std::string& ident,
                      int32_t defaultValue) override;
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value) override;
  void ReadSection(const std::string& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const std::string& section, TStrings& strings) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& ident) override;
  void UpdateFile() override {}

 private:
  std::unique_ptr<TDISQLite3IniFileDb> FDb;
  std::unique_ptr<TMemIniFile> FMemory;
};

class TDISQLite3IniFile : public TCustomIniFile {
 public:
  explicit TDISQLite3IniFile(const std::string& fileName);
  ~TDISQLite3IniFile() override;

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) override;
  void WriteString(const std::string& section, const std::string& ident,
                   const std::string& value) override;
  int32_t ReadInteger(const std::string& section, const std::string& ident,
                      int32_t defaultValue) override;
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value) override;
  void ReadSection(const std::string& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const std::string& section, TStrings& strings) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& ident) override;
  bool SectionExists(const std::string& section) override;
  bool ValueExists(const std::string& section, const std::string& ident) override;
  void UpdateFile() override {}

  // Copies every key of every section of the source, in its order, in one
  // transaction: on a failure nothing of the copy stays.
  void CopyFrom(TMemIniFile& source);

 private:
  TDISQLite3IniFileDb FDb;
};

}  // namespace kx
