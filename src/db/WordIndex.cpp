#include "db/WordIndex.h"

#include <cctype>

#include "db/DbAccounts.h"
#include "db/DbSettings.h"
#include "db/FBClient.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr int WordSize = 25;
constexpr int LikeSize = 25;
constexpr int CharSize = 32;

bool RelationExists(TUIBDataBase& database, const std::string& sql, const std::string& name) {
  TUIBValue value;
  value.Kind = TUIBValue::TKind::Text;
  value.Text = UpperCase(name);
  return QueryScalar(database, sql, {value}).value_or(0) > 0;
}

void Run(TUIBDataBase& database, const std::string& sql) {
  TUIBTransaction transaction;
  transaction.SetDataBase(&database);
  transaction.StartTransaction();
  database.ExecuteImmediate(transaction, sql);
  transaction.Commit();
}

}  // namespace

TkxVuridovExpressionEngine::TkxVuridovExpressionEngine(const std::string& text,
                                                       bool allowOverride) {
  const std::string source = LowerCase(Trim(text));
  if (allowOverride && source.rfind("override", 0) == 0) {
    FExpression = source.size() > 9 ? source.substr(9) : std::string();
    return;
  }
  std::string kept;
  for (const char c : source)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') kept += c;
  size_t start = 0;
  while (start < kept.size()) {
    size_t end = kept.find(' ', start);
    if (end == std::string::npos) end = kept.size();
    const std::string word = kept.substr(start, end - start);
    start = end + 1;
    if (word.empty() || word == "like" || word == "and" || word == "or" || word == "not" ||
        word == "near")
      continue;
    if (!FExpression.empty()) FExpression += " and ";
    FExpression += "(" + word + " or " + word + "*)";
  }
}

bool AcceptIndexWord(const std::string& table, const std::string& word) {
  if (!SameText(table, "HL7OBX")) return true;
  return word.size() != WordSize &&
         !(word.size() > 0 && std::isdigit(static_cast<unsigned char>(word[0]))) &&
         word.find("AAA") == std::string::npos;
}

bool KeepsDeletedRows(const std::string& table) {
  const std::string upper = UpperCase(table);
  return upper.rfind("SM_", 0) == 0 || upper.rfind("MIMS_", 0) == 0;
}

void EnsureWordIndexObjects(TUIBDataBase& database, const std::string& table, bool filtered) {
  const std::string view = table + "_CURRENT";
  const std::string words = table + "IDX";
  const std::string application = DatabaseAccountName(TDatabaseAccount::Application);
  const bool viewExists = RelationExists(
      database, "Select Count(1) From RDB$View_Relations Where RDB$View_Name = ?", view);
  const bool wordsExist = RelationExists(
      database, "Select Count(1) From RDB$Relations Where RDB$Relation_Name = ?", words);
  if (!viewExists) {
    Run(database, "Create View " + view + " As Select * From " + table +
                      (filtered ? " Where Delete_Date Is Null" : ""));
    Run(database, "GRANT ALL ON " + view + " TO " + application);
  }
  if (!wordsExist) {
    Run(database, "CREATE TABLE " + words + " (rbWord VARCHAR(" + std::to_string(WordSize) +
                      "), rbCount INTEGER, rbLike VARCHAR(" + std::to_string(LikeSize) +
                      "), rbSize INTEGER, rbChar VARCHAR(" + std::to_string(CharSize) +
                      ") CHARACTER SET NONE, rbBlob BLOB)");
    Run(database, "GRANT ALL ON " + words + " TO " + application);
  }
}

int64_t LastIndexedKey(const std::string& table) {
  const IFrameworkPtr framework = GetFramework();
  TStoreReadLock guard(*framework->Store());
  const std::string text = framework->Storage()->ReadString("VURIDOV", table + "_LASTIDX", "0");
  int64_t value = 0;
  return TryStrToInt64(text, value) ? value : 0;
}

void SetLastIndexedKey(const std::string& table, int64_t value) {
  const IFrameworkPtr framework = GetFramework();
  {
    TStoreWriteLock guard(*framework->Store());
    framework->Storage()->WriteString("VURIDOV", table + "_LASTIDX", std::to_string(value));
  }
  framework->Storage()->UpdateFile();
}

void ConnectWordIndexOwner(TUIBDataBase& database) {
  if (database.Connected()) return;
  std::string path;
  {
    const IFrameworkPtr framework = GetFramework();
    TStoreReadLock guard(*framework->Store());
    path = ReadSetting(*framework->Storage(), settings::DatabasePathSetting);
  }
  database.SetDatabaseName(path);
  database.SetUserName(DatabaseAccountName(TDatabaseAccount::Administrator));
  database.SetPassWord(DatabaseAccountPassword(TDatabaseAccount::Administrator));
  database.SetConnected(true);
}

}  // namespace kx
