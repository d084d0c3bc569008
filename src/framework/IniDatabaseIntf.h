// What the configuration store needs of the SQLite stores library: INI files
// kept in SQLite database files, the import of the legacy user configuration
// file and the per-user configuration object. The SQLite stores library
// registers its implementation with the registrar under "IkxIniDatabaseProvider"
// (RegisterSQLiteStores), so the framework never includes its headers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class TCustomIniFile;
class TMemIniFile;
class IUserConfiguration;

class IkxIniDatabaseProvider : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0D8E3B51-6C2F-4A7E-9F14-3B5E2A9C7D61}");
  static constexpr std::string_view RegistryName = "IkxIniDatabaseProvider";
  // A thread-safe INI file over the database file; creates the file (mode
  // 0600) and its tables when missing. Database errors raise.
  virtual std::unique_ptr<TCustomIniFile> OpenIniDatabase(const std::string& databaseFileName) = 0;
  // Copies every section and key of the INI file into the database file's
  // INI tables, all in one transaction.
  virtual void ImportIniFile(const std::string& databaseFileName, TMemIniFile& source) = 0;
  // Copies the user-configuration sections of the INI text into the tables of
  // the database file; secret values (two-factor keys) are stored in the
  // protected form. Answers the INI text with those secret values removed,
  // which is what may stay on disk as the imported copy.
  virtual std::string ImportUserConfiguration(const std::string& databaseFileName,
                                              const std::string& iniText) = 0;
  // The per-user configuration over the store's global file.
  virtual std::shared_ptr<IUserConfiguration> CreateUserConfiguration(
      const std::string& storeFileName) = 0;
};
using IkxIniDatabaseProviderPtr = std::shared_ptr<IkxIniDatabaseProvider>;

}  // namespace kx
