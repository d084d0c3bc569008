// Embedded Firebird for the database tests. Each test process gets a private
// engine root (its own firebird.conf in SuperClassic mode, so that isql-fb
// attaches alongside the test's own connections) and its own lock folder,
// both in a temporary folder: no server, no root-owned path, and test
// processes running in parallel never share engine state.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <ibase.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "db/FBClient.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace kx::test {

// Where the engine's plugins, character sets and messages are installed.
inline constexpr const char* FirebirdInstallRoot = KX_FIREBIRD_ROOT;

// The threads of this process.
inline int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

class TFirebirdEnvironment : public ::testing::Environment {
 public:
  // Once per process: the engine reads its root when it is first loaded, and
  // a repeated run goes on in the same root.
  void SetUp() override {
    Instance() = this;
    if (FRoot) return;
    FRoot = std::make_unique<TTempFolder>();
    const std::string root = FRoot->Path();
    for (const char* name : {"plugins", "intl", "firebird.msg", "plugins.conf", "lib"}) {
      const std::string target = std::string(FirebirdInstallRoot) + name;
      if (::symlink(target.c_str(), (root + name).c_str()) != 0)
        throw std::runtime_error("cannot link " + target);
    }
    FRoot->Write("firebird.conf",
                 "ServerMode = SuperClassic\n"
                 "Providers = Engine12\n"
                 "DefaultDbCachePages = 256\n");
    if (::mkdir((root + "lock").c_str(), 0700) != 0) throw std::runtime_error("cannot make lock");
    ::setenv("FIREBIRD", root.c_str(), 1);
    ::setenv("FIREBIRD_LOCK", (root + "lock").c_str(), 1);
  }
  // Stops the engine's threads before the process ends.
  void TearDown() override {
    fb_shutdown(0, fb_shutrsn_exit_called);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check stops every thread and reads its thread-local blocks; a
    // thread that is ending meanwhile makes the check itself crash. The
    // engine's threads end after the shutdown returns, and the client library
    // keeps one thread of its own that it ends only while the process exits:
    // so wait for the engine's threads to go, then check while only that one
    // is left beside this one, which replaces the check at exit.
    WaitUntil([] { return ThreadCount() <= 2; }, 10000);
    __lsan_do_leak_check();
#endif
  }

  // A new database file name in the private root.
  std::string NewDatabaseName(const std::string& stem) {
    return FRoot->Path() + stem + "-" + std::to_string(++FCount) + ".fdb";
  }
  const std::string& Root() const {
    return FRoot->Path();
  }

  static TFirebirdEnvironment*& Instance() {
    static TFirebirdEnvironment* instance = nullptr;
    return instance;
  }

 private:
  std::unique_ptr<TTempFolder> FRoot;
  int FCount = 0;
};

inline TFirebirdEnvironment& Firebird() {
  TFirebirdEnvironment* environment = TFirebirdEnvironment::Instance();
  if (!environment) throw std::runtime_error("the Firebird test environment is not set up");
  return *environment;
}

// What isql-fb answers to the script on the database, as user SYSDBA
// (embedded: the name is trusted).
inline std::string Isql(const std::string& database, const std::string& script,
                        const std::string& user = "SYSDBA") {
  return RunProcess({"isql-fb", "-q", "-user", user, "-ch", "UTF8", database},
                    {.Input = script, .TimeoutMs = 60000, .MergeErrors = true})
      .Output;
}

// What isql-fb prints for a one-value query, trimmed.
inline std::string IsqlValueOf(const std::string& database, const std::string& sql,
                               const std::string& user = "SYSDBA") {
  const std::string out = Isql(database, "SET HEADING OFF;\n" + sql + ";\n", user);
  const size_t first = out.find_first_not_of(" \r\n\t");
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(" \r\n\t") - first + 1);
}

// A connection as SYSDBA to the database, attached, with its transaction
// started; both end with the object.
class TTestConnection {
 public:
  explicit TTestConnection(const std::string& name) {
    Db.SetDatabaseName(name);
    Db.SetUserName("SYSDBA");
    Transaction.SetDataBase(&Db);
    Db.SetConnected(true);
    Transaction.StartTransaction();
  }
  TUIBDataBase Db;
  TUIBTransaction Transaction;
};

// A database created for the test binary, with a small schema of its own.
inline std::string CreateTestDatabase(const std::string& stem, const std::string& schema) {
  const std::string name = Firebird().NewDatabaseName(stem);
  TUIBDataBase db;
  db.SetDatabaseName(name);
  db.SetUserName("SYSDBA");
  db.CreateDatabase(4096);
  TUIBTransaction transaction;
  transaction.SetDataBase(&db);
  size_t start = 0;
  while (start < schema.size()) {
    size_t end = schema.find(";\n", start);
    if (end == std::string::npos) end = schema.size();
    const std::string statement = schema.substr(start, end - start);
    start = end + 2;
    if (statement.find_first_not_of(" \n") == std::string::npos) continue;
    transaction.StartTransaction();
    db.ExecuteImmediate(transaction, statement);
    transaction.Commit();
  }
  db.SetConnected(false);
  return name;
}

// Adds rows (ID, T) of width characters each, without runs that the
// engine would compress, to the table R (ID
// INTEGER, T VARCHAR), starting at ID 0.
inline void FillTestRows(const std::string& database, int rows, int width = 1000) {
  Isql(database, "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
                     std::to_string(rows) + ") DO BEGIN INSERT INTO R VALUES (:I, RPAD(:I, " +
                     std::to_string(width) +
                     ", UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END END^\n"
                     "SET TERM ;^\nCOMMIT;\n");
}

// COUNT(*) of the table as isql-fb reads it, trimmed.
inline std::string CountRows(const std::string& database, const std::string& table) {
  std::string text = Isql(database, "SET HEADING OFF;\nSELECT COUNT(*) FROM " + table + ";\n");
  text.erase(0, text.find_first_not_of(" \r\n\t"));
  text.erase(text.find_last_not_of(" \r\n\t") + 1);
  return text;
}

}  // namespace kx::test
