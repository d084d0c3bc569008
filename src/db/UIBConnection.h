// One pooled Firebird connection: the connection component, its one
// transaction and the connection's IHL7DBTransaction. The connection opens
// with the DATABASE settings when the item is made (db/DbSettings.def).
//
// Thread safety: an item is used by the one thread that locked it.
#pragma once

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

class TdmHL7UIBConnection;

class TUIBConnection : public TPooledItem {
 public:
  TUIBConnection(int32_t index, const TConnectionSettings& settings);
  ~TUIBConnection() override;

  IHL7DBTransactionPtr Connection() const;
  TUIBDataBase& Database();
  std::string Describe() const;

 private:
  std::shared_ptr<TdmHL7UIBConnection> FModule;
};

// The item class of the pool: connections made from the settings.
TPooledItemClass UIBConnectionClass(const TConnectionSettings& settings);

}  // namespace kx
