// The transaction and data-manager interface of one pooled Firebird connection
// (IHL7DBTransaction), its nested transactions as savepoints, and the pooled
// item that carries the connection.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/data/PoolManager.h"
#include "platform/Interface.h"

namespace kx {

class TUIBDataBase;

class IHL7DBTransaction : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{450C47E0-6BD0-11D5-88D9-0010A497C634}");

  // wait false: a lock conflict fails at once; lockTimeout in seconds (0: none).
  virtual void StartTransaction(bool wait, int32_t lockTimeout) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() = 0;
  virtual bool GetActive() = 0;
  // Opens or closes the connection.
  virtual void SetActive(bool value) = 0;
  // Lends the connection's data managers to a processing context.
  virtual void AddDataManagers(TObject* paramObj) = 0;
  // The data manager registered under the name; raises EDatamanagerNotFound
  // "Unknown Datamanager "<name>"" for a name the connection does not hold.
  virtual IInterfacePtr GetDataManager(const std::string& name) = 0;
  // The connection component.
  virtual TUIBDataBase* Database() = 0;
  // Runs a script of statements (";" separated, "SET TERM" understood) in one
  // transaction of its own.
  virtual void ApplyUpdateScript(const std::string& script) = 0;
};
using IHL7DBTransactionPtr = std::shared_ptr<IHL7DBTransaction>;

// Savepoints inside the connection's transaction.
class IHL7NestedTransaction : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3F1ACF2F-D536-4106-AE40-38DAE7E22D2A}");
  // "SAVEPOINT <name>"; names are SQL identifiers (letters, digits, "_", "$").
  virtual void StartNestedTransaction(const std::string& name) = 0;
  virtual void RollbackNestedTransaction(const std::string& name) = 0;
  // Declares the savepoint again, so that the work since it stays.
  virtual void CommitNestedTransaction(const std::string& name) = 0;
};
using IHL7NestedTransactionPtr = std::shared_ptr<IHL7NestedTransaction>;

// The whole connection: its transaction, savepoints, keys, managers, backup
// and account switch.
class IHL7DBConnection : public virtual IHL7DBTransaction, public virtual IHL7NestedTransaction {
 public:
  static constexpr TGUID IID = TGUID::Parse("{63C5E0A6-8485-4BE6-B354-F4B6F8F86791}");
  // The next ordinary row key of the connection's block.
  virtual int32_t NewDBObjectID() = 0;
  // GetDataManager, and whether that manager answers the interface (then in
  // manager).
  virtual bool GetDataManagerAs(const std::string& name, const TGUID& iid,
                                IInterfacePtr& manager) = 0;
  // The first manager, in creation order, that answers the interface.
  virtual bool FindDataManager(const TGUID& iid, IInterfacePtr& manager) = 0;
  // An engine backup of the connection's database; an empty file name makes
  // one beside the database.
  virtual void BackupDatabase(const std::string& backupFile, bool verbose) = 0;
  virtual void StartTransactionEx(bool wait, int32_t lockTimeout) = 0;
  // Reconnects (when connected) as the database administrator account.
  virtual void UseDBAAccount() = 0;
};
using IHL7DBConnectionPtr = std::shared_ptr<IHL7DBConnection>;

}  // namespace kx
