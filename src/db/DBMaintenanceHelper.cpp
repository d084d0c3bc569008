#include "db/DBMaintenanceHelper.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "db/DbAccounts.h"
#include "db/DbLog.h"
#include "db/FBClient.h"
#include "db/FBService.h"
#include "platform/Exception.h"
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

constexpr int WaitForAttempts = 15;
constexpr int WaitForPauseMs = 1000;

// This machine's databases are reached through the embedded engine of this
// process, which is the one that holds them open (a second engine instance
// would not share its locks).
std::string EngineHost(const TDBServer& server) {
  return IsLocalServer(server.ServerName) ? std::string() : server.ServerName;
}

std::string AccountPassword(const TDBServer& server, TDatabaseAccount account) {
  // The embedded engine trusts the user name; a password only goes to a server.
  return EngineHost(server).empty() ? std::string() : DatabaseAccountPassword(account);
}

TFBServiceLogin ServiceLogin(const TDBServer& server, TDatabaseAccount account) {
  return {EngineHost(server), DatabaseAccountName(account), AccountPassword(server, account)};
}

void Attach(TUIBDataBase& database, const TDBServer& server, TDatabaseAccount account) {
  const std::string host = EngineHost(server);
  database.SetDatabaseName(host.empty() ? server.DatabaseFileName
                                        : host + ":" + server.DatabaseFileName);
  database.SetUserName(DatabaseAccountName(account));
  database.SetPassWord(AccountPassword(server, account));
  database.SetAllowRemote(!host.empty());
  database.SetConnected(true);
}

void SplitPort(std::string& host, std::string& port, char separator) {
  const size_t at = host.find(separator);
  if (at == std::string::npos) return;
  port = host.substr(at + 1);
  host.erase(at);
}

// Tries to attach as the application account until the database shows the
// wanted state: open (bringOnline) or shut down.
void WaitForShutDownOrBringOnline(const TDBServer& server, bool bringOnline) {
  for (int attempt = 1; attempt <= WaitForAttempts; ++attempt) {
    LogDatabase(llDebug, bringOnline
                             ? "BringOnline - try to connect as regular user, which should work"
                             : "Shutdown - try to connect as regular user, which should fail");
    TUIBDataBase probe;
    try {
      Attach(probe, server, TDatabaseAccount::Application);
      probe.SetConnected(false);
      if (bringOnline) return;
    } catch (const EUIBError& e) {
      if (e.ErrorCode() != DatabaseShutdownCode) {
        LogDatabase(llError, "Exception in WaitFor_ShutDownOrBringOnline_Operation",
                    "ErrorCode " + std::to_string(e.ErrorCode()));
        throw;
      }
      if (!bringOnline) return;
    }
    if (attempt < WaitForAttempts) Sleep(WaitForPauseMs);
  }
  throw Exception(bringOnline ? "WaitFor BringOnline Failed" : "WaitFor Shutdown Failed");
}

}  // namespace

std::vector<std::vector<std::string>> QueryTextRows(TUIBDataBase& database, const std::string& sql,
                                                    const std::vector<std::string>& params) {
  TUIBTransaction transaction;
  transaction.SetDataBase(&database);
  transaction.StartTransaction();
  std::vector<std::vector<std::string>> rows;
  try {
    TUIBQuery query;
    query.SetDataBase(&database);
    query.SetTransaction(&transaction);
    query.Prepare(sql);
    std::vector<TUIBValue> values;
    for (const std::string& param : params) {
      TUIBValue value;
      value.Kind = TUIBValue::TKind::Text;
      value.Text = param;
      values.push_back(std::move(value));
    }
    query.Open(values);
    while (!query.Eof()) {
      std::vector<std::string> row;
      for (int32_t i = 0; i < query.FieldCount(); ++i) row.push_back(Trim(query.AsText(i)));
      rows.push_back(std::move(row));
      query.Next();
    }
    query.Close();
  } catch (...) {
    transaction.Rollback();
    throw;
  }
  transaction.Commit();
  return rows;
}

