#include "db/UIBDataIntf.h"

#include <algorithm>

#include "core/errors/ExceptionFactory.h"
#include "db/CreateDatabase.h"
#include "db/DBMaintenanceHelper.h"
#include "db/DbLog.h"
#include "db/DbSettings.h"
#include "db/UIBSQLQuery.h"
#include "db/WordIndex.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "framework/StoreIntf.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
IDBInterfacePtr& Registered() {
  static IDBInterfacePtr registered;
  return registered;
}

}  // namespace

void RegisterDBInterface(const IDBInterfacePtr& intf) {
  {
    std::lock_guard guard(RegistryLock());
    if (Registered())
      throw EAssertionFailed("DBInterface is already Assigned - is " +
                             Registered()->GetEngineName() + " and trying to register " +
                             intf->GetEngineName());
    Registered() = intf;
  }
  intf->Registered(true);
}

IDBInterfacePtr GetDBInterface() {
  std::lock_guard guard(RegistryLock());
  if (!Registered()) throw Exception("No DB Interface registered");
  return Registered();
}

bool IsDBInterfaceRegistered() {
  std::lock_guard guard(RegistryLock());
  return Registered() != nullptr;
}

void UnregisterDBInterface() {
  IDBInterfacePtr released;
  std::lock_guard guard(RegistryLock());
  released.swap(Registered());
}

TUIBDataIntf::TUIBDataIntf(TConnectionSettings settings)
    : FHasSettings(true), FSettings(std::move(settings)) {}

TConnectionSettings TUIBDataIntf::Settings() const {
  return FHasSettings ? FSettings : StoredConnectionSettings();
}

TDatabasePoolQuotas TUIBDataIntf::StoredQuotas() {
  TDatabasePoolQuotas quotas;
  quotas.Read = settings::DatabasePoolSize();
  quotas.WaitSeconds = PoolWaitSeconds(settings::DatabasePoolWait());
  quotas.Routing = settings::DatabaseRoutingPoolSize();
  quotas.Write = std::max(settings::DatabaseWritePoolSize(), settings::MaxSaveWorkLists());
  quotas.Read = std::max(quotas.Read, 1);
  quotas.Write = std::max(quotas.Write, 1);
  quotas.Routing = std::max(quotas.Routing, 1);
  return quotas;
}

IDatabasePoolPtr TUIBDataIntf::Pool() {
  std::lock_guard guard(FLock);
  if (FShuttingDown)
    ExceptionFactory().RaiseError<EDatamanagerShutdown>(this, "Data manager shutting down");
  if (!FPool)
    FPool = TkxInterfacedObject::Create<TOVDatabasePool>(UIBConnectionClass(Settings()),
                                                         StoredQuotas());
  return FPool;
}

void TUIBDataIntf::Close(bool shuttingDown) {
  IDatabasePoolPtr closed;
  {
    std::lock_guard guard(FLock);
    if (shuttingDown) FShuttingDown = true;
    if (!FPool) return;
    // A connection still in use raises here, and the pool stays referenced
    // with no new connections, so that a later close tries again.
    FPool->CloseAll();
    closed.swap(FPool);
  }
}

TSQLQueryClass TUIBDataIntf::QueryClass() {
  return {"TkxUIBSQLQuery",
          [](TComponent& owner) -> TkxSQLQuery* { return owner.CreateComponent<TkxUIBSQLQuery>(); },
          []() -> TComponentPtr<TkxSQLQuery> { return TComponent::Create<TkxUIBSQLQuery>(); }};
}

bool TUIBDataIntf::IsEmbedded() {
  return SplitDatabaseName(Settings().DatabaseName).Host.empty();
}

TPooledItem* TUIBDataIntf::LockConnection(const std::string& kind,
                                          IHL7DBTransactionPtr& connection) {
  TPooledItem* item = Pool()->Lock(ConnectionKindFromName(kind));
  connection = static_cast<TUIBConnection*>(item)->Connection();
  return item;
}

void TUIBDataIntf::UnlockConnection(TPooledItem* item, const std::string& kind) {
  IDatabasePoolPtr pool;
  {
    std::lock_guard guard(FLock);
    pool = FPool;
  }
  if (pool) pool->Unlock(item, ConnectionKindFromName(kind));
}

void TUIBDataIntf::ApplyPoolWait() {
  Pool()->SetWaitSeconds(PoolWaitSeconds(settings::DatabasePoolWait()));
}

