// Runs a script in the interactive-SQL dialect of the schema scripts on an
// attached database: statements end with the current terminator (SET TERM
// switches it), COMMIT WORK commits and goes on in a new transaction, SET
// AUTODDL ON/OFF says whether statements other than INSERT, UPDATE, DELETE and
// SELECT are committed as they complete (on at first, carried over from one
// script to the next of one runner), SET SQL DIALECT 3 and SET NAMES are
// accepted; everything else goes to the engine as it stands (SET GENERATOR,
// COMMENT ON, DDL, DML, EXECUTE BLOCK). The last statement may lack its
// terminator.
//
// Thread safety: one runner, its connection and transaction, one thread.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kx {

class TUIBDataBase;
class TUIBTransaction;

// The statement with every password literal replaced: the word or quoted
// text after PASSWORD (any letter case) reads "[redacted]". For logging.
std::string RedactSQLPasswords(const std::string& statement);

class TSQLScriptRunner {
 public:
  TSQLScriptRunner(TUIBDataBase& database, TUIBTransaction& transaction);

  // Each statement before it runs, as the engine gets it.
  std::function<void(const std::string& statement)> OnStatement;
  // A statement failed: true lets the script go on with the next statement;
  // false (or no handler) ends the run with the error.
  std::function<bool(const std::string& statement, const std::exception& error)> OnError;

  // Runs the script; the transaction is started when it is not active and
  // left active at the end (the caller commits).
  void Execute(const std::string& script);

  bool AutoDDL() const { return FAutoDDL; }

 private:
  void RunStatement(const std::string& statement);
  void CommitWork();

  TUIBDataBase& FDatabase;
  TUIBTransaction& FTransaction;
  bool FAutoDDL = true;
};

}  // namespace kx
