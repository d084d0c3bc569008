// The layered shared store of a program that moves between machines: three
// INI database files seen as one storage. Reads take the machine's override
// when the overrides file holds the key, else the program's own value, else
// the machine's default, else the caller's default; writes, listings and
// deletions reach only the program's own store.
//
// The machine-wide files "OV_MobileSharedStore.Defaults.db3" and
// "OV_MobileSharedStore.Overrides.db3" in the common folder are optional:
// unless the program is started with -use_common_mobile_shared_stores, a
// missing one is replaced by a stub that holds nothing (decided once, when
// the store is made). The program's own file is its store name with
// ".mshared.db3" appended (programs have no extension here); when it is
// first made, the legacy text INI file with ".srv" appended is imported and
// renamed with ".imported" appended.
//
// Thread safety: as the shared store's. A layered read asks up to three
// stores one after another and is not atomic against a concurrent write.
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "framework/ServiceIntf.h"
#include "framework/Storage.h"

namespace kx {

inline constexpr const char* UseCommonMobileSharedStoresSwitch = "use_common_mobile_shared_stores";

// An INI engine that holds nothing: reads answer their defaults, writes are
// dropped, listings leave the caller's list as it is.
class TStubIniFile;

class TMobileSharedSQLiteStoreAggregate : public TkxInterfacedObject,
                                          public TkxProtectedStorage,
                                          public virtual IkxSharedStorage {
 public:
  // The program's store is the target switch's value or the main folder and
  // the program's file name; the optional files are in CommonDirectory().
  TMobileSharedSQLiteStoreAggregate();
  TMobileSharedSQLiteStoreAggregate(const std::string& ownBaseName,
                                    const std::string& commonDirectory, bool forceCommonFiles);

  bool SectionExists(const std::string& section) override;
#define KX_STORAGE_VALUE(Name, Type, ToText, Reader)                                              \
  Type Read##Name(const std::string& section, const std::string& key,                             \
                  TStorageParam<Type> defaultValue) override;                                     \
  void Write##Name(const std::string& section, const std::string& key, TStorageParam<Type> value) \
      override;
#include "framework/StorageValues.def"
  void ReadSection(const std::string& section, TStringList& names) override;
  void ReadSections(TStringList& names) override;
  void ReadSectionValues(const std::string& section, TStringList& lines) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& key) override;
  std::string GetFileName() override;
  IkxObserversPtr GetObservers() override;
  void UpdateFile() override;
  bool ValueExists(const std::string& section, const std::string& key) override;
  void ReadSubSections(const std::string& prefix, TStrings& names) override;

 private:
  std::shared_ptr<IkxSharedStorage> FOwn;
  std::shared_ptr<IkxSharedStorage> FOverrides;
  std::shared_ptr<IkxSharedStorage> FDefaults;
};

// Registers the layered store for IkxSharedStorage under "ANY" (the program
// that moves between machines asks with that tag; the server asks with
// "TServerFramework" and gets the machine-wide store), and undoes it.
void RegisterMobileSharedStore();
void UnregisterMobileSharedStore();

}  // namespace kx
