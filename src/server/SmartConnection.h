// Database work outside the message pipeline:
// - TSmartConnection: a ready processing context on a pooled Read connection
//   (own mode: a parameter object with the connection's data managers, a user
//   and rights), or, made for a running message's context, a nested
//   transaction (savepoint "TSmartConnection") on that message's connection;
// - TAutoTransaction: locks a Read connection on demand, starts, commits or
//   rolls back its transaction and always gives the connection back.
//
// Both belong to the thread that made them.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "db/DBInterface.h"
#include "db/DBTransactionIntf.h"

namespace kx {

class THL7ParamObj;
class THL7Security;
class TSigServer;
class TkxServerError;

class ISmartConnection : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{72F38AD8-1E10-4359-8847-4FE03716D947}");
  virtual THL7ParamObj* ParamObj() = 0;
};

// True when a database interface is registered.
bool SmartConnectionAvailable();

class TSmartConnection : public TkxInterfacedObject,
                         public virtual IHL7DBTransaction,
                         public virtual ISmartConnection {
 public:
  // Every constructor first asks the server monitor; while the database
  // cannot be used it raises EHL7FailedMethod "Database being updated".
  static std::shared_ptr<TSmartConnection> Create();  // "ROOT", all rights
  static std::shared_ptr<TSmartConnection> CreateWithoutRights();
  // The permission set (bit positions) turned into its mask.
  static std::shared_ptr<TSmartConnection> CreateForUser(const std::string& userName,
                                                         std::initializer_list<int> permissions);
  static std::shared_ptr<TSmartConnection> CreateAs(int32_t rights, const std::string& userName);
  // Context mode for a parameter object; own mode (as Create) for nullptr.
  static std::shared_ptr<TSmartConnection> CreateForContext(TObject* paramObj);

  TSmartConnection();
  ~TSmartConnection() override;

  void StartTransaction(bool wait, int32_t lockTimeout) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() override;
  bool GetActive() override { return true; }
  void SetActive(bool) override {}
  void AddDataManagers(TObject* paramObj) override;
  IInterfacePtr GetDataManager(const std::string& name) override;
  // The data manager as the interface T; nullptr when it does not offer it.
  template <class T>
  std::shared_ptr<T> GetDataManagerAs(const std::string& name) {
    return Supports<T>(GetDataManager(name));
  }
  TUIBDataBase* Database() override;
  void ApplyUpdateScript(const std::string& script) override;

  THL7ParamObj* ParamObj() override { return FParamObj; }
  bool OwnsConnection() const { return FOwnsConnection; }

 private:
  void Connect(int32_t rights, const std::string& userName);
  void UseContext(THL7ParamObj* context);
  IHL7DBTransactionPtr Target() const;
  IHL7NestedTransactionPtr Nested() const;

  IHL7DBTransactionPtr FConnection;
  TPooledItem* FItem = nullptr;
  bool FOwnsConnection = false;
  std::unique_ptr<THL7ParamObj> FOwnParamObj;
  THL7ParamObj* FParamObj = nullptr;
  std::shared_ptr<THL7Security> FSecurity;
  std::unique_ptr<TSigServer> FSignalServer;
  std::unique_ptr<TkxServerError> FErrorHandler;
};

// Receives the failure of the rollback made when a guard is destroyed.
using TErrorReporter = std::function<void(const std::string& text, const std::exception& e)>;

class TAutoTransaction : public TObject {
 public:
  TAutoTransaction(IDBInterfacePtr dbInterface, TErrorReporter errorReporter);
  // Unlocks a held connection. A transaction still open is rolled back first,
  // the item is marked for replacement and the programming error is reported
  // (a destructor cannot raise: call Close to have it raised).
  ~TAutoTransaction() override;

  void StartForRead();
  void StartForWrite();
  void Commit();
  void Rollback();
  const IDBInterfacePtr& DBInterface() const { return FDBInterface; }
  // The held connection, locking one first when none is held.
  IHL7DBTransactionPtr Connection();
  // Gives the connection back. A transaction still open is rolled back and
  // raises "TAutoTransaction.Destroy - Transaction still active, should have
  // been commited/rolledback" after the connection went back.
  void Close();

 private:
  void Start(const char* alreadyText);
  void LockConnection();
  void UnlockConnection();
  // Rolls an open transaction back; answers whether one was open.
  bool AbandonTransaction();

  IDBInterfacePtr FDBInterface;
  TErrorReporter FErrorReporter;
  TPooledItem* FItem = nullptr;
  IHL7DBTransactionPtr FConnection;
};

}  // namespace kx
