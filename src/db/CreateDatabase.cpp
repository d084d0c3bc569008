#include "db/CreateDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "db/DBMaintenanceHelper.h"
#include "db/DbAccounts.h"
#include "db/DbLog.h"
#include "db/ScriptRunner.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StatusManagerIntf.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

int32_t RoundHalfEven(double value) {
  return static_cast<int32_t>(std::nearbyint(value));
}

bool FileSize(const std::string& path, int64_t& size) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  size = info.st_size;
  return true;
}

// The rollback point of an upgrade: a copy of the file beside it, taken while
// the database is shut down and no connection writes.
std::string RollbackCopyName(const TDBServer& server) {
  return server.DatabaseFileName + ".upgrade-rollback";
}

void CopyDatabaseFile(const std::string& from, const std::string& to) {
  std::ifstream source(from, std::ios::binary);
  if (!source) throw EkxCreateDatabase(Format("Cannot read %s", {from}));
  const std::string partial = to + ".partial";
  {
    std::ofstream target(partial, std::ios::binary | std::ios::trunc);
    target << source.rdbuf();
    target.flush();
    if (!target) {
      ::unlink(partial.c_str());
      throw EkxCreateDatabase(Format("Cannot write %s", {partial}));
    }
  }
  if (::rename(partial.c_str(), to.c_str()) != 0) {
    ::unlink(partial.c_str());
    throw EkxCreateDatabase(Format("Cannot replace %s", {to}));
  }
}

std::string ResolvePath(const std::string& path) {
  if (path.starts_with(".."))
    return IncludeTrailingPathDelimiter(ExtractFilePath(ParamStr(0))) + path;
  return path;
}

std::string AdministratorPassword(const TDBServer& server) {
  // The embedded engine trusts the user name; a password only goes to a server.
  if (server.ServerName.empty()) return {};
  return DatabaseAccountPassword(TDatabaseAccount::Administrator);
}

}  // namespace

TdmCreateDatabase::TdmCreateDatabase() {
  LoadVersionList(FVersions);
  FTransaction.SetDataBase(&FDatabase);
}

TdmCreateDatabase::~TdmCreateDatabase() {
  try {
    CloseDatabase();
  } catch (const std::exception&) {
    // Nothing to report to at destruction; the engine rolls back.
  }
}

void TdmCreateDatabase::Progress(int32_t percent) {
  if (OnProgress) OnProgress(percent);
}

void TdmCreateDatabase::ConnectToDatabase(const TDBServer& server) {
  LogDatabase(llDebug, "ConnectToDatabase - Enter");
  FDatabase.SetDatabaseName(server.ConnectionName());
  if (server.UserName.empty()) {
    FDatabase.SetUserName(DatabaseAccountName(TDatabaseAccount::Administrator));
    FDatabase.SetPassWord(AdministratorPassword(server));
  } else {
    FDatabase.SetUserName(server.UserName);
    FDatabase.SetPassWord(server.Password);
  }
  FDatabase.SetAllowRemote(!server.ServerName.empty());
  FDatabase.SetConnected(true);
  LogDatabase(llDebug, "ConnectToDatabase - Exit");
}

void TdmCreateDatabase::CloseDatabase() {
  LogDatabase(llDebug, "CloseDatabase - Enter");
  if (FDatabase.Connected()) {
    if (FTransaction.InTransaction()) FTransaction.Commit();
    FDatabase.SetConnected(false);
  }
  LogDatabase(llDebug, "CloseDatabase - Exit");
}

int64_t TdmCreateDatabase::QueryInteger(const std::string& sql) {
  const bool started = !FTransaction.InTransaction();
  if (started) FTransaction.StartTransaction();
  int64_t result = 0;
  try {
    TUIBQuery query;
    query.SetDataBase(&FDatabase);
    query.SetTransaction(&FTransaction);
    query.Prepare(sql);
    query.Open({});
    if (!query.Eof() && !query.IsNull(0)) result = query.AsInt64(0);
    query.Close();
  } catch (...) {
    if (started) FTransaction.Rollback();
    throw;
  }
  if (started) FTransaction.Commit();
  return result;
}

