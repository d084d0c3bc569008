#include "db/UIBConnection.h"

#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "core/text/TextBlocks.h"
#include "db/DbSettings.h"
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

// The connection data module of one pooled item. Data managers come with
// their own layer; until then the connection holds none.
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
  void AddDataManagers(TObject*) override {}
  IInterfacePtr GetDataManager(const std::string& name) override {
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
  TUIBDataBase FDatabase;
  TUIBTransaction FTransaction;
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
