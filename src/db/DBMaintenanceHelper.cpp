#include "db/DBMaintenanceHelper.h"

#include <string>
#include <vector>

#include "db/DbAccounts.h"
#include "db/FBClient.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

std::vector<std::string> ReadNames(TUIBDataBase& database, TUIBTransaction& transaction,
                                   const std::string& sql) {
  std::vector<std::string> names;
  TUIBQuery query;
  query.SetDataBase(&database);
  query.SetTransaction(&transaction);
  query.Prepare(sql);
  query.Open({});
  while (!query.Eof()) {
    names.push_back(Trim(query.AsText(0)));
    query.Next();
  }
  query.Close();
  return names;
}

// A metadata name as a quoted identifier, so that no name can end the
// statement.
std::string QuotedName(const std::string& name) {
  std::string result = "\"";
  for (char c : name) {
    if (c == '"') result += '"';
    result += c;
  }
  return result + '"';
}

}  // namespace

void GrantMissingDBAccessRights(TUIBDataBase& database) {
  TUIBTransaction transaction;
  transaction.SetDataBase(&database);
  transaction.StartTransaction();
  const std::vector<std::string> tables =
      ReadNames(database, transaction,
                "Select RDB$Relation_Name From RDB$Relations "
                "Where Coalesce(RDB$System_Flag, 0) = 0 Order By 1");
  const std::vector<std::string> procedures =
      ReadNames(database, transaction,
                "Select RDB$Procedure_Name From RDB$Procedures "
                "Where Coalesce(RDB$System_Flag, 0) = 0 And RDB$Package_Name Is Null Order By 1");
  const std::vector<std::string> generators =
      ReadNames(database, transaction,
                "Select RDB$Generator_Name From RDB$Generators "
                "Where Coalesce(RDB$System_Flag, 0) = 0 Order By 1");
  transaction.Commit();
  const std::string accounts = std::string(DatabaseAccountName(TDatabaseAccount::Application)) +
                               ", " + DatabaseAccountName(TDatabaseAccount::Administrator);
  std::vector<std::string> grants;
  for (const std::string& name : tables) grants.push_back("GRANT ALL ON " + QuotedName(name));
  for (const std::string& name : procedures)
    grants.push_back("GRANT EXECUTE ON PROCEDURE " + QuotedName(name));
  for (const std::string& name : generators)
    grants.push_back("GRANT USAGE ON GENERATOR " + QuotedName(name));
  for (const std::string& grant : grants) {
    transaction.StartTransaction();
    try {
      database.ExecuteImmediate(transaction, grant + " TO " + accounts);
    } catch (...) {
      transaction.Rollback();
      throw;
    }
    transaction.Commit();
  }
}

}  // namespace kx