void ExecuteEachCommitted(TUIBDataBase& database, const std::vector<std::string>& statements) {
  TUIBTransaction transaction;
  transaction.SetDataBase(&database);
  for (const std::string& sql : statements) {
    transaction.StartTransaction();
    try {
      database.ExecuteImmediate(transaction, sql);
    } catch (...) {
      transaction.Rollback();
      throw;
    }
    transaction.Commit();
  }
}

std::string TDBServer::ConnectionName() const {
  return ServerName.empty() ? DatabaseFileName : ServerName + ":" + DatabaseFileName;
}

bool IsLocalServer(const std::string& host) {
  return host.empty() || host == "127.0.0.1" || LowerCase(host) == "localhost";
}

TDBServer ParseDatabaseConnectionString(const std::string& text) {
  const std::string value = Trim(text);
  TDBServer server;
  server.Port = "3050";
  if (value.starts_with("\\\\")) {
    const size_t slash = value.find('\\', 2);
    server.ServerName = value.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    server.DatabaseFileName = slash == std::string::npos ? std::string() : value.substr(slash + 1);
    SplitPort(server.ServerName, server.Port, '@');
  } else if (value.find("://") == std::string::npos) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos || colon < 2) {
      // An empty host (":/srv/x.fdb") names a local path: the engine does not
      // open the name with its colon.
      server.Port.clear();
      server.DatabaseFileName = colon == 0 ? value.substr(1) : value;
    } else {
      server.ServerName = value.substr(0, colon);
      server.DatabaseFileName = value.substr(colon + 1);
      SplitPort(server.ServerName, server.Port, '/');
    }
  } else {
    const size_t start = value.find("://") + 3;
    const size_t slash = value.find('/', start);
    server.ServerName =
        value.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    server.DatabaseFileName = slash == std::string::npos ? std::string() : value.substr(slash + 1);
    SplitPort(server.ServerName, server.Port, ':');
  }
  return server;
}

std::string GetServerVersionText(const TDBServer& server) {
  const TFBVersionInfo info = QueryServerVersion(ServiceLogin(server, TDatabaseAccount::Engine));
  const size_t at = info.ServerVersion.find("Firebird ");
  return at == std::string::npos ? std::string() : info.ServerVersion.substr(at);
}

bool ServerVersionIs_3_0(const TDBServer& server) {
  return GetServerVersionText(server) == "Firebird 3.0";
}

int32_t DBVersion(const TDBServer& server) {
  TUIBDataBase database;
  Attach(database, server, TDatabaseAccount::Engine);
  const auto version = static_cast<int32_t>(
      QueryScalar(database, "SELECT MAX(VERSION) FROM HL7VERSION").value_or(0));
  LogDatabase(llDebug, "DBVersion", std::to_string(version));
  return version;
}

void ShutDownDatabase(const TDBServer& server) {
  LogDatabase(llInfo, "TdmoDBMaintenanceHelper.ShutDownDatabase",
              "Database=" + server.DatabaseFileName);
  ShutDownDatabaseService(ServiceLogin(server, TDatabaseAccount::Administrator),
                          server.DatabaseFileName);
  WaitForShutDownOrBringOnline(server, false);
  LogDatabase(llDebug, "ShutDownDatabase - Exit");
}

void BringDatabaseOnline(const TDBServer& server) {
  LogDatabase(llInfo, "TdmoDBMaintenanceHelper.BringDatabaseOnline",
              "Database=" + server.DatabaseFileName);
  BringDatabaseOnlineService(ServiceLogin(server, TDatabaseAccount::Administrator),
                             server.DatabaseFileName);
  WaitForShutDownOrBringOnline(server, true);
  LogDatabase(llDebug, "BringDatabaseOnline - Exit");
}

