// Database-level maintenance: connection strings, the engine's version, access
// rights of the two server accounts, and taking a database offline for an
// upgrade and online again.
//
// Firebird 3 cannot hand tables to another owner, so ownership is never
// changed: the owner's objects are granted to both accounts instead.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

class TUIBDataBase;

// A database as the maintenance code addresses it.
struct TDBServer {
  std::string ServerName;  // host; empty for this process's embedded engine
  std::string DatabaseFileName;
  std::string BackupFileName;
  std::string UserName;
  std::string Password;
  std::string Port;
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

// Where older engines handed every object to ORVANEDBA, Firebird 3 keeps the
// owner: both accounts get their rights through grants.
void ChangeOwnershipOfAllObjects(const TDBServer& server);

}  // namespace kx
