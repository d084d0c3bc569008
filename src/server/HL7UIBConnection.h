// The connection data module of one pooled Firebird connection: its database,
// its one transaction with savepoints, the keys of new rows and one data
// manager of every registry row whose gate the database's version passes.
// The server library registers it as the pool's connection module
// (RegisterDataManagerConnection); database maintenance makes one directly.
//
// Thread safety: a module, its transaction and its managers are used by one
// thread at a time (the one holding the pooled item). Only the database's
// generators are shared between connections.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "db/DataManagerRegistry.h"
#include "db/FBClient.h"
#include "db/UIBConnection.h"

namespace kx {

class TdmHL7UIBConnection : public TkxInterfacedObject, public virtual IHL7DBConnection {
 public:
  // Connects, reads the schema version ("DB Invalid" when HL7VERSION has no
  // row), makes the managers of the rows in their order and binds them.
  TdmHL7UIBConnection(const TConnectionSettings& settings, std::vector<TDataManagerClass> rows);
  ~TdmHL7UIBConnection() override;

  // --- IHL7DBTransaction
  // A transaction already active is a programming error: it is rolled back
  // (its work must not be committed behind its owner's back) and the call
  // raises. lockTimeout (seconds, with wait) above 65534 is refused.
  void StartTransaction(bool wait, int32_t lockTimeout) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() override { return FTransaction.InTransaction(); }
  bool GetActive() override { return FDatabase.Connected(); }
  void SetActive(bool value) override;
  // Hands every manager to the THL7ParamObj; nullptr takes them back.
  void AddDataManagers(TObject* paramObj) override;
  // The manager of the data-type name in any letter case; raises
  // EDatamanagerNotFound "Unknown Datamanager "<name>"".
  IInterfacePtr GetDataManager(const std::string& name) override;
  TUIBDataBase* Database() override { return &FDatabase; }
  void ApplyUpdateScript(const std::string& script) override;

  // --- IHL7NestedTransaction: outside a transaction nothing runs (logged).
  void StartNestedTransaction(const std::string& name) override;
  void RollbackNestedTransaction(const std::string& name) override;
  void CommitNestedTransaction(const std::string& name) override;

  // --- IHL7DBConnection
  // Keys c - 100 to c - 1 of each DBOBJECT_ID_100 value c, ascending.
  int32_t NewDBObjectID() override;
  bool GetDataManagerAs(const std::string& name, const TGUID& iid, IInterfacePtr& manager) override;
  bool FindDataManager(const TGUID& iid, IInterfacePtr& manager) override;
  // A database name without a host is this process's embedded database.
  void BackupDatabase(const std::string& backupFile, bool verbose) override;
  void StartTransactionEx(bool wait, int32_t lockTimeout) override {
    StartTransaction(wait, lockTimeout);
  }
  // The administrator account with the installation's generated password
  // (DATABASE/DBA_PASSWORD, sealed at rest); no account is built in.
  void UseDBAAccount() override;

  // The same block scheme over OBXOBJECT_ID_100.
  int32_t NewOBXObjectID();
  // One call each: RESERVED_ID counts down, MESSAGE_FILE_NAME up.
  int32_t NewReservedID();
  int32_t NewMessageFileNumber();

  int32_t DBVersion() const { return FVersion; }
  // The data-type names of the managers, in creation order.
  std::vector<std::string> DataManagerNames() const;
  // The database version a manager was told.
  int32_t DataManagerVersion(const std::string& name) const;

 private:
  struct TManager {
    std::string Datatype;
    TGUID QueryIID;
    int32_t Version = 0;
    IInterfacePtr Object;
  };
  // A cache of keys from one block generator.
  struct TKeyBlock {
    int32_t Next = -1;
    int32_t End = -1;
  };

  void ReadVersion();
  void MakeManagers(const std::vector<TDataManagerClass>& rows);
  void AfterConnect();
  void BindManagers(TUIBDataBase* database);
  const TManager* FindManager(const std::string& name) const;
  static bool Answers(const TManager& manager, const TGUID& iid);
  int32_t NextFromBlock(TKeyBlock& block, std::unique_ptr<TUIBQuery>& query, const char* procedure,
                        const char* emptyText);
  // The one value of a generator procedure, in the connection's transaction
  // (a short one of its own when none is active).
  int32_t SelectGenerator(std::unique_ptr<TUIBQuery>& query, const char* procedure,
                          const char* emptyText);
  void DropStatements();
  bool RequireTransactionFor(const char* operation);

  TUIBDataBase FDatabase;
  TUIBTransaction FTransaction;
  std::string FPassword;
  int32_t FVersion = 0;
  std::vector<TManager> FManagers;
  TKeyBlock FObjectKeys;
  TKeyBlock FOBXKeys;
  std::unique_ptr<TUIBQuery> FObjectIDQuery;
  std::unique_ptr<TUIBQuery> FOBXObjectIDQuery;
  std::unique_ptr<TUIBQuery> FReservedIDQuery;
  std::unique_ptr<TUIBQuery> FMessageNameQuery;
};

// Makes the pool's connections with their data managers.
void RegisterDataManagerConnection();

}  // namespace kx