void ChangeOwnershipOfAllObjects(const TDBServer& server) {
  GrantMissingDBAccessRights(server.ConnectionName());
}

void GrantMissingDBAccessRights(const std::string& connectionString) {
  const TDBServer server = ParseDatabaseConnectionString(connectionString);
  TUIBDataBase database;
  Attach(database, server, TDatabaseAccount::Engine);
  GrantMissingDBAccessRights(database);
  database.SetConnected(false);
}

namespace {

void RequireIdentifier(const std::string& name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isupper(c) || std::isdigit(c) || c == '_' || c == '$';
  });
  if (!plain) throw Exception("Not a schema identifier: " + name);
}

// Runs the statement as ORVANEDBA on the named database in one committed
// transaction.
void ExecuteAsOwner(const std::string& connectionString, const std::string& sql) {
  const TDBServer server = ParseDatabaseConnectionString(connectionString);
  TUIBDataBase database;
  Attach(database, server, TDatabaseAccount::Administrator);
  ExecuteEachCommitted(database, {sql});
}

}  // namespace

void AddField(const std::string& connectionString, const std::string& table,
              const std::string& column, const std::string& type) {
  for (const std::string* name : {&table, &column, &type}) RequireIdentifier(*name);
  LogDatabase(llDebug, Format("AddField %s to table %s type %s", {column, table, type}));
  ExecuteAsOwner(connectionString,
                 "EXECUTE BLOCK AS BEGIN IF ((SELECT COUNT(1) FROM RDB$RELATION_FIELDS "
                 "WHERE RDB$RELATION_NAME = '" +
                     table + "' AND RDB$FIELD_NAME = '" + column +
                     "') = 0) THEN EXECUTE STATEMENT 'ALTER TABLE " + table + " ADD " + column +
                     " " + type + "'; END");
}

void EnsureIndexIsPresent(const std::string& connectionString, const std::string& index,
                          const std::string& table, const std::string& column) {
  for (const std::string* name : {&index, &table, &column}) RequireIdentifier(*name);
  ExecuteAsOwner(connectionString,
                 "EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE "
                 "RDB$INDEX_NAME = '" +
                     index +
                     "') AND EXISTS (SELECT 1 FROM "
                     "RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" +
                     table + "' AND RDB$FIELD_NAME = '" + column +
                     "')) THEN EXECUTE STATEMENT 'CREATE INDEX " + index + " ON " + table + " (" +
                     column + ")' WITH AUTONOMOUS TRANSACTION; END");
}

void EnsureTransportAckIndexIsPresent(const std::string& connectionString) {
  EnsureIndexIsPresent(connectionString, "DUI_TRANSPORT_ACK_IDX", "DELIVERY_UNIT_ITEM",
                       "TRANSPORT_ACK");
}

void EnsureCopiesToAckDeliveredIndexIsPresent(const std::string& connectionString) {
  EnsureIndexIsPresent(connectionString, "HL7COPIESTO_ACK_DELIVERED_IDX", "HL7COPIESTO_ACK",
                       "DELIVERED");
}

void EnsureOrderArchiveSecurityField(const std::string& connectionString) {
  AddField(connectionString, "HL7ORM_ARC", "MSH_SECURITY", "DHASH");
}

