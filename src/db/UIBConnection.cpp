#include "db/UIBConnection.h"

#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "core/text/TextBlocks.h"
#include "db/DataManagerRegistry.h"
#include "db/DbSettings.h"
#include "db/UIBSQLQuery.h"
#include "platform/AsciiChars.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// Savepoint names go into SQL text: only identifiers are taken.
const std::string& CheckedSavepoint(const std::string& name) {
  bool valid = !name.empty() && IsAsciiLetter(name[0]) && name.size() <= 63;
  for (const char c : name)
    valid = valid && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '$');
  if (!valid) throw EHL7ParameterError("Invalid savepoint name: " + name);
  return name;
}

// A statement of SplitSQLScript without the terminator wrapping it for isql.
std::string PlainStatement(const std::string& piece) {
  std::string statement = Trim(piece);
  if (StartsText("SET TERM ", statement)) {
    // "SET TERM x ;" + body + x + "SET TERM ; x"
    const std::string terminator = statement.substr(9, statement.find(' ', 9) - 9);
    const size_t bodyStart = statement.find(';') + 1;
    const size_t bodyEnd = statement.rfind("SET TERM ; ");
    statement = statement.substr(bodyStart, bodyEnd - bodyStart);
    statement = Trim(statement);
    if (!terminator.empty() && statement.size() >= terminator.size() &&
        statement.compare(statement.size() - terminator.size(), terminator.size(), terminator) == 0)
      statement.resize(statement.size() - terminator.size());
    return Trim(statement);
  }
  if (!statement.empty() && statement.back() == ';') statement.pop_back();
  return statement;
}

}  // namespace

// The number of ordinary keys one DBOBJECT_ID_100 call hands out.
constexpr int32_t KeyBlockSize = 100;