bool TdmCreateDatabase::HasVersionRecord() {
  return QueryInteger(
             "Select Count(RDB$Relation_Name) From RDB$Relations "
             "Where RDB$Relation_Name = 'HL7VERSION'") == 1;
}

int32_t TdmCreateDatabase::ReadDatabaseVersion() {
  if (!HasVersionRecord()) return 9;
  return static_cast<int32_t>(QueryInteger("Select Max(Version) From HL7Version"));
}

void TdmCreateDatabase::EnsureVersionAuditColumns() {
  if (QueryInteger("Select Count(1) From RDB$Relation_Fields "
                   "Where RDB$Relation_Name = 'HL7VERSION' And RDB$Field_Name = 'DBUSER'") != 0)
    return;
  TUIBTransaction transaction;
  transaction.SetDataBase(&FDatabase);
  transaction.StartTransaction();
  FDatabase.ExecuteImmediate(transaction,
                             "Alter Table HL7Version Add Execute_Date Timestamp Default "
                             "Current_Timestamp, Add DBUser VarChar(35) Default User");
  transaction.Commit();
}

namespace {

// A metadata name as a quoted identifier.
std::string QuotedIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The action as DDL states it: the engine records the default as RESTRICT,
// which its DDL does not accept; NO ACTION is the same check.
std::string ForeignKeyAction(const std::string& rule) {
  return rule.empty() || rule == "RESTRICT" ? "NO ACTION" : rule;
}

// "A, B" of an index's fields in their order.
std::string IndexFields(TUIBDataBase& database, const std::string& index) {
  std::string fields;
  for (const auto& row : QueryTextRows(database,
                                       "Select Rdb$Field_Name From Rdb$Index_Segments "
                                       "Where Rdb$Index_Name = ? Order By Rdb$Field_Position",
                                       {index}))
    fields += (fields.empty() ? "" : ", ") + QuotedIdentifier(row[0]);
  return fields;
}

}  // namespace

void TdmCreateDatabase::FixWrongPrimaryKeyNames() {
  struct TForeignKey {
    std::string Name, Table, Fields, OnUpdate, OnDelete;
  };
  auto alter = [this](const std::string& sql) {
    LogDatabase(llDebug, "SQL Statement", sql);
    ExecuteEachCommitted(FDatabase, {sql});
  };
  const auto keys = QueryTextRows(FDatabase,
                                  "Select Rdb$Relation_Name, Rdb$Constraint_Name, Rdb$Index_Name "
                                  "From Rdb$Relation_Constraints "
                                  "Where Rdb$Constraint_Type = 'PRIMARY KEY' "
                                  "And Rdb$Constraint_Name Not Like '%PK\\_%' Escape '\\' "
                                  "Order By Rdb$Relation_Name");
  for (const auto& key : keys) {
    const std::string& table = key[0];
    const std::string& constraint = key[1];
    const std::string fields = IndexFields(FDatabase, key[2]);
    std::vector<TForeignKey> references;
    for (const auto& row : QueryTextRows(
             FDatabase,
             "Select rf.Rdb$Constraint_Name, rc.Rdb$Relation_Name, rc.Rdb$Index_Name, "
             "rf.Rdb$Update_Rule, rf.Rdb$Delete_Rule From Rdb$Ref_Constraints rf "
             "Join Rdb$Relation_Constraints rc On rf.Rdb$Constraint_Name = rc.Rdb$Constraint_Name "
             "And rf.Rdb$Const_Name_UQ = ? Order By rf.Rdb$Constraint_Name",
             {constraint}))
      references.push_back({row[0], row[1], IndexFields(FDatabase, row[2]),
                            ForeignKeyAction(row[3]), ForeignKeyAction(row[4])});
    for (const TForeignKey& reference : references)
      alter("Alter Table " + QuotedIdentifier(reference.Table) + " Drop Constraint " +
            QuotedIdentifier(reference.Name));
    alter("Alter Table " + QuotedIdentifier(table) + " Drop Constraint " +
          QuotedIdentifier(constraint));
    alter("Alter Table " + QuotedIdentifier(table) + " Add Constraint " +
          QuotedIdentifier("PK_" + table) + " Primary Key (" + fields + ")");
    for (const TForeignKey& reference : references)
      alter("Alter Table " + QuotedIdentifier(reference.Table) + " Add Constraint " +
            QuotedIdentifier(reference.Name) + " Foreign Key (" + reference.Fields +
            ") References " + QuotedIdentifier(table) + " (" + fields + ") On Update " +
            reference.OnUpdate + " On Delete " + reference.OnDelete);
  }
}