namespace {

struct TBlobColumn {
  const char* Table;
  const char* Column;
  int16_t SubType;
};

constexpr TBlobColumn BlobColumns[] = {
#define KX_DB_BLOB_COLUMN(table, column, subType) {#table, #column, subType},
#include "db/BlobColumns.def"
#undef KX_DB_BLOB_COLUMN
};

// The sub-type the column must have; -1 for a column not listed.
int16_t WantedBlobSubType(const std::string& table, const std::string& column) {
  for (const TBlobColumn& entry : BlobColumns)
    if (table == entry.Table && column == entry.Column) return entry.SubType;
  return -1;
}

void ConvertBlobColumn(TUIBDataBase& database, const std::string& table, const std::string& column,
                       int16_t subType) {
  RequireIdentifier(table);
  RequireIdentifier(column);
  const std::string temporary = "TMP" + column;
  const std::string type = " BLOB SUB_TYPE " + std::to_string(subType);
  LogDatabase(llInfo, Format("Converting blob %s.%s to sub-type %d",
                             {table, column, static_cast<int32_t>(subType)}));
  ExecuteEachCommitted(database, {"ALTER TABLE " + table + " ADD " + temporary + type,
                                  "UPDATE " + table + " SET " + temporary + " = " + column,
                                  "ALTER TABLE " + table + " DROP " + column,
                                  "ALTER TABLE " + table + " ADD " + column + type,
                                  "UPDATE " + table + " SET " + column + " = " + temporary,
                                  "ALTER TABLE " + table + " DROP " + temporary});
}

}  // namespace

void EnsureBlobSubTypesAreCorrect(const std::string& connectionString) {
  const TDBServer server = ParseDatabaseConnectionString(connectionString);
  TUIBDataBase database;
  Attach(database, server, TDatabaseAccount::Administrator);
  struct TFound {
    std::string Table, Column;
    int16_t SubType;
  };
  std::vector<TFound> wrong;
  for (const auto& row :
       QueryTextRows(database,
                     "SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, F.RDB$FIELD_SUB_TYPE "
                     "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                     "RF.RDB$FIELD_SOURCE "
                     "WHERE F.RDB$FIELD_TYPE = 261 AND COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0")) {
    const int16_t wanted = WantedBlobSubType(row[0], row[1]);
    if (wanted >= 0 && StrToIntDef(row[2], -1) != wanted) wrong.push_back({row[0], row[1], wanted});
  }
  for (const TFound& found : wrong)
    ConvertBlobColumn(database, found.Table, found.Column, found.SubType);
  database.SetConnected(false);
}

void PrepareDBForUTF8Conversion(const std::string& connectionString) {
  LogDatabase(llDebug, "PrepareDBForUTF8Conversion - Enter");
  EnsureBlobSubTypesAreCorrect(connectionString);
  const TDBServer server = ParseDatabaseConnectionString(connectionString);
  TUIBDataBase database;
  Attach(database, server, TDatabaseAccount::Engine);
  std::vector<std::string> wordTables;
  {
    TUIBTransaction transaction;
    transaction.SetDataBase(&database);
    transaction.StartTransaction();
    wordTables = ReadNames(database, transaction,
                           "Select RDB$Relation_Name From RDB$Relations Where "
                           "Trim(RDB$Relation_Name) Like '%IDX' And RDB$SYSTEM_FLAG = 0 "
                           "Order By 1");
    transaction.Commit();
  }
  std::vector<std::string> drops;
  for (const std::string& table : wordTables) drops.push_back("Drop Table " + QuotedName(table));
  ExecuteEachCommitted(database, drops);
  database.SetConnected(false);
  LogDatabase(llDebug, "PrepareDBForUTF8Conversion - Exit");
}

std::string GetDatabaseDefaultCharacterSet(const std::string& connectionString) {
  const TDBServer server = ParseDatabaseConnectionString(connectionString);
  TUIBDataBase database;
  Attach(database, server, TDatabaseAccount::Engine);
  TUIBTransaction transaction;
  transaction.SetDataBase(&database);
  transaction.StartTransaction();
  const std::vector<std::string> names =
      ReadNames(database, transaction, "Select RDB$Character_Set_Name From RDB$Database");
  transaction.Commit();
  if (names.empty() || names.front().empty())
    throw Exception("No default character set obtained in GetDatabaseDefaultCharacterSet");
  return names.front();
}

bool IsNotUTF8Database(const std::string& connectionString) {
  return GetDatabaseDefaultCharacterSet(connectionString) != "UTF8";
}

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