bool TUIBDataIntf::TestDBConnection(const std::string& user, const std::string& path,
                                    const std::string& password, std::string& message,
                                    int32_t& version) {
  version = -1;
  TUIBDataBase database;
  database.SetDatabaseName(path);
  database.SetUserName(user);
  database.SetPassWord(password);
  database.SetAllowRemote(Settings().AllowRemote);
  try {
    database.SetConnected(true);
  } catch (const std::exception& e) {
    message = std::string("Connection Attempt...\n\rFailed - ") + e.what();
    return false;
  }
  message = "Connection Attempt...\n\rSuccessful";
  try {
    TUIBTransaction transaction;
    transaction.SetDataBase(&database);
    auto query = TComponent::Create<TkxUIBSQLQuery>();
    query->SetDatabase(&database);
    query->SQL().Add("SELECT MAX(VERSION) FROM HL7VERSION");
    transaction.StartTransaction();
    try {
      query->ExecSQL("Startup Version");
      version = query->NotEof() ? query->GetField(0).AsInteger() : -1;
      query->Close();
      transaction.Commit();
    } catch (const std::exception&) {
      version = -1;
      if (transaction.InTransaction()) transaction.Rollback();
    }
  } catch (const std::exception& e) {
    if (const IkxLogPtr log = DatabaseLog())
      log->SendException(&e, "TUIBDataIntf.TestDBConnection", true);
    version = -1;
  }
  return true;
}

bool TUIBDataIntf::TestStoredDBConnection(int32_t& version) {
  const TConnectionSettings settings = Settings();
  std::string message;
  return TestDBConnection(settings.UserName, settings.DatabaseName, settings.Password, message,
                          version);
}

int32_t TUIBDataIntf::LatestDatabaseVersion() {
  TVersionManager versions;
  LoadVersionList(versions);
  return versions.GetCurrentVersion();
}

bool TUIBDataIntf::StartupDatabase(int32_t& version) {
  const bool connected = TestStoredDBConnection(version);
  if (!connected || version <= 0 || settings::DisableDBAutoUpgrade()) return connected;
  TdmCreateDatabase module;
  module.OnVersionDone = [](int32_t dbVersion, TdmCreateDatabase&) {
    if (const IkxLogPtr log = DatabaseLog()) {
      log->LogValue(llDebug, "DoAfterRunScripts - DBVersion", dbVersion);
      log->Log(llSecurity, "Database startup did need to run scripts",
               Format("Current DB Version is %d", {dbVersion}));
    }
  };
  try {
    return module.UpgradeDatabase(Settings().DatabaseName, version, -1);
  } catch (...) {
    const IFrameworkPtr framework = GetFramework();
    const IkxStoragePtr storage = framework->Storage();
    {
      TStoreWriteLock guard(*framework->Store());
      WriteSetting(*storage, settings::DisableDBAutoUpgradeSetting, true);
      storage->UpdateFile();
    }
    throw;
  }
}

void TUIBDataIntf::EnsureTransportAckIndexIsPresent() {
  kx::EnsureTransportAckIndexIsPresent(Settings().DatabaseName);
}

void TUIBDataIntf::EnsureOrderArchiveSecurityField() {
  kx::EnsureOrderArchiveSecurityField(Settings().DatabaseName);
}

void TUIBDataIntf::EnsureCopiesToAckDeliveredIndexIsPresent() {
  kx::EnsureCopiesToAckDeliveredIndexIsPresent(Settings().DatabaseName);
}

void TUIBDataIntf::EnsureBlobSubTypesAreCorrect() {
  kx::EnsureBlobSubTypesAreCorrect(Settings().DatabaseName);
}

void TUIBDataIntf::PrepareUTF8Conversion() {
  const std::string path = Settings().DatabaseName;
  if (IsNotUTF8Database(path)) PrepareDBForUTF8Conversion(path);
}

void TUIBDataIntf::CheckDBUserAccounts() {
  GrantMissingDBAccessRights(Settings().DatabaseName);
}

void RegisterUIBDataIntf() {
  GetFrameworkReg().RegisterProcedures(
      50, "UUIBDataIntf", [] { RegisterDBInterface(TkxInterfacedObject::Create<TUIBDataIntf>()); },
      nullptr);
  GetFrameworkReg().RegisterProcedures(50, "UDBInterface", nullptr, UnregisterDBInterface);
}

std::shared_ptr<IrbMake> TUIBDataIntf::CreateWordIndexMaker() {
  return kx::CreateWordIndexMaker();
}

IrbSearchLOINCPtr TUIBDataIntf::CreateLOINCSearch() {
  return CreateUIBSearchLOINC();
}

}  // namespace kx