// The connection data module of one pooled item. It makes one manager of every
// registered class when they are first asked for, binds them to its database
// and hands them keys: ordinary keys from blocks of DBOBJECT_ID_100, reserved
// keys one at a time from RESERVED_ID.
class TdmHL7UIBConnection : public TkxInterfacedObject,
                            public virtual IHL7DBTransaction,
                            public virtual IHL7NestedTransaction {
 public:
  explicit TdmHL7UIBConnection(const TConnectionSettings& settings) {
    FDatabase.SetDatabaseName(settings.DatabaseName);
    FDatabase.SetUserName(settings.UserName);
    FDatabase.SetPassWord(settings.Password);
    FDatabase.SetAllowRemote(settings.AllowRemote);
    FTransaction.SetDataBase(&FDatabase);
  }

  void StartTransaction(bool wait, int32_t lockTimeout) override {
    if (!FDatabase.Connected()) FDatabase.SetConnected(true);
    FTransaction.StartTransaction(wait, lockTimeout);
  }
  void Commit() override { FTransaction.Commit(); }
  void Rollback() override { FTransaction.Rollback(); }
  bool InTransaction() override { return FTransaction.InTransaction(); }
  bool GetActive() override { return FDatabase.Connected(); }
  void SetActive(bool value) override { FDatabase.SetConnected(value); }
  ~TdmHL7UIBConnection() override {
    for (const auto& manager : FManagers)
      if (const auto binding = Supports<IHL7DataManagerBinding>(manager.Object))
        binding->SetPooledConnectionItem(nullptr);
  }

  // The managers are made when first asked for; they take the context then.
  void AddDataManagers(TObject* paramObj) override {
    FParamObj = paramObj;
    for (const auto& manager : FManagers)
      if (const auto binding = Supports<IHL7DataManagerBinding>(manager.Object))
        binding->SetParamObject(paramObj);
  }
  IInterfacePtr GetDataManager(const std::string& name) override {
    // A name no library registered is refused before anything is made.
    if (FManagersMade || IsRegistered(name)) {
      MakeManagers();
      if (IInterfacePtr found = FindManager(name)) return found;
    }
    throw EDatamanagerNotFound("Unknown Datamanager \"" + name + "\"");
  }
  TUIBDataBase* Database() override { return &FDatabase; }
  void ApplyUpdateScript(const std::string& script) override {
    TStringList statements;
    SplitSQLScript(script, statements);
    if (!FDatabase.Connected()) FDatabase.SetConnected(true);
    TUIBTransaction transaction;
    transaction.SetDataBase(&FDatabase);
    transaction.StartTransaction();
    for (int i = 0; i < statements.Count(); ++i) {
      const std::string statement = PlainStatement(statements.At(i));
      if (!statement.empty()) FDatabase.ExecuteImmediate(transaction, statement);
    }
    transaction.Commit();
  }

  void StartNestedTransaction(const std::string& name) override {
    FDatabase.ExecuteImmediate(FTransaction, "SAVEPOINT " + CheckedSavepoint(name));
  }
  void RollbackNestedTransaction(const std::string& name) override {
    FDatabase.ExecuteImmediate(FTransaction, "ROLLBACK TO SAVEPOINT " + CheckedSavepoint(name));
  }
  void CommitNestedTransaction(const std::string& name) override {
    FDatabase.ExecuteImmediate(FTransaction, "SAVEPOINT " + CheckedSavepoint(name));
  }

  TUIBTransaction& Transaction() { return FTransaction; }

 private:
  struct TManager {
    std::string Datatype;
    IInterfacePtr Object;
  };

  IInterfacePtr FindManager(const std::string& name) const {
    for (const auto& manager : FManagers)
      if (SameText(manager.Datatype, name)) return manager.Object;
    return nullptr;
  }

  static bool IsRegistered(const std::string& name) {
    for (const TDataManagerClass& row : DataManagerClasses())
      if (row.Create && SameText(row.Datatype, name)) return true;
    return false;
  }

  // The value of the one-column, one-row select, read in a transaction of its
  // own: generators stand outside transactions, and the version is needed
  // before the caller's transaction may have started.
  int32_t SelectInteger(const std::string& sql, const std::string& methodName) {
    if (!FDatabase.Connected()) FDatabase.SetConnected(true);
    TUIBTransaction transaction;
    transaction.SetDataBase(&FDatabase);
    transaction.StartTransaction();
    auto query = TComponent::Create<TkxUIBSQLQuery>();
    query->SetDatabase(&FDatabase);
    query->SetDBTransaction(&transaction);
    query->SQL().SetText(sql);
    query->Open(methodName);
    if (query->GetEOF()) throw EDatabaseError(methodName + ": no value returned");
    const int32_t value = query->GetField(0).AsInteger();
    query->Close();
    transaction.Commit();
    return value;
  }

  int32_t NewDBObjectID() {
    if (FNextKey == 0 || FNextKey > FLastKey) {
      FLastKey =
          SelectInteger("SELECT NEW_ID FROM DBOBJECT_ID_100", "TdmHL7UIBConnection.NewDBObjectID");
      FNextKey = FLastKey - KeyBlockSize + 1;
    }
    return FNextKey++;
  }
  int32_t NewReservedID() {
    return SelectInteger("SELECT NEW_ID FROM RESERVED_ID", "TdmHL7UIBConnection.NewReservedID");
  }

  // The database's schema version, Max(VERSION) of HL7VERSION.
  int32_t ReadVersion() {
    return SelectInteger("SELECT COALESCE(MAX(VERSION), 0) FROM HL7VERSION",
                         "TdmHL7UIBConnection.DBVersion");
  }

  void MakeManagers() {
    if (FManagersMade) return;
    TDataManagerSite site;
    site.QueryClass = {
        "TkxUIBSQLQuery",
        [](TComponent& owner) -> TkxSQLQuery* { return owner.CreateComponent<TkxUIBSQLQuery>(); },
        []() -> TComponentPtr<TkxSQLQuery> { return TComponent::Create<TkxUIBSQLQuery>(); }};
    site.DBVersion = ReadVersion();
    site.NeedDBObjectID = [this] { return NewDBObjectID(); };
    site.NeedReservedID = [this] { return NewReservedID(); };
    site.NeedDataManager = [this](const std::string& name) { return FindManager(name); };
    std::vector<TManager> made;
    for (const TDataManagerClass& row : DataManagerClasses()) {
      if (!row.Create) continue;
      IInterfacePtr manager = row.Create(site);
      if (const auto binding = Supports<IHL7DataManagerBinding>(manager)) {
        binding->SetPooledConnectionItem(&FDatabase);
        binding->SetParamObject(FParamObj);
      }
      made.push_back({row.Datatype, std::move(manager)});
    }
    FManagers = std::move(made);
    FManagersMade = true;
  }

  TUIBDataBase FDatabase;
  TUIBTransaction FTransaction;
  std::vector<TManager> FManagers;
  bool FManagersMade = false;
  TObject* FParamObj = nullptr;
  int32_t FNextKey = 0;
  int32_t FLastKey = 0;
};

TConnectionSettings StoredConnectionSettings() {
  TConnectionSettings settings;
  settings.DatabaseName = settings::DatabasePath();
  settings.UserName = settings::DatabaseUserName();
  settings.Password = settings::DatabasePassword();
  settings.AllowRemote = settings::DatabaseRemote() && !settings.Password.empty();
  return settings;
}

TUIBConnection::TUIBConnection(int32_t index, const TConnectionSettings& settings)
    : TPooledItem(index), FModule(std::make_shared<TdmHL7UIBConnection>(settings)) {
  FModule->SetActive(true);
}

TUIBConnection::~TUIBConnection() {
  try {
    if (FModule->InTransaction()) FModule->Rollback();
    if (FModule->GetActive()) FModule->SetActive(false);
  } catch (const EUIBError&) {
    // A connection that is gone has nothing left to close.
  }
}

IHL7DBTransactionPtr TUIBConnection::Connection() const {
  return FModule;
}
TUIBDataBase& TUIBConnection::Database() {
  return *FModule->Database();
}

std::string TUIBConnection::Describe() const {
  return FModule->Database()->DatabaseName() + (FModule->GetActive() ? " (open)" : " (closed)");
}

TPooledItemClass UIBConnectionClass(const TConnectionSettings& settings) {
  return {"TUIBConnection", [settings](int32_t index) -> std::unique_ptr<TPooledItem> {
            return std::make_unique<TUIBConnection>(index, settings);
          }};
}

}  // namespace kx