void TdmCreateDatabase::RunVersions(int32_t low, int32_t high) {
  FRunner = std::make_unique<TSQLScriptRunner>(FDatabase, FTransaction);
  FRunner->OnStatement = [](const std::string& statement) {
    LogDatabase(llDebug, "SQL Statement", RedactSQLPasswords(statement));
  };
  FRunner->OnError = [this](const std::string& statement, const std::exception& error) {
    const std::string shown = RedactSQLPasswords(statement);
    LogDatabase(llNone, "Script Error: SQL Command", shown);
    FFailedStatement = shown;
    FFailedMessage = error.what();
    if (LowerCase(Trim(statement).substr(0, 12)) == "create index") {
      LogDatabase(llNone, "Script Error: Ignored", shown);
      return true;
    }
    FSuccess = false;
    return false;
  };
  const int32_t count = FVersions.Count();
  for (int32_t i = 0; i < count; ++i) {
    Progress(RoundHalfEven(100.0 * i / count));
    TVersion& version = FVersions.Items(i);
    if (version.DBVersion() < low || version.DBVersion() > high) continue;
    LogDatabase(llInfo, "About to run Version", IntToStr(version.DBVersion()));
    if (version.DBVersion() >= 37 && version.DBVersion() <= 39) FixWrongPrimaryKeyNames();
    if (version.DBVersion() > 10) EnsureVersionAuditColumns();
    const int32_t scripts = version.ScriptCount();
    for (int32_t j = 0; j < scripts; ++j) {
      if (version.Script(j).empty()) continue;
      if (version.ShouldRunScript(j, FDatabase))
        RunScript(version.Script(j), version.DBVersion(), j);
      Progress(RoundHalfEven(
          (static_cast<double>(j) / (count * scripts) + static_cast<double>(i) / count) * 100.0));
    }
    if (OnVersionDone) OnVersionDone(version.DBVersion(), *this);
  }
  Progress(100);
  FRunner.reset();
}

void TdmCreateDatabase::RunScript(const std::string& fileName, int32_t dbVersion,
                                  int32_t scriptNo) {
  if (!FRunner) throw EkxCreateDatabase("RunScript outside a run of versions");
  const std::string text = GetScriptText(fileName);
  if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
  LogDatabase(llSecurity, "RunScript - before execute",
              Format("%s (version %d, script %d)", {fileName, dbVersion, scriptNo}));
  FSuccess = true;
  FFailedStatement.clear();
  FFailedMessage.clear();
  FRunner->Execute(text);
  LogDatabase(llSecurity, "RunScript - after execute", fileName);
  if (FTransaction.InTransaction()) FTransaction.Commit();
  LogDatabase(llSecurity, "RunScript - after commit", fileName);
}

