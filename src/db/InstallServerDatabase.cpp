#include "db/InstallServerDatabase.h"

#include "db/CreateDatabase.h"
#include "db/DBInterface.h"
#include "db/DBMaintenanceHelper.h"
#include "db/DbSettings.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "framework/PromptIntf.h"
#include "framework/Settings.h"
#include "framework/StoreIntf.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

void WriteDatabasePath(const std::string& database) {
  const IFrameworkPtr framework = GetFramework();
  const IkxStoragePtr storage = framework->Storage();
  TStoreWriteLock guard(*framework->Store());
  WriteSetting(*storage, settings::DatabasePathSetting, database);
  storage->UpdateFile();
}

}  // namespace

TfrmInstallServerDB::TfrmInstallServerDB() {
  const TDBServer server = ParseDatabaseConnectionString(settings::DatabasePath());
  DBHost = server.ServerName;
  Path = ExcludeTrailingPathDelimiter(ExtractFilePath(server.DatabaseFileName));
  DBName = ExtractFileName(server.DatabaseFileName);
}

bool TfrmInstallServerDB::CreateDB() {
  const std::string path = IncludeTrailingPathDelimiter(Path) + DBName;
  const std::string database = Trim(DBHost).empty() ? path : DBHost + ":" + path;
  WriteDatabasePath(database);
  try {
    TdmCreateDatabase module;
    module.OnVersionDone = [this](int32_t version, TdmCreateDatabase&) {
      AfterScriptLabel = "Database version: " + std::to_string(version);
    };
    module.OnProgress = [this](int32_t percent) { Progress = percent; };
    // The host as read back from the stored path.
    const std::string host = ParseDatabaseConnectionString(settings::DatabasePath()).ServerName;
    module.CreateDatabase(path, module.GetCurrentVersion(), "UTF8", false, host);
    return true;
  } catch (const std::exception& e) {
    if (const IkxLogPtr log = GetFramework()->Log())
      log->SendException(&e, "TfrmInstallServerDB.CreateDB", true);
    GetPrompt()->ShowMessage(std::string("An error occurred creating database.\r\n\r\n ") +
                             e.what());
    StartEnabled = true;
    return false;
  }
}

bool InstallServerDatabase(const std::string& database) {
  if (!database.empty()) WriteDatabasePath(database);
  std::string message;
  int32_t version = 0;
  if (GetDBInterface()->TestDBConnection(settings::DatabaseUserName(), settings::DatabasePath(),
                                         settings::DatabasePassword(), message, version))
    throw Exception("Database is already set up. Aborting installation. (" + message + ")");
  TfrmInstallServerDB form;
  return form.CreateDB();
}

}  // namespace kx
