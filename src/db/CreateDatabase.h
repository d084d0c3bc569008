// Creation of a server database from the compiled-in schema scripts, and the
// upgrade of an existing one version by version (db/SchemaScripts.h).
//
// Creation goes through the engine's API with a parameter block (page size,
// default character set): the path never becomes statement text. Every script
// statement is written to the debug log with its password literals redacted.
// A database without the version record is not a server database: the
// upgrade refuses it and leaves it untouched.
//
// Thread safety: one module serves one creation or upgrade on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "db/DBMaintenanceHelper.h"
#include "db/FBClient.h"
#include "db/SchemaScripts.h"
#include "platform/Exception.h"

namespace kx {

class TSQLScriptRunner;

class EkxCreateDatabase : public Exception {
  using Exception::Exception;
};

class TdmCreateDatabase {
 public:
  TdmCreateDatabase();
  ~TdmCreateDatabase();
  TdmCreateDatabase(const TdmCreateDatabase&) = delete;
  TdmCreateDatabase& operator=(const TdmCreateDatabase&) = delete;

  // Progress of a run, 0 to 100; 100 comes last.
  std::function<void(int32_t percent)> OnProgress;
  // A version of the list has run (the connection is still open).
  std::function<void(int32_t dbVersion, TdmCreateDatabase& module)> OnVersionDone;

  // The page size of new databases.
  int32_t PageSize = 16384;

  // Creates the database file at path (relative paths starting with ".." are
  // taken from the program's folder) and runs the versions up to target.
  bool CreateDatabase(const std::string& path, int32_t target, const std::string& characterSet,
                      bool replaceExisting, const std::string& host);

  // Brings the database named ("host:path" or a path alone) up to target (-1:
  // the version this build expects). current receives the version found and,
  // after a run, the version reached. True when nothing had to be done or the
  // target was reached.
  bool UpgradeDatabase(const std::string& name, int32_t& current, int32_t target);

  int32_t GetCurrentVersion() const { return FVersions.GetCurrentVersion(); }
  const TVersionManager& Versions() const { return FVersions; }

  // The versions of the list whose database version lies in [low, high], on
  // the connected database.
  void RunVersions(int32_t low, int32_t high);
  void RunScript(const std::string& fileName, int32_t dbVersion, int32_t scriptNo);
  // The highest recorded version; 9 when there is no version record.
  int32_t ReadDatabaseVersion();
  bool HasVersionRecord();

  void ConnectToDatabase(const TDBServer& server);
  void CloseDatabase();

  // Versions 37 to 39 expect every primary key named PK_<table>: a primary
  // key the engine named is dropped and added again under that name, the
  // foreign keys that reference it dropped first and added again after,
  // with their actions. Each statement commits on its own.
  void FixWrongPrimaryKeyNames();

  TUIBDataBase& Database() { return FDatabase; }
  TUIBTransaction& Transaction() { return FTransaction; }

  // The statement that failed last and the engine's message ("" when none).
  const std::string& FailedStatement() const { return FFailedStatement; }
  const std::string& FailedMessage() const { return FFailedMessage; }

 private:
  void Progress(int32_t percent);
  void EnsureVersionAuditColumns();
  int64_t QueryInteger(const std::string& sql);

  TVersionManager FVersions;
  TUIBDataBase FDatabase;
  TUIBTransaction FTransaction;
  bool FSuccess = true;
  std::string FFailedStatement;
  std::string FFailedMessage;
  // One runner per run, so that SET AUTODDL carries from script to script.
  std::unique_ptr<TSQLScriptRunner> FRunner;
};

}  // namespace kx
