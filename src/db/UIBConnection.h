// One pooled Firebird connection: the pooled item and the connection module
// it holds. The module comes from the factory the server library registers
// (the module with its data managers); without one, the item holds a plain
// connection (its transaction and savepoints, no data managers). The
// connection opens with the DATABASE settings when the item is made
// (db/DbSettings.def).
//
// Thread safety: an item is used by the one thread that locked it; the
// factory is registered at start-up, before the pool makes items.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/data/PoolManager.h"
#include "db/DBTransactionIntf.h"
#include "db/FBClient.h"

namespace kx {

// Where and as whom a connection opens.
struct TConnectionSettings {
  std::string DatabaseName;
  std::string UserName;
  std::string Password;
  bool AllowRemote = false;
};

// The DATABASE settings of the running framework. A name with a host is
// refused unless DATABASE/REMOTE is on and DATABASE/password is set.
TConnectionSettings StoredConnectionSettings();

// Makes the connection module of a new pooled item, not yet connected.
using TConnectionModuleFactory =
    std::function<IHL7DBTransactionPtr(const TConnectionSettings& settings)>;
// Replaces the factory; an empty one brings back the plain connection.
void RegisterConnectionModuleFactory(TConnectionModuleFactory factory);

// A connection without data managers.
IHL7DBTransactionPtr CreatePlainConnection(const TConnectionSettings& settings);

// What both connection kinds share.
// The savepoint statement ("SAVEPOINT ", "ROLLBACK TO SAVEPOINT ") for the
// name; raises EHL7ParameterError unless the name is an SQL identifier.
std::string SavepointStatement(const std::string& verb, const std::string& name);
// Runs a schema update script in the transaction, which must be idle, and
// commits it; on any failure rolls back and raises again. A script holding
// "DROP DATABASE" in any letter case is refused with "DROP Yourself".
void RunUpdateScript(TUIBDataBase& database, TUIBTransaction& transaction,
                     const std::string& script);

class TUIBConnection : public TPooledItem {
 public:
  TUIBConnection(int32_t index, const TConnectionSettings& settings);
  ~TUIBConnection() override;

  IHL7DBTransactionPtr Connection() const;
  TUIBDataBase& Database();
  std::string Describe() const;

 private:
  IHL7DBTransactionPtr FModule;
};

// The item class of the pool: connections made from the settings.
TPooledItemClass UIBConnectionClass(const TConnectionSettings& settings);

}  // namespace kx
