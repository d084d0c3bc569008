#include "db/UIBConnection.h"

#include <mutex>

#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "db/DbSettings.h"
#include "db/ScriptRunner.h"
#include "platform/AsciiChars.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TFactorySlot {
  std::mutex Lock;
  TConnectionModuleFactory Factory;
};

TFactorySlot& FactorySlot() {
  static TFactorySlot slot;
  return slot;
}

// A connection with its one transaction and savepoints and no data managers.
class TPlainConnection : public TkxInterfacedObject,
                         public virtual IHL7DBTransaction,
                         public virtual IHL7NestedTransaction {
 public:
  explicit TPlainConnection(const TConnectionSettings& settings) {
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
  void AddDataManagers(TObject*) override {}
  IInterfacePtr GetDataManager(const std::string& name) override {
    throw EDatamanagerNotFound("Unknown Datamanager \"" + name + "\"");
  }
  TUIBDataBase* Database() override { return &FDatabase; }
  void ApplyUpdateScript(const std::string& script) override {
    if (!FDatabase.Connected()) FDatabase.SetConnected(true);
    RunUpdateScript(FDatabase, FTransaction, script);
  }

  void StartNestedTransaction(const std::string& name) override {
    FDatabase.ExecuteImmediate(FTransaction, SavepointStatement("SAVEPOINT ", name));
  }
  void RollbackNestedTransaction(const std::string& name) override {
    FDatabase.ExecuteImmediate(FTransaction, SavepointStatement("ROLLBACK TO SAVEPOINT ", name));
  }
  void CommitNestedTransaction(const std::string& name) override {
    FDatabase.ExecuteImmediate(FTransaction, SavepointStatement("SAVEPOINT ", name));
  }

 private:
  TUIBDataBase FDatabase;
  TUIBTransaction FTransaction;
};

}  // namespace

std::string SavepointStatement(const std::string& verb, const std::string& name) {
  bool valid = !name.empty() && IsAsciiLetter(name[0]) && name.size() <= 63;
  for (const char c : name)
    valid = valid && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '$');
  if (!valid) throw EHL7ParameterError("Invalid savepoint name: " + name);
  return verb + name;
}

void RunUpdateScript(TUIBDataBase& database, TUIBTransaction& transaction,
                     const std::string& script) {
  // The script commits: work of the caller's open transaction must not go
  // with it.
  if (transaction.InTransaction())
    throw EDatabaseError("An update script cannot run inside an active transaction");
  transaction.StartTransaction(false, 0);
  try {
    // Blanks and line breaks between the words count as one blank.
    std::string words;
    for (const char c : UpperCase(script)) {
      const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      if (!blank || (!words.empty() && words.back() != ' ')) words += blank ? ' ' : c;
    }
    if (words.find("DROP DATABASE") != std::string::npos) throw EDatabaseError("DROP Yourself");
    TSQLScriptRunner runner(database, transaction);
    runner.Execute(script);
    if (transaction.InTransaction()) transaction.Commit();
  } catch (...) {
    if (transaction.InTransaction()) transaction.Rollback();
    throw;
  }
}

void RegisterConnectionModuleFactory(TConnectionModuleFactory factory) {
  TFactorySlot& slot = FactorySlot();
  const std::lock_guard<std::mutex> guard(slot.Lock);
  slot.Factory = std::move(factory);
}

IHL7DBTransactionPtr CreatePlainConnection(const TConnectionSettings& settings) {
  return TkxInterfacedObject::Create<TPlainConnection>(settings);
}

TConnectionSettings StoredConnectionSettings() {
  TConnectionSettings settings;
  settings.DatabaseName = settings::DatabasePath();
  settings.UserName = settings::DatabaseUserName();
  settings.Password = settings::DatabasePassword();
  settings.AllowRemote = settings::DatabaseRemote() && !settings.Password.empty();
  return settings;
}

namespace {

IHL7DBTransactionPtr MakeModule(const TConnectionSettings& settings) {
  TConnectionModuleFactory factory;
  {
    TFactorySlot& slot = FactorySlot();
    const std::lock_guard<std::mutex> guard(slot.Lock);
    factory = slot.Factory;
  }
  return factory ? factory(settings) : CreatePlainConnection(settings);
}

}  // namespace

TUIBConnection::TUIBConnection(int32_t index, const TConnectionSettings& settings)
    : TPooledItem(index), FModule(MakeModule(settings)) {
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
