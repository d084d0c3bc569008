#include "sqlite/MobileSharedStore.h"

#include "core/object/Registrar.h"

#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "platform/CustomIniFile.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "sqlite/DISQLite3IniFile.h"
#include "sqlite/SharedSQLiteStore.h"

namespace kx {

class TStubIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;
  std::string ReadString(const std::string&, const std::string&,
                         const std::string& defaultValue) override {
    return defaultValue;
  }
  void WriteString(const std::string&, const std::string&, const std::string&) override {}
  void ReadSection(const std::string&, TStrings&) override {}
  void ReadSections(TStrings&) override {}
  void ReadSectionValues(const std::string&, TStrings&) override {}
  void EraseSection(const std::string&) override {}
  void DeleteKey(const std::string&, const std::string&) override {}
  bool SectionExists(const std::string&) override { return false; }
  bool ValueExists(const std::string&, const std::string&) override { return false; }
  void UpdateFile() override {}
};

namespace {

constexpr const char* OwnStoreSuffix = ".mshared.db3";
constexpr const char* LegacySuffix = ".srv";
constexpr const char* ImportedSuffix = ".imported";
constexpr const char* DefaultsFileName = "OV_MobileSharedStore.Defaults.db3";
constexpr const char* OverridesFileName = "OV_MobileSharedStore.Overrides.db3";

// "-name" or "/name", letter case ignored.
bool SwitchGiven(const std::string& name) {
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument.size() == name.size() + 1 && (argument[0] == '-' || argument[0] == '/') &&
        SameText(argument.substr(1), name))
      return true;
  }
  return false;
}

std::shared_ptr<IkxSharedStorage> OpenOwnStore(const std::string& baseName) {
  const std::string fileName = baseName + OwnStoreSuffix;
  if (!FileExists(fileName)) {
    const std::string legacy = baseName + LegacySuffix;
    ImportSharedSettings(fileName, legacy);
    // A missing legacy file is no error: there is nothing to rename.
    if (FileExists(legacy)) RenameFile(legacy, legacy + ImportedSuffix);
  }
  return TkxInterfacedObject::Create<TSharedStorageAdapter>(
      std::make_unique<TDISQLite3ThreadsafeIniFile>(fileName));
}

std::shared_ptr<IkxSharedStorage> OpenOptionalStore(const std::string& fileName, bool force) {
  if (force || FileExists(fileName)) {
    // Forced files are made where they belong, the common folder included.
    ForceDirectories(ExtractFilePath(fileName));
    return TkxInterfacedObject::Create<TSharedStorageAdapter>(
        std::make_unique<TDISQLite3ThreadsafeIniFile>(fileName));
  }
  try {
    GetFramework()->Log()->Log(3, Format("%s does not exist so stub store in use. ", {fileName}),
                               Format("To force creation of this file use -%s startup parameter ",
                                      {std::string(UseCommonMobileSharedStoresSwitch)}));
  } catch (const std::exception&) {
    // Without a framework log the stub is still used.
  }
  return TkxInterfacedObject::Create<TSharedStorageAdapter>(
      std::make_unique<TStubIniFile>(fileName));
}

std::string OwnBaseName() {
  std::string target;
  if (GetTargetSwitch(target)) return target;
  return GetFramework()->MainDirectory() + ExtractFileName(ProgramFileName());
}

}  // namespace

TMobileSharedSQLiteStoreAggregate::TMobileSharedSQLiteStoreAggregate()
    : TMobileSharedSQLiteStoreAggregate(OwnBaseName(), CommonDirectory(),
                                        SwitchGiven(UseCommonMobileSharedStoresSwitch)) {}

TMobileSharedSQLiteStoreAggregate::TMobileSharedSQLiteStoreAggregate(
    const std::string& ownBaseName, const std::string& commonDirectory, bool forceCommonFiles)
    : FOwn(OpenOwnStore(ownBaseName)),
      FOverrides(OpenOptionalStore(commonDirectory + OverridesFileName, forceCommonFiles)),
      FDefaults(OpenOptionalStore(commonDirectory + DefaultsFileName, forceCommonFiles)) {}

bool TMobileSharedSQLiteStoreAggregate::SectionExists(const std::string& section) {
  return FOwn->SectionExists(section);
}

// Override, then the program's own value, then the machine's default, then
// the caller's.
#define KX_STORAGE_VALUE(Name, Type, ToText, Reader)                                          \
  Type TMobileSharedSQLiteStoreAggregate::Read##Name(                                         \
      const std::string& section, const std::string& key, TStorageParam<Type> defaultValue) { \
    const bool overridden = FOverrides->ValueExists(section, key);                            \
    const Type machineDefault = FDefaults->Read##Name(section, key, defaultValue);            \
    return overridden ? FOverrides->Read##Name(section, key, machineDefault)                  \
                      : FOwn->Read##Name(section, key, machineDefault);                       \
  }                                                                                           \
  void TMobileSharedSQLiteStoreAggregate::Write##Name(                                        \
      const std::string& section, const std::string& key, TStorageParam<Type> value) {        \
    FOwn->Write##Name(section, key, value);                                                   \
  }
#include "framework/StorageValues.def"

void TMobileSharedSQLiteStoreAggregate::ReadSection(const std::string& section,
                                                    TStringList& names) {
  FOwn->ReadSection(section, names);
}

void TMobileSharedSQLiteStoreAggregate::ReadSections(TStringList& names) {
  FOwn->ReadSections(names);
}

void TMobileSharedSQLiteStoreAggregate::ReadSectionValues(const std::string& section,
                                                          TStringList& lines) {
  FOwn->ReadSectionValues(section, lines);
}

void TMobileSharedSQLiteStoreAggregate::EraseSection(const std::string& section) {
  FOwn->EraseSection(section);
}

void TMobileSharedSQLiteStoreAggregate::DeleteKey(const std::string& section,
                                                  const std::string& key) {
  FOwn->DeleteKey(section, key);
}

std::string TMobileSharedSQLiteStoreAggregate::GetFileName() {
  return FOwn->GetFileName();
}

IkxObserversPtr TMobileSharedSQLiteStoreAggregate::GetObservers() {
  return FOwn->GetObservers();
}

void TMobileSharedSQLiteStoreAggregate::UpdateFile() {
  FOwn->UpdateFile();
}

bool TMobileSharedSQLiteStoreAggregate::ValueExists(const std::string& section,
                                                    const std::string& key) {
  return FOverrides->ValueExists(section, key) || FOwn->ValueExists(section, key) ||
         FDefaults->ValueExists(section, key);
}

void TMobileSharedSQLiteStoreAggregate::ReadSubSections(const std::string& prefix,
                                                        TStrings& names) {
  FOwn->ReadSubSections(prefix, names);
}

void RegisterMobileSharedStore() {
  RegistrarRegister<IkxSharedStorage, TMobileSharedSQLiteStoreAggregate>("ANY");
}

void UnregisterMobileSharedStore() {
  RegistrarUnregister<IkxSharedStorage, TMobileSharedSQLiteStoreAggregate>("ANY");
}

}  // namespace kx
