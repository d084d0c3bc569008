#include "framework/IniStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/system/SystemInfo.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/IniDatabaseIntf.h"
#include "framework/SecretProtection.h"
#include "platform/CustomIniFile.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* ImportedSuffix = ".imported";
constexpr const char* UserConfigurationFileName = "UserConfiguration.ini";

IkxIniDatabaseProviderPtr IniDatabaseProvider() {
  auto provider = RegistrarGet<IkxIniDatabaseProvider>("ANY", true);
  if (!provider) throw Exception("Nothing to implement IkxIniDatabaseProvider with");
  return provider;
}

// A unique, empty, private file beside target to build the new database in.
std::string NewTemporaryBeside(const std::string& target) {
  return CreateUniqueFile(target + ".new-XXXXXX");
}

void MakePrivate(const std::string& fileName) {
  ::chmod(fileName.c_str(), 0600);
}

}  // namespace

std::string TkxIniStore::GetMainStoreName() {
  std::string target;
  if (GetTargetSwitch(target)) return target;
  std::string base;
  if (!GetInstallSwitch(base)) base = ProgramFileName();
  return GetFramework()->MainDirectory() + ChangeFileExt(ExtractFileName(base), ".ini");
}

std::string TkxIniStore::GetUserStoreName() {
  std::string user;
  if (!SameText(RegistrarMode(), "DESIGN")) user = GetWindowsUserName();
  // A user name becomes a file name: anything that could leave the folder
  // falls back to the default store.
  if (user.empty() || user == "." || user == ".." || user.find_first_of("/\\") != std::string::npos)
    user = "Default";
  return GetFramework()->MainDirectory() + user + ".ini";
}

std::unique_ptr<TCustomIniFile> TkxIniStore::OpenMainStore() {
  return OpenIniDatabase(GetMainStoreName());
}

std::unique_ptr<TCustomIniFile> TkxIniStore::OpenUserStore() {
  return OpenIniDatabase(GetUserStoreName());
}

std::unique_ptr<TCustomIniFile> TkxIniStore::OpenCounterStore() {
  return OpenIniDatabase(ChangeFileExt(GetMainStoreName(), ".cnt"));
}

std::unique_ptr<TCustomIniFile> TkxIniStore::OpenIniDatabase(const std::string& name) {
  IkxIniDatabaseProviderPtr provider = IniDatabaseProvider();
  const std::string database = ChangeFileExt(name, ".db3");
  if (!FileExists(database)) {
    // First start: the database is built complete under a temporary name and
    // linked into place, so a failed import leaves no half-filled store behind
    // (the next start tries again) and two processes starting at once end up
    // with one store, imported once.
    // Fails closed before anything is imported: nothing protected ever lands
    // in a new store in clear because its key turned out unusable later.
    EnsureInstallationKey(ExtractFilePath(database), [] { return true; });
    const std::string building = NewTemporaryBeside(database);
    try {
      provider->OpenIniDatabase(building).reset();
      const bool hasOldIni = FileExists(name);
      if (hasOldIni) {
        TMemIniFile old(name);
        provider->ImportIniFile(building, old);
      }
      const std::string userConfiguration = ExtractFilePath(name) + UserConfigurationFileName;
      const bool hasUserConfiguration = FileExists(userConfiguration);
      std::string redacted;
      if (hasUserConfiguration)
        redacted = provider->ImportUserConfiguration(building, ReadFileToString(userConfiguration));
      if (::link(building.c_str(), database.c_str()) == 0) {
        if (hasOldIni) {
          // A failure to rename is ignored: the store exists now, so the file
          // is not imported again.
          if (RenameFile(name, name + ImportedSuffix)) MakePrivate(name + ImportedSuffix);
        }
        if (hasUserConfiguration) {
          // Only the copy without secret values stays on disk.
          const std::string imported = userConfiguration + ImportedSuffix;
          WriteStringToFileAtomic(imported, redacted);
          MakePrivate(imported);
          DeleteFile(userConfiguration);
        }
      } else if (errno != EEXIST) {
        RaiseLastOSError(errno);
      }
      ::unlink(building.c_str());
    } catch (...) {
      ::unlink(building.c_str());
      throw;
    }
  }
  return provider->OpenIniDatabase(database);
}

void TkxIniStore::ScrubLegacyFiles(IkxStorage& global) {
  const std::string imported = GetMainStoreName() + ImportedSuffix;
  if (!FileExists(imported)) return;
  TMemIniFile ini(imported);
  bool changed = false;
  TStringList sections;
  ini.ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    TStringList keys;
    ini.ReadSection(sections[s], keys);
    for (int k = 0; k < keys.Count(); ++k) {
      if (global.IsKeyProtected(sections[s], keys[k])) {
        ini.DeleteKey(sections[s], keys[k]);
        changed = true;
      }
    }
  }
  if (changed) ini.UpdateFile();
  MakePrivate(imported);
}

void RegisterIniStore() {
  RegistrarRegister<IkxStore, TkxIniStore>("ANY");
}

}  // namespace kx
