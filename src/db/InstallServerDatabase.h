// Installation of the server database on a new installation: refused when the
// configured database already answers; otherwise the database is created from
// the compiled-in scripts with the host, folder and file name the operator
// confirms. Headless: the values come from DATABASE/PATH (or the switch's
// argument) and errors go to the prompt (framework/PromptIntf.h).
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// What the installation window shows and edits.
class TfrmInstallServerDB {
 public:
  static constexpr const char* Caption = "Installing Server Database";
  static constexpr const char* WaitText = "Please wait. Creating database...";

  // Fills host, folder and file name from DATABASE/PATH.
  TfrmInstallServerDB();

  std::string DBHost;
  std::string Path;    // the folder
  std::string DBName;  // the file name
  // "Database version: <n>" after each version reached.
  std::string AfterScriptLabel;
  int32_t Progress = 0;
  bool StartEnabled = true;

  // Writes DATABASE/PATH first (host ":" path, or the path alone for a blank
  // host), then creates the database up to the expected version. A failure
  // is shown as "An error occurred creating database.\r\n\r\n <message>" and
  // answers false, leaving the values for another attempt.
  bool CreateDB();
};

// Raises "Database is already set up. Aborting installation. (<message>)"
// when the configured database answers; otherwise creates it. database, when
// not empty, replaces DATABASE/PATH ("host:path" or a path). Answers whether
// the creation succeeded.
bool InstallServerDatabase(const std::string& database = {});

}  // namespace kx
