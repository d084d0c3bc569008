// Database-level maintenance: connection strings, the engine's version, access
// rights of the two server accounts, and taking a database offline for an
// upgrade and online again.
//
// Firebird 3 cannot hand tables to another owner, so ownership is never
// changed: the owner's objects are granted to both accounts instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

class TUIBDataBase;

// The rows of a query in a transaction of its own, each column as trimmed
// text; the parameters are bound in order as texts.
std::vector<std::vector<std::string>> QueryTextRows(TUIBDataBase& database, const std::string& sql,
                                                    const std::vector<std::string>& params = {});
// Runs each statement in a committed transaction of its own (DDL must be
// committed before the next statement can use it); a failure rolls back its
// own statement and raises.
void ExecuteEachCommitted(TUIBDataBase& database, const std::vector<std::string>& statements);

// A database as the maintenance code addresses it.
struct TDBServer {
  std::string ServerName;  // host; empty for this process's embedded engine
  std::string DatabaseFileName;
  std::string BackupFileName;
  std::string UserName;
  std::string Password;
  std::string Port;
  // Backup and restore: the database's folder, the backup folder, the
  // retention of its backups (0 careful, 1 moderate, 2 aggressive) and the
  // level of an incremental backup.
  std::string DatabaseFolder;
  std::string BackupDirectory;
  uint8_t DeleteStrategy = 0;
  uint8_t BackupLevel = 0;
  // "host:path", or the path alone without a host (never ":path", which the
  // engine does not open).
  std::string ConnectionName() const;
};

// True for an empty host, "127.0.0.1" and "localhost" (any letter case).
bool IsLocalServer(const std::string& host);

// "\\host[@port]\path", "host[/port]:path", "proto://host[:port]/path" or a
// path alone (also with a drive letter); Port is "3050" unless given, empty
// for a path alone.
TDBServer ParseDatabaseConnectionString(const std::string& text);

// The engine's version from "Firebird " on ("Firebird 3.0" for the text
// "LI-V3.0.11.33703 Firebird 3.0"); asked as SYSDBA.
std::string GetServerVersionText(const TDBServer& server);
bool ServerVersionIs_3_0(const TDBServer& server);

// The highest recorded database version, 0 without rows (as SYSDBA).
int32_t DBVersion(const TDBServer& server);

// Takes the database offline for everyone but its owner and SYSDBA (forced,
// no wait) and waits until the application account is refused; and back.
// Each raises "WaitFor Shutdown Failed" / "WaitFor BringOnline Failed" when
// the state does not show within 15 attempts a second apart.
void ShutDownDatabase(const TDBServer& server);
void BringDatabaseOnline(const TDBServer& server);

// Grants every user table and view (ALL), every procedure (EXECUTE) and every
// user generator (USAGE) to ORVANEAPP and ORVANEDBA, each in its own committed
// transaction; grants already held are harmless to repeat.
void GrantMissingDBAccessRights(TUIBDataBase& database);
// The same on the named database, attached as SYSDBA.
void GrantMissingDBAccessRights(const std::string& connectionString);

// Repairs of databases that older versions left incomplete, as ORVANEDBA on
// the named database; each does nothing when the object is there already or
// its table lacks the column. Names are fixed identifiers of the schema
// (letters, digits, "_" and "$"); anything else is refused.
void AddField(const std::string& connectionString, const std::string& table,
              const std::string& column, const std::string& type);
void EnsureIndexIsPresent(const std::string& connectionString, const std::string& index,
                          const std::string& table, const std::string& column);
void EnsureTransportAckIndexIsPresent(const std::string& connectionString);
void EnsureCopiesToAckDeliveredIndexIsPresent(const std::string& connectionString);
void EnsureOrderArchiveSecurityField(const std::string& connectionString);

// Gives every listed blob column (db/BlobColumns.def) of the database its
// sub-type: text 1, binary 0. A column is converted through a temporary
// column, each step committed on its own, so a failure leaves the data in the
// old column or, after its drop, in TMP<column>. As ORVANEDBA.
void EnsureBlobSubTypesAreCorrect(const std::string& connectionString);
// Before a conversion to UTF8: the blob sub-types repaired and the word
// tables of the full-text index (user tables whose name ends in IDX) dropped,
// to be rebuilt afterwards.
void PrepareDBForUTF8Conversion(const std::string& connectionString);

// The database's default character set, trimmed; raises "No default character
// set obtained in GetDatabaseDefaultCharacterSet" when there is none.
std::string GetDatabaseDefaultCharacterSet(const std::string& connectionString);
bool IsNotUTF8Database(const std::string& connectionString);

// Where older engines handed every object to ORVANEDBA, Firebird 3 keeps the
// owner: both accounts get their rights through grants.
void ChangeOwnershipOfAllObjects(const TDBServer& server);

}  // namespace kx
