// The SQLite stores library's services to the framework: INI files in SQLite
// database files for the configuration store, the import of the legacy user
// configuration file and the per-user configuration object.
#pragma once

#include <memory>
#include <string>

#include "framework/IniDatabaseIntf.h"

namespace kx {

class TMemIniFile;

// Direct import of user-configuration INI text (mode 0): each section
// "UserConfiguration.<table>" of a known table with keys "row[<id>].<column>"
// (optionally "row[<id>].encoding[base64].<column>") becomes rows of that
// table; unknown tables and columns are ignored; values are bound, never
// spliced into SQL. The setting "totpAuthenticationKey" is stored protected.
// Answers the text with the secret values removed.
std::string ImportUserConfiguration(const std::string& databaseFileName,
                                    const std::string& iniText);

// The user configuration object on the database file (its tables made when
// missing).
std::shared_ptr<IUserConfiguration> OpenUserConfiguration(const std::string& fileName);
// ValidateDatabase (sqlite/ConvertibleDatabaseIni.h), then, when the file is
// sound, OpenUserConfiguration.
bool ValidateAndOpenUserConfiguration(const std::string& fileName, std::string& message,
                                      std::shared_ptr<IUserConfiguration>& configuration);

// Registers the provider as "IkxIniDatabaseProvider" under "ANY".
void RegisterSQLiteStores();

}  // namespace kx
