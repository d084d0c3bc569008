#include "server/HL7UIBConnection.h"

#include "core/errors/Exceptions.h"
#include "db/DbAccounts.h"
#include "db/DbLog.h"
#include "db/FBServices.h"
#include "db/UIBSQLQuery.h"
#include "framework/LogIntf.h"
#include "hl7/HL7DateTime.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "server/HL7ParamObj.h"

namespace kx {

namespace {

// The keys one block procedure call hands out.
constexpr int32_t KeyBlockSize = 100;
// The engine takes lock time-outs up to this many seconds.
constexpr int32_t MaxLockTimeout = 65534;

void LogSQLBug(const std::string& text) {
  if (const IkxLogPtr log = DatabaseLog()) log->Log(llError, "SQL Bug", text);
}

// Starts the transaction when it is idle and ends what it started: commit
// on success, rollback when the scope is left by an exception.
class TShortTransaction {
 public:
  explicit TShortTransaction(TUIBTransaction& transaction)
      : FTransaction(transaction), FOwn(!transaction.InTransaction()) {
    if (FOwn) FTransaction.StartTransaction(false, 0);
  }
  ~TShortTransaction() {
    if (FOwn && FTransaction.InTransaction()) {
      try {
        FTransaction.Rollback();
      } catch (const std::exception&) {
        // The exception on its way out says more than this one.
      }
    }
  }
  void Done() {
    if (FOwn) FTransaction.Commit();
  }
  TShortTransaction(const TShortTransaction&) = delete;
  TShortTransaction& operator=(const TShortTransaction&) = delete;

