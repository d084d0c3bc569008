// TUIBDataIntf: the Firebird access object registered as the IDBInterface. It
// owns the connection pool, created on the first request from the DATABASE
// settings (quotas DBPOOLSIZE, WRITE raised to SERVER/MaxSaveWorkLists,
// ROUTING_POOLSIZE; DBWAIT for Read waits) and closed by CloseDatabase or,
// for good, by ShutdownDatabase.
//
// Thread safety: any thread may call it; creating and closing the pool are
// serialised by the object's lock.
#pragma once

#include <mutex>

#include "core/object/InterfacedObject.h"
#include "db/DBInterface.h"
#include "db/DatabasePool.h"
#include "db/UIBConnection.h"

namespace kx {

class TUIBDataIntf : public TkxInterfacedObject, public virtual IDBInterface {
 public:
  TUIBDataIntf() = default;
  // A pool of connections made from these settings instead of the stored ones.
  explicit TUIBDataIntf(TConnectionSettings settings);

  void CloseDatabase() override { Close(false); }
  std::string GetEngineName() override { return "UIB"; }
  void ShutdownDatabase() override { Close(true); }
  bool IsAvailable() override { return true; }
  std::string GetPoolStateReport() override { return Pool()->GetStateReport(); }
  TSQLQueryClass QueryClass() override;
  bool IsEmbedded() override;
  TPooledItem* LockConnection(const std::string& kind, IHL7DBTransactionPtr& connection) override;
  void ResetConnections() override { Pool()->InvalidateConnections(); }
  void RefreshConnections() override { Pool()->InvalidateConnections(); }
  void ApplyPoolWait() override;
  void SetPoolSize(int32_t) override {}
  void SetPoolTimeout(int32_t) override {}
  void Registered(bool) override {}
  bool TestDBConnection(const std::string& user, const std::string& path,
                        const std::string& password, std::string& message,
                        int32_t& version) override;
  void UnlockConnection(TPooledItem* item, const std::string& kind) override;
  bool TestStoredDBConnection(int32_t& version) override;
  int32_t LatestDatabaseVersion() override;
  bool StartupDatabase(int32_t& version) override;
  void EnsureTransportAckIndexIsPresent() override;
  void EnsureOrderArchiveSecurityField() override;
  void EnsureCopiesToAckDeliveredIndexIsPresent() override;
  void EnsureBlobSubTypesAreCorrect() override;
  void PrepareUTF8Conversion() override;
  void CheckDBUserAccounts() override;
  std::shared_ptr<IrbMake> CreateWordIndexMaker() override;
  IrbSearchLOINCPtr CreateLOINCSearch() override;

  // The pool's quotas from the settings.
  static TDatabasePoolQuotas StoredQuotas();
  // The pool, created on first use; raises EDatamanagerShutdown after ShutdownDatabase.
  IDatabasePoolPtr Pool();

 private:
  void Close(bool shuttingDown);
  TConnectionSettings Settings() const;

  std::mutex FLock;
  IDatabasePoolPtr FPool;
  bool FShuttingDown = false;
  bool FHasSettings = false;
  TConnectionSettings FSettings;
};

// Registers the start-up step "UUIBDataIntf" (priority 50) that registers a
// TUIBDataIntf, and the shutdown step "UDBInterface" (priority 50) that
// shuts its pool down and clears the registration.
void RegisterUIBDataIntf();

}  // namespace kx
