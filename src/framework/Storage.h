// The configuration storage base: the storage adapters over one INI file each
// and the abstract store over the global, user and counter INI files. The
// concrete store with its file names is TkxIniStore (framework/IniStore.h).
//
// Thread safety: the store is used from every thread. The cached storages are
// created and released under the store's creation lock; the INI files of the
// concrete store serialise their own access; the protection and the observer
// list have their own locks. The use-global flag is an atomic Boolean.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/object/CreationLock.h"
#include "core/object/InterfacedObject.h"
#include "framework/StoreIntf.h"

namespace kx {

class TCustomIniFile;

// Raises EHL7ValidationError "Validation error" for a section name with a
// character below 32, "[" or "]", or empty after trimming; a key name likewise
// and also with "="; a value with a character below 32 other than the tab.
void ValidateStorageSection(const std::string& section);
void ValidateStorageKey(const std::string& key);
void ValidateStorageValue(const std::string& value);
// What a write validates: section and key, and the value when it is text.
void ValidateStorageWrite(const std::string& section, const std::string& key,
                          const std::string& value);
template <class T>
void ValidateStorageWrite(const std::string& section, const std::string& key, const T&) {
  ValidateStorageSection(section);
  ValidateStorageKey(key);
}

// The access protection through the registrar ("IkxStorageProtection"); raises
// "Nothing to implement IkxStorageProtection with" when none is registered.
IkxStorageProtectionPtr CreateStorageProtection();

// The part of IkxStorage that every storage answers the same way: the access
// protection (each storage holds its own, under its own lock, and asks it
// about itself) and the observers notified by UpdateFile.
class TkxProtectedStorage : public virtual IkxStorage {
 public:
  TkxProtectedStorage();
  ~TkxProtectedStorage() override;

  void CheckKeyAccess(const std::string& section, const std::string& key) override;
  bool IsKeyProtected(const std::string& section, const std::string& key) override;
  void CheckSectionAccess(const std::string& section) override;
  bool IsSectionProtected(const std::string& section) override;
  void CheckSectionsAccess(const TStringList& sections) override;
  IkxObserversPtr GetObservers() override { return FObservers; }
  IkxStorageProtectionPtr GetProtection() override;
  void SetProtection(const IkxStorageProtectionPtr& protection) override;

 protected:
  IkxObserversPtr FObservers;

 private:
  mutable std::mutex FProtectionLock;
  IkxStorageProtectionPtr FProtection;
};

// IkxStorage over one INI file, which it owns. Keys that its protection marks
// as protected are stored encrypted with the installation key of the folder of
// the INI file (framework/SecretProtection.h) and decrypted on reading.
class TkxStorageInterfaceAdapter : public TkxProtectedStorage {
 public:
  explicit TkxStorageInterfaceAdapter(std::unique_ptr<TCustomIniFile> iniFile);
  ~TkxStorageInterfaceAdapter() override;

#include "framework/StorageOperations.inc"

  // Re-writes the stored values of protected keys that are still in clear in
  // the protected form; answers how many were sealed.
  int SealProtectedValues();

 private:
  // The readers of the value rows. The stored text, decrypted when it is in
  // the protected form; the default when the key is missing.
  std::string ReadValue(const std::string& section, const std::string& key,
                        const std::string& defaultValue);
  // A protected integer is decrypted first and read as the database reads text.
  int32_t ReadWholeNumber(const std::string& section, const std::string& key, int32_t defaultValue);
  bool ReadFlag(const std::string& section, const std::string& key, bool defaultValue);
  // The stored text parsed; the default when it is empty or does not parse.
  template <bool (*Parse)(std::string_view, double&)>
  double ReadParsed(const std::string& section, const std::string& key, double defaultValue);
  // Stores text, encrypted when the key is protected.
  void StoreValue(const std::string& section, const std::string& key, const std::string& value);
  std::string KeyFolder() const;
  // The installation key is usable; a missing one is made only while the file
  // holds no protected value.
  void EnsureKey();
  bool HoldsProtectedValue();