 private:
  TUIBTransaction& FTransaction;
  bool FOwn;
};

}  // namespace

TdmHL7UIBConnection::TdmHL7UIBConnection(const TConnectionSettings& settings,
                                         std::vector<TDataManagerClass> rows)
    : FPassword(settings.Password) {
  FDatabase.SetDatabaseName(settings.DatabaseName);
  FDatabase.SetUserName(settings.UserName);
  FDatabase.SetPassWord(settings.Password);
  FDatabase.SetAllowRemote(settings.AllowRemote);
  FTransaction.SetDataBase(&FDatabase);
  FDatabase.SetConnected(true);
  ReadVersion();
  MakeManagers(rows);
  AfterConnect();
}

TdmHL7UIBConnection::~TdmHL7UIBConnection() {
  try {
    SetActive(false);
  } catch (const std::exception&) {
    // A connection that is gone has nothing left to close.
  }
}

void TdmHL7UIBConnection::ReadVersion() {
  TShortTransaction transaction(FTransaction);
  TUIBQuery query;
  query.SetDataBase(&FDatabase);
  query.SetTransaction(&FTransaction);
  query.Prepare("SELECT MAX(VERSION) FROM HL7VERSION");
  query.Open({});
  const bool empty = query.Eof() || query.IsNull(0);
  if (!empty) FVersion = static_cast<int32_t>(query.AsInt64(0));
  query.Close();
  query.Unprepare();
  if (empty) throw EDatabaseError("DB Invalid");
  transaction.Done();
}

void TdmHL7UIBConnection::MakeManagers(const std::vector<TDataManagerClass>& rows) {
  TDataManagerSite site;
  site.QueryClass = {
      "TkxUIBSQLQuery",
      [](TComponent& owner) -> TkxSQLQuery* { return owner.CreateComponent<TkxUIBSQLQuery>(); },
      []() -> TComponentPtr<TkxSQLQuery> { return TComponent::Create<TkxUIBSQLQuery>(); }};
  site.NeedDBObjectID = [this] { return NewDBObjectID(); };
  site.NeedReservedID = [this] { return NewReservedID(); };
  site.NeedOBXObjectID = [this] { return NewOBXObjectID(); };
  site.NeedORUFileNumber = [this] { return NewMessageFileNumber(); };
  site.NeedDataManager = [this](const std::string& name) -> IInterfacePtr {
    const TManager* found = FindManager(name);
    return found ? found->Object : nullptr;
  };
  for (const TDataManagerClass& row : rows) {
    const TDataManagerGate gate = row.EffectiveGate();
    if (!row.Create || !gate.Holds(FVersion)) continue;
    site.DBVersion = gate.VersionFor(FVersion);
    FManagers.push_back({UpperCase(row.Datatype), row.QueryIID, site.DBVersion, row.Create(site)});
  }
}

void TdmHL7UIBConnection::AfterConnect() {
  TShortTransaction transaction(FTransaction);
  std::string binding;
  try {
    for (const TManager& manager : FManagers) {
      binding = manager.Object ? ClassNameOfType(typeid(*manager.Object)) : manager.Datatype;
      if (const auto bound = Supports<IHL7DataManagerBinding>(manager.Object))
        bound->SetPooledConnectionItem(&FDatabase);
    }
    binding.clear();
    transaction.Done();
  } catch (const std::exception& e) {
    if (const IkxLogPtr log = DatabaseLog()) {
      log->Log(llError, "Error initializing datamanager: " + binding, "");
      log->SendException(&e, "TdmHL7UIBConnection.SQLConnection1AfterConnect", false);
    }
    throw;
  }
}

void TdmHL7UIBConnection::BindManagers(TUIBDataBase* database) {
  for (const TManager& manager : FManagers)
    if (const auto bound = Supports<IHL7DataManagerBinding>(manager.Object))
      bound->SetPooledConnectionItem(database);
}

void TdmHL7UIBConnection::DropStatements() {
  for (auto* query : {&FObjectIDQuery, &FOBXObjectIDQuery, &FReservedIDQuery, &FMessageNameQuery})
    query->reset();
}

void TdmHL7UIBConnection::SetActive(bool value) {
  if (value == FDatabase.Connected()) return;
  if (value) {
    FDatabase.SetConnected(true);
    AfterConnect();
    return;
  }
  // Statements belong to the attachment: they go before it does.
  BindManagers(nullptr);
  DropStatements();
  if (FTransaction.InTransaction()) FTransaction.Rollback();
  FDatabase.SetConnected(false);
}

void TdmHL7UIBConnection::StartTransaction(bool wait, int32_t lockTimeout) {
  if (FTransaction.InTransaction()) {
    FTransaction.Rollback();
    LogSQLBug("IB Transaction was intransaction");
    throw EDatabaseError(
        "IB Transaction was In-Transaction and has been rolled back\r\nThis is programming bug");
  }
  if (wait && (lockTimeout < 0 || lockTimeout > MaxLockTimeout))
    throw EAssertionFailed("Lock time-out out of range: " + std::to_string(lockTimeout));
  if (!FDatabase.Connected()) SetActive(true);
  try {
    FTransaction.StartTransaction(wait, wait ? lockTimeout : 0);
  } catch (const std::exception& e) {
    TranslateLostConnection(e, &FDatabase, true);
    throw;
  }
}

void TdmHL7UIBConnection::Commit() {
  FTransaction.Commit();
}

void TdmHL7UIBConnection::Rollback() {
  FTransaction.Rollback();
}

bool TdmHL7UIBConnection::RequireTransactionFor(const char* operation) {
  if (FTransaction.InTransaction()) return true;
  LogSQLBug(std::string(operation) + " - IB Transaction was not InTransaction");
  return false;
}

void TdmHL7UIBConnection::StartNestedTransaction(const std::string& name) {
  if (!RequireTransactionFor("StartNestedTransaction")) return;
  FDatabase.ExecuteImmediate(FTransaction, SavepointStatement("SAVEPOINT ", name));
}

void TdmHL7UIBConnection::RollbackNestedTransaction(const std::string& name) {
  if (!RequireTransactionFor("RollbackNestedTransaction")) return;
  FDatabase.ExecuteImmediate(FTransaction, SavepointStatement("ROLLBACK TO SAVEPOINT ", name));
}

void TdmHL7UIBConnection::CommitNestedTransaction(const std::string& name) {
  // Declaring the savepoint again replaces it: a later rollback to the name
  // no longer undoes what was done before.
  if (!RequireTransactionFor("StartNestedTransaction")) return;
  FDatabase.ExecuteImmediate(FTransaction, SavepointStatement("SAVEPOINT ", name));
}

void TdmHL7UIBConnection::AddDataManagers(TObject* paramObj) {
  auto* context = dynamic_cast<THL7ParamObj*>(paramObj);
  if (paramObj && !context) throw EAssertionFailed("AssignDataManagers needs a THL7ParamObj");
  for (const TManager& manager : FManagers) {
    if (const auto bound = Supports<IHL7DataManagerBinding>(manager.Object))
      bound->SetParamObject(context);
    if (context) context->AddDataManager(manager.Datatype, manager.Object);
  }
}

const TdmHL7UIBConnection::TManager* TdmHL7UIBConnection::FindManager(
    const std::string& name) const {
  for (const TManager& manager : FManagers)
    if (SameText(manager.Datatype, name)) return &manager;
  return nullptr;
}

IInterfacePtr TdmHL7UIBConnection::GetDataManager(const std::string& name) {
  if (const TManager* found = FindManager(name)) return found->Object;
  throw EDatamanagerNotFound("Unknown Datamanager \"" + name + "\"");
}

bool TdmHL7UIBConnection::Answers(const TManager& manager, const TGUID& iid) {
  if (!manager.Object) return false;
  if (iid == manager.QueryIID) return true;
  if (iid == IHL7DataManager::IID) return Supports<IHL7DataManager>(manager.Object) != nullptr;
  return manager.Object->QueryInterface(iid) != nullptr;
}

bool TdmHL7UIBConnection::GetDataManagerAs(const std::string& name, const TGUID& iid,
                                           IInterfacePtr& manager) {
  GetDataManager(name);
  const TManager* found = FindManager(name);
  manager = Answers(*found, iid) ? found->Object : nullptr;
  return manager != nullptr;
}

bool TdmHL7UIBConnection::FindDataManager(const TGUID& iid, IInterfacePtr& manager) {
  for (const TManager& candidate : FManagers) {
    if (!Answers(candidate, iid)) continue;
    manager = candidate.Object;
    return true;
  }
  manager = nullptr;
  return false;
}

std::vector<std::string> TdmHL7UIBConnection::DataManagerNames() const {
  std::vector<std::string> names;
  for (const TManager& manager : FManagers) names.push_back(manager.Datatype);
  return names;
}

int32_t TdmHL7UIBConnection::DataManagerVersion(const std::string& name) const {
  const TManager* found = FindManager(name);
  if (!found) throw EDatamanagerNotFound("Unknown Datamanager \"" + name + "\"");
  return found->Version;
}

int32_t TdmHL7UIBConnection::SelectGenerator(std::unique_ptr<TUIBQuery>& query,
                                             const char* procedure, const char* emptyText) {
  if (!FDatabase.Connected()) SetActive(true);
  try {
    TShortTransaction transaction(FTransaction);
    if (!query) {
      query = std::make_unique<TUIBQuery>();
      query->SetDataBase(&FDatabase);
      query->SetTransaction(&FTransaction);
      query->Prepare(std::string("SELECT NEW_ID FROM ") + procedure);
    }
    query->Open({});
    const bool empty = query->Eof() || query->IsNull(0);
    const int32_t value = empty ? 0 : static_cast<int32_t>(query->AsInt64(0));
    query->Close();
    if (empty) throw EDatabaseError(emptyText);
    transaction.Done();
    return value;
  } catch (const std::exception& e) {
    if (query) query->Close();
    TranslateLostConnection(e, &FDatabase, true);
    throw;
  }
}

int32_t TdmHL7UIBConnection::NextFromBlock(TKeyBlock& block, std::unique_ptr<TUIBQuery>& query,
                                           const char* procedure, const char* emptyText) {
  if (block.Next == -1 || block.Next >= block.End) {
    const int32_t end = SelectGenerator(query, procedure, emptyText);
    block.End = end;
    block.Next = end - KeyBlockSize;
  }
  return block.Next++;
}

int32_t TdmHL7UIBConnection::NewDBObjectID() {
  return NextFromBlock(FObjectKeys, FObjectIDQuery, "DBOBJECT_ID_100",
                       "Could not select next object ID");
}

int32_t TdmHL7UIBConnection::NewOBXObjectID() {
  return NextFromBlock(FOBXKeys, FOBXObjectIDQuery, "OBXOBJECT_ID_100",
                       "Could not select next OBX object ID");
}

int32_t TdmHL7UIBConnection::NewReservedID() {
  return SelectGenerator(FReservedIDQuery, "RESERVED_ID", "Could not select next reserved ID");
}

int32_t TdmHL7UIBConnection::NewMessageFileNumber() {
  return SelectGenerator(FMessageNameQuery, "MESSAGE_FILE_NAME",
                         "Could not select next message file name");
}

void TdmHL7UIBConnection::ApplyUpdateScript(const std::string& script) {
  if (!FDatabase.Connected()) SetActive(true);
  RunUpdateScript(FDatabase, FTransaction, script);
}

void TdmHL7UIBConnection::BackupDatabase(const std::string& backupFile, bool verbose) {
  const TDatabaseName name = SplitDatabaseName(FDatabase.DatabaseName());
  std::string target = backupFile;
  if (target.empty()) target = ChangeFileExt(name.Path, "." + HL7NowToTS(5, true) + ".GSUP");
  TFBServiceTarget service;
  service.Host = name.Host;
  service.DatabaseFileName = name.Path;
  service.UserName = FDatabase.UserName();
  service.Password = FPassword;
  FBServiceBackup(service, target, false, [verbose](const std::string& line) {
    if (!verbose) return;
    if (const IkxLogPtr log = DatabaseLog()) log->Log(llNone, line, "");
  });
}

void TdmHL7UIBConnection::UseDBAAccount() {
  const bool wasConnected = FDatabase.Connected();
  if (wasConnected) SetActive(false);
  FDatabase.SetUserName(DatabaseAccountName(TDatabaseAccount::Administrator));
  FPassword = DatabaseAccountPassword(TDatabaseAccount::Administrator);
  FDatabase.SetPassWord(FPassword);
  if (wasConnected) SetActive(true);
}

void RegisterDataManagerConnection() {
  RegisterConnectionModuleFactory([](const TConnectionSettings& settings) -> IHL7DBTransactionPtr {
    return TkxInterfacedObject::Create<TdmHL7UIBConnection>(settings, DataManagerClasses());
  });
}

}  // namespace kx
