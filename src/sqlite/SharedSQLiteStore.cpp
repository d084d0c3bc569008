#include "sqlite/SharedSQLiteStore.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "core/object/Registrar.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "sqlite/DISQLite3IniFile.h"

namespace kx {

namespace {

struct TSharedStoreSettings {
  std::mutex Lock;
  std::string CommonDirectory = DefaultCommonDirectory;
  std::string SettingsFile = DefaultSharedSettingsFile;
};

TSharedStoreSettings& Settings() {
  static TSharedStoreSettings settings;
  return settings;
}

std::string WithTrailingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::unique_ptr<TCustomIniFile> OpenSharedFile(const std::string& fileName) {
  if (!FileExists(fileName)) ImportSharedSettings(fileName, SharedSettingsFile());
  return std::make_unique<TDISQLite3ThreadsafeIniFile>(fileName);
}

}  // namespace

void SetCommonDirectory(const std::string& folder) {
  std::lock_guard lock(Settings().Lock);
  Settings().CommonDirectory = WithTrailingSlash(folder);
}

std::string CommonDirectory() {
  std::lock_guard lock(Settings().Lock);
  return Settings().CommonDirectory;
}

void SetSharedSettingsFile(const std::string& fileName) {
  std::lock_guard lock(Settings().Lock);
  Settings().SettingsFile = fileName;
}

std::string SharedSettingsFile() {
  std::lock_guard lock(Settings().Lock);
  return Settings().SettingsFile;
}

void AppendSubSections(const TStrings& sections, const std::string& prefix, TStrings& names) {
  if (prefix.empty()) return;
  const bool endsWithSeparator = prefix.back() == '\\' || prefix.back() == '/';
  // The character after a prefix without its own separator is taken to be one.
  const size_t start = endsWithSeparator ? prefix.size() : prefix.size() + 1;
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string section = sections[i];
    if (!StartsStr(prefix, section)) continue;
    names.Add(section.size() > start ? section.substr(start) : std::string());
  }
}

void ImportSharedSettings(const std::string& databaseFileName, const std::string& sourceFileName) {
  const std::string folder = ExtractFilePath(databaseFileName);
  if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
  TMemIniFile source(sourceFileName);
  TStringList sections;
  source.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    TStringList keys;
    source.ReadSection(sections[i], keys);
    for (int k = 0; k < keys.Count(); ++k)
      ValidateStorageWrite(sections[i], keys[k], source.ReadString(sections[i], keys[k], ""));
  }
  const std::string building = CreateUniqueFile(databaseFileName + ".new-XXXXXX");
  try {
    TDISQLite3IniFile(building).CopyFrom(source);
    // Two programs starting at once: the first link wins, the other's copy
    // (of the same source) is dropped.
    if (::link(building.c_str(), databaseFileName.c_str()) != 0 && errno != EEXIST)
      RaiseLastOSError(errno);
    ::unlink(building.c_str());
  } catch (...) {
    ::unlink(building.c_str());
    throw;
  }
}

TSharedSQLiteStore::TSharedSQLiteStore()
    : TSharedSQLiteStore(CommonDirectory() + SharedStoreFileName) {}

TSharedSQLiteStore::TSharedSQLiteStore(const std::string& fileName)
    : TSharedStorageAdapter(OpenSharedFile(fileName)) {}

TSharedStorageAdapter::TSharedStorageAdapter(std::unique_ptr<TCustomIniFile> engine)
    : TkxStorageInterfaceAdapter(std::move(engine)) {}

void TSharedStorageAdapter::ReadSubSections(const std::string& prefix, TStrings& names) {
  if (prefix.empty()) return;
  TStringList sections;
  ReadSections(sections);
  AppendSubSections(sections, prefix, names);
}

void RegisterSharedSQLiteStore() {
  RegistrarRegister<IkxSharedStorage, TSharedSQLiteStore>("ANY");
  RegistrarRegister<IkxSharedStorage, TSharedSQLiteStore>("TServerFramework");
}

void UnregisterSharedSQLiteStore() {
  RegistrarUnregister<IkxSharedStorage, TSharedSQLiteStore>("ANY");
  RegistrarUnregister<IkxSharedStorage, TSharedSQLiteStore>("TServerFramework");
}

}  // namespace kx