bool TdmCreateDatabase::CreateDatabase(const std::string& path, int32_t target,
                                       const std::string& characterSet, bool replaceExisting,
                                       const std::string& host) {
  const std::string file = ResolvePath(path);
  TDBServer server;
  server.ServerName = host;
  server.DatabaseFileName = file;
  const bool local = IsLocalServer(host);
  if (replaceExisting && local && FileExists(file)) {
    ::chmod(file.c_str(), 0600);
    ::unlink(file.c_str());
    if (FileExists(file))
      throw EkxCreateDatabase(Format("Could not delete existing database file %s", {file}));
  }
  {
    TUIBDataBase creation;
    creation.SetDatabaseName(server.ConnectionName());
    creation.SetUserName(DatabaseAccountName(TDatabaseAccount::Administrator));
    creation.SetPassWord(AdministratorPassword(server));
    creation.SetAllowRemote(!host.empty());
    creation.CreateDatabase(PageSize, characterSet);
    creation.SetConnected(false);
  }
  int64_t sizeBefore = 0;
  if (local && !FileSize(file, sizeBefore))
    throw EkxCreateDatabase(Format("GetFileSize - file not found %s", {file}));
  CloseDatabase();
  ConnectToDatabase(server);
  try {
    RunVersions(0, target);
    GrantMissingDBAccessRights(FDatabase);
  } catch (...) {
    CloseDatabase();
    throw;
  }
  CloseDatabase();
  int64_t sizeAfter = 0;
  if (local && (!FileSize(file, sizeAfter) || sizeAfter <= sizeBefore))
    throw EkxCreateDatabase(Format("New database %s not changed by scripts", {file}));
  return true;
}

bool TdmCreateDatabase::UpgradeDatabase(const std::string& name, int32_t& current, int32_t target) {
  TDBServer server;
  const size_t colon = name.find(':');
  if (colon != std::string::npos && colon >= 2) {
    server.ServerName = name.substr(0, colon);
    server.DatabaseFileName = name.substr(colon + 1);
  } else {
    server.DatabaseFileName = colon == 0 ? name.substr(1) : name;
  }
  ConnectToDatabase(server);
  bool hasRecord = false;
  try {
    hasRecord = HasVersionRecord();
    current = hasRecord ? ReadDatabaseVersion() : 9;
  } catch (...) {
    CloseDatabase();
    throw;
  }
  CloseDatabase();
  if (!hasRecord)
    throw EkxCreateDatabase(Format(
        "Database %s has no version record: it is not a server database and is left unchanged",
        {name}));
  if (target == -1) target = GetCurrentVersion();
  if (target <= current) return true;
  const std::string text = Format("Upgrading database from V%d to V%d", {current, target});
  LogDatabase(llSecurity, text);
  SetServerStatus(text);
  LogDatabase(llSecurity, text, "Shutting down DB");
  ShutDownDatabase(server);
  bool reached = false;
  try {
    LogDatabase(llSecurity, text, "Preparing rollback point DB");
    const std::string copy = RollbackCopyName(server);
    if (IsLocalServer(server.ServerName)) CopyDatabaseFile(server.DatabaseFileName, copy);
    try {
      GrantMissingDBAccessRights(server.ConnectionName());
      LogDatabase(llSecurity, text, "Connecting to DB to run DB upgrade scripts");
      ConnectToDatabase(server);
      try {
        RunVersions(current + 1, target);
        // What the new versions brought is granted as well.
        GrantMissingDBAccessRights(FDatabase);
        current = ReadDatabaseVersion();
      } catch (...) {
        CloseDatabase();
        throw;
      }
      CloseDatabase();
      reached = current == target;
    } catch (...) {
      if (IsLocalServer(server.ServerName)) CopyDatabaseFile(copy, server.DatabaseFileName);
      ::unlink(copy.c_str());
      throw;
    }
    ::unlink(copy.c_str());
  } catch (...) {
    BringDatabaseOnline(server);
    throw;
  }
  BringDatabaseOnline(server);
  const std::string done = Format("Upgrading to database V%d successful", {target});
  LogDatabase(llSecurity, done);
  SetServerStatus(done);
  return reached;
}

}  // namespace kx
