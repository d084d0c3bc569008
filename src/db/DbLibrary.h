// The database layer's registration with the framework.
#pragma once

namespace kx {

// Turns the statement log switches on from the command line ("-enablesqllogging",
// "-enablesqlresultlogging", any letter case) and from DBMaintenance/
// enablesqllogging and enablesqlresultlogging. It only turns switches on, so
// the settings never undo a switch given on the command line.
void ApplySQLLogSwitches();

// Registers the access object's steps (db/UIBDataIntf.h), the start-up step
// "kxSQLQueryBase" (priority 101) that runs ApplySQLLogSwitches and the
// start-up step "DBAccounts" (priority 1300) that makes the database account
// passwords still missing (db/DbAccounts.h).
void RegisterDb();

}  // namespace kx
