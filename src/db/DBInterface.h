// IDBInterface: the process's one object for reaching the server store, and
// its registry. Pooled connections by kind, the connection test, the pool's
// state and its shutdown.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors/Exceptions.h"
#include "db/DBTransactionIntf.h"
#include "platform/Component.h"
#include "platform/Interface.h"

namespace kx {

class TkxSQLQuery;
class TPooledItem;
class TUIBDataBase;
class IrbMake;

class EDatamanagerShutdown : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};

// The query class data managers create: an owned query of the engine's binding.
struct TSQLQueryClass {
  std::string Name;
  std::function<TkxSQLQuery*(TComponent& owner)> CreateOwned;
  std::function<TComponentPtr<TkxSQLQuery>()> Create;
};

// A word search over the word index "TIDX" of a table T, run in a
// transaction of its own on the connection it is bound to. The search text
// and the names are never part of a statement's text: words are bound values
// and table names must be schema identifiers.
class IrbSearch : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{7CC397DC-5111-4AD8-AADC-8311B340E8B9}");
  // Binds the search to an attached connection (a pooled one's database).
  virtual void SetDatabase(TUIBDataBase& database) = 0;
  virtual bool TableExists(const std::string& table) = 0;
  // Appends the GUID_KEY of each of at most maximum records of table whose
  // indexed text holds every word of text (a word or a word beginning with
  // it), in ascending key order, leaving out rows with a DELETE_DATE. Raises
  // "Index doesn't exist for table %s yet" when the table or its word table
  // is missing.
  virtual void GetPKs(const std::string& text, const std::string& table, int32_t maximum,
                      std::vector<int64_t>& keys) = 0;
};
using IrbSearchPtr = std::shared_ptr<IrbSearch>;

// The word search of the LOINC codes (table "USRLOINC").
class IrbSearchLOINC : public virtual IrbSearch {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A72E48C4-B661-4015-8E1D-0AA2DF2F6D73}");
  virtual void SearchLOINC(const std::string& text, int32_t maximum,
                           std::vector<int64_t>& keys) = 0;
};
using IrbSearchLOINCPtr = std::shared_ptr<IrbSearchLOINC>;

class IDBInterface : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{9AB84843-151F-4888-AF3B-1A62CF38364F}");

  // Closes the pool; the next request creates a new one.
  virtual void CloseDatabase() = 0;
  virtual std::string GetEngineName() = 0;
  // Closes the pool for good: every later request raises EDatamanagerShutdown
  // "Data manager shutting down".
  virtual void ShutdownDatabase() = 0;
  virtual bool IsAvailable() = 0;
  virtual std::string GetPoolStateReport() = 0;
  virtual TSQLQueryClass QueryClass() = 0;
  // True when the configured database opens in this process's engine.
  virtual bool IsEmbedded() = 0;
  // A pooled item of the kind ("READ", "WRITE", "ROUTING", "AUDIT"; any other
  // name is Write) and its connection.
  virtual TPooledItem* LockConnection(const std::string& kind,
                                      IHL7DBTransactionPtr& connection) = 0;
  virtual void ResetConnections() = 0;
  virtual void RefreshConnections() = 0;
  // DATABASE/DBWAIT again, as the Read wait of the pool.
  virtual void ApplyPoolWait() = 0;
  // Accepted and ignored: new quotas take effect with the next pool.
  virtual void SetPoolSize(int32_t value) = 0;
  virtual void SetPoolTimeout(int32_t value) = 0;
  virtual void Registered(bool value) = 0;
  // Opens a separate connection: message "Connection Attempt...\n\rSuccessful"
  // or "...Failed - <error>"; version Max(VERSION) of HL7VERSION, -1 when it
  // cannot be read, 0 for an empty table.
  virtual bool TestDBConnection(const std::string& user, const std::string& path,
                                const std::string& password, std::string& message,
                                int32_t& version) = 0;
  virtual void UnlockConnection(TPooledItem* item, const std::string& kind) = 0;
  virtual bool TestStoredDBConnection(int32_t& version) = 0;
  // The newest database version the compiled-in schema scripts provide.
  virtual int32_t LatestDatabaseVersion() = 0;
  // The start-up check: TestStoredDBConnection; when it answers a version
  // above 0 and DATABASE/DISABLE_DB_AUTOUPGRADE is false, the database is
  // upgraded to LatestDatabaseVersion and version is the version reached. A
  // failed upgrade sets DISABLE_DB_AUTOUPGRADE, so that the next start does
  // not try again, and raises again.
  virtual bool StartupDatabase(int32_t& version) = 0;
  // Repairs of the stored database (db/DBMaintenanceHelper.h).
  virtual void EnsureTransportAckIndexIsPresent() = 0;
  virtual void EnsureOrderArchiveSecurityField() = 0;
  virtual void EnsureCopiesToAckDeliveredIndexIsPresent() = 0;
  virtual void EnsureBlobSubTypesAreCorrect() = 0;
  // Prepares the stored database for a conversion to UTF8 unless it is UTF8.
  virtual void PrepareUTF8Conversion() = 0;
  // Grants what the two accounts miss on the stored database.
  virtual void CheckDBUserAccounts() = 0;
  // A new word-index builder with a connection of its own (db/WordIndex.h).
  virtual std::shared_ptr<IrbMake> CreateWordIndexMaker() = 0;
  // A new LOINC word search, to be bound to a connection before it searches.
  virtual IrbSearchLOINCPtr CreateLOINCSearch() = 0;
};
using IDBInterfacePtr = std::shared_ptr<IDBInterface>;

// Raises (assertion) "DBInterface is already Assigned - is <engine> and trying
// to register <engine>" when one is registered; otherwise keeps it and calls
// its Registered(true).
void RegisterDBInterface(const IDBInterfacePtr& intf);
// Raises "No DB Interface registered" when there is none.
IDBInterfacePtr GetDBInterface();
bool IsDBInterfaceRegistered();
// Clears the registration (the shutdown step "UDBInterface").
void UnregisterDBInterface();

}  // namespace kx