  std::unique_ptr<TCustomIniFile> FIniFile;
};

class TkxGlobalStorageAdapter : public TkxStorageInterfaceAdapter, public IkxGlobalStorage {
 public:
  using TkxStorageInterfaceAdapter::TkxStorageInterfaceAdapter;
};
class TkxUserStorageAdapter : public TkxStorageInterfaceAdapter, public ikxUserStorage {
 public:
  using TkxStorageInterfaceAdapter::TkxStorageInterfaceAdapter;
};
class TkxCounterStorageAdapter : public TkxStorageInterfaceAdapter, public IkxCounterStorage {
 public:
  using TkxStorageInterfaceAdapter::TkxStorageInterfaceAdapter;
};

// ISync whose brackets do nothing.
class TkxStorageCore : public TkxInterfacedObject, public virtual ISync {
 public:
  void Lock() override {}
  void LockExclusive() override {}
  void Unlock() override {}
  void UnlockExclusive() override {}
};

// The abstract store: its own IkxStorage operations go to the global storage
// while the use-global flag is set, else to the user storage.
class TkxStorageBase : public TkxStorageCore,
                       public virtual IkxStore,
                       public virtual IkxFormSettings,
                       public TkxProtectedStorage {
 public:
  TkxStorageBase();
  ~TkxStorageBase() override;

  // --- IkxStore
  void SetUseGlobal(bool value) override { FUseGlobal.store(value); }
  bool GetUseGlobal() override { return FUseGlobal.load(); }
  IkxFormSettingsPtr FormSettings() override;
  std::string GlobalFileName() override;
  std::string UserFileName() override;
  ikxUserStoragePtr UserStorage() override;
  IkxGlobalStoragePtr GlobalStorage() override;
  IkxCounterStoragePtr CounterStorage() override;
  void Lock() override {}
  void Unlock() override {}
  void LockExclusive() override {}
  void UnlockExclusive() override {}
  void ReleaseStorages() override;
  void SealProtectedKeys() override;

  // --- IkxStorage (forwarded; the protection is the store's own)
#include "framework/StorageOperations.inc"

  // --- IkxFormSettings (each switches the store to the user storage)
  bool RestoreFormState(IkxFormPlacement& form) override;
  void ExportGlobalStore(TStringList& lines, bool includeProtected) override;
  int32_t ReadComponentInteger(const std::string& ownerName,
                               const std::string& componentName) override;
  int32_t ReadOptionInteger(const std::string& name) override;
  std::string ReadOptionString(const std::string& name) override;
  bool ReadOptionBool(const std::string& name, bool defaultValue) override;
  void WriteComponentInteger(const std::string& ownerName, const std::string& componentName,
                             int32_t value) override;
  void SaveFormState(IkxFormPlacement& form) override;
  void WriteOptionInteger(const std::string& name, int32_t value) override;
  void WriteOptionString(const std::string& name, const std::string& value) override;
  void WriteOptionBool(const std::string& name, bool value) override;

 protected:
  // Each answers a new INI file (the concrete store decides the files).
  virtual std::unique_ptr<TCustomIniFile> OpenMainStore() = 0;
  virtual std::unique_ptr<TCustomIniFile> OpenUserStore() = 0;
  virtual std::unique_ptr<TCustomIniFile> OpenCounterStore() = 0;
  // After the protected values are sealed in the global storage: remove them
  // from files that still hold them in clear (the concrete store's legacy
  // files). The base does nothing.
  virtual void ScrubLegacyFiles(IkxStorage& global) {}

 private:
  IkxStorage& Current();

  std::atomic<bool> FUseGlobal{true};
  TkxCreationLock FStorageLock;
  IkxGlobalStoragePtr FGlobalStorage;
  ikxUserStoragePtr FUserStorage;
  IkxCounterStoragePtr FCounterStorage;
};

}  // namespace kx
