// The configuration store's interfaces. Every setting of the server lives in
// sections and keys of INI-style storages: the global storage shared by every
// user of the installation, the per-user storage and the counter storage.
// The framework hands the store out as IkxStore and the global storage as
// IkxStorage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/errors/ExceptionFactory.h"
#include "core/object/ObjectFwd.h"
#include "platform/Interface.h"

namespace kx {

class TStringList;
class IkxStorage;

// Access protection of a storage's sections and keys: protected items are
// refused to remote configuration access and left out of exports, and the
// store keeps protected key values encrypted at rest. Thread safe.
class IkxStorageProtection : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3B413CCB-0CB5-410C-AB71-750E2151D380}");
  static constexpr std::string_view RegistryName = "IkxStorageProtection";
  using TKeyTest =
      std::function<bool(const std::string& section, const std::string& key, IkxStorage* storage)>;
  using TSectionTest = std::function<bool(const std::string& section, IkxStorage* storage)>;

  // Raise EHL7AccessException "Access Denied" when the item is protected.
  virtual void CheckKeyAccess(const std::string& section, const std::string& key,
                              IkxStorage* storage) = 0;
  virtual void CheckSectionAccess(const std::string& section, IkxStorage* storage) = 0;
  virtual void CheckSectionsAccess(const TStringList& sections, IkxStorage* storage) = 0;
  virtual bool IsKeyProtected(const std::string& section, const std::string& key,
                              IkxStorage* storage) = 0;
  virtual bool IsSectionProtected(const std::string& section, IkxStorage* storage) = 0;
  virtual void ProtectKey(const std::string& section, const std::string& key) = 0;
  virtual void RegisterKeyTest(TKeyTest test) = 0;
  virtual void ProtectSection(const std::string& section) = 0;
  virtual void RegisterSectionTest(TSectionTest test) = 0;
};
using IkxStorageProtectionPtr = std::shared_ptr<IkxStorageProtection>;

// Brackets around groups of reads and writes. The configuration store's
// brackets take no lock: its files serialise their own access.
class ISync : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F8AC5101-68A6-11D5-88D7-009A4FC1010B}");
  virtual void Lock() = 0;
  virtual void LockExclusive() = 0;
  virtual void Unlock() = 0;
  virtual void UnlockExclusive() = 0;
};
using ISyncPtr = std::shared_ptr<ISync>;

// How a storage value is passed: text by reference, the others by value.
template <class T>
using TStorageParam = std::conditional_t<std::is_same_v<T, std::string>, const std::string&, T>;

// Sections and keys (also the source of the INI export, WriteStorageAsIni).
// Reads never validate; the typed values are the rows of
// framework/StorageValues.def.
class IkxStorage : public virtual IkxIniSource {
 public:
  static constexpr TGUID IID = TGUID::Parse("{799EE5C0-F7CD-11D4-88D3-0010A497C634}");
  virtual void CheckKeyAccess(const std::string& section, const std::string& key) = 0;
  virtual bool IsKeyProtected(const std::string& section, const std::string& key) = 0;
  virtual void CheckSectionAccess(const std::string& section) = 0;
  virtual bool IsSectionProtected(const std::string& section) = 0;
  virtual void CheckSectionsAccess(const TStringList& sections) = 0;
  virtual bool SectionExists(const std::string& section) = 0;
#define KX_STORAGE_VALUE(Name, Type, ToText, Reader)                           \
  virtual Type Read##Name(const std::string& section, const std::string& key,  \
                          TStorageParam<Type> defaultValue) = 0;               \
  virtual void Write##Name(const std::string& section, const std::string& key, \
                           TStorageParam<Type> value) = 0;
#include "framework/StorageValues.def"
  virtual void ReadSection(const std::string& section, TStringList& names) = 0;
  virtual void ReadSections(TStringList& names) = 0;
  virtual void ReadSectionValues(const std::string& section, TStringList& lines) = 0;
  virtual void EraseSection(const std::string& section) = 0;
  virtual void DeleteKey(const std::string& section, const std::string& key) = 0;
  virtual std::string GetFileName() = 0;
  virtual IkxObserversPtr GetObservers() = 0;
  virtual IkxStorageProtectionPtr GetProtection() = 0;
  virtual void SetProtection(const IkxStorageProtectionPtr& protection) = 0;
  // Flushes the file, then notifies the observers.
  virtual void UpdateFile() = 0;
  virtual bool ValueExists(const std::string& section, const std::string& key) = 0;
};
using IkxStoragePtr = std::shared_ptr<IkxStorage>;

class IkxGlobalStorage : public virtual IkxStorage {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B25B7C31-2F8F-4665-A1EC-7C2DF19F94FF}");
};
using IkxGlobalStoragePtr = std::shared_ptr<IkxGlobalStorage>;

class ikxUserStorage : public virtual IkxStorage {
 public:
  static constexpr TGUID IID = TGUID::Parse("{01C54761-FA2F-11D4-88D3-0010A497C634}");
};
using ikxUserStoragePtr = std::shared_ptr<ikxUserStorage>;

class IkxCounterStorage : public virtual IkxStorage {
 public:
  static constexpr TGUID IID = TGUID::Parse("{4BC3F4C7-3548-4BE4-BDA6-7D00E7C2FB7E}");
};
using IkxCounterStoragePtr = std::shared_ptr<IkxCounterStorage>;

// What the store needs of a window to save and restore its placement.
// Window states: 0 normal, 1 minimised, 2 maximised.
class IkxFormPlacement {
 public:
  struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
  };
  virtual ~IkxFormPlacement() = default;
  virtual std::string FormName() const = 0;
  virtual int WindowState() const = 0;
  virtual void SetWindowState(int state) = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetLeft(int value) = 0;
  virtual void SetTop(int value) = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  virtual bool Sizeable() const = 0;
  // The restored (normal-state) rectangle while minimised or maximised.
  virtual TRect NormalBounds() const = 0;
  // Screen resolution, virtual desktop size and the DPI scale factor.
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  virtual int DesktopWidth() const = 0;
  virtual int DesktopHeight() const = 0;
  virtual double ScaleFactor() const = 0;
};

// Per-user window placement and "Options" values. Every operation except
// ExportGlobalStore switches the store to its user storage.
class IkxFormSettings : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{02D0B2C1-C404-11D1-9376-0080C7ABAE92}");
  virtual bool RestoreFormState(IkxFormPlacement& form) = 0;
  // Appends the global store as INI text; protected items only when asked.
  virtual void ExportGlobalStore(TStringList& lines, bool includeProtected) = 0;
  // Section: the owner's name ("Options" when empty); key: the component's name.
  virtual int32_t ReadComponentInteger(const std::string& ownerName,
                                       const std::string& componentName) = 0;
  virtual int32_t ReadOptionInteger(const std::string& name) = 0;
  virtual std::string ReadOptionString(const std::string& name) = 0;
  virtual bool ReadOptionBool(const std::string& name, bool defaultValue) = 0;
  virtual void WriteComponentInteger(const std::string& ownerName, const std::string& componentName,
                                     int32_t value) = 0;
  virtual void SaveFormState(IkxFormPlacement& form) = 0;
  virtual void WriteOptionInteger(const std::string& name, int32_t value) = 0;
  virtual void WriteOptionString(const std::string& name, const std::string& value) = 0;
  virtual void WriteOptionBool(const std::string& name, bool value) = 0;
};
using IkxFormSettingsPtr = std::shared_ptr<IkxFormSettings>;

// The configuration store.
class IkxStore : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{76E37EA1-F9E3-11D4-88D3-0010A497C634}");
  static constexpr std::string_view RegistryName = "IkxStore";
  virtual void SetUseGlobal(bool value) = 0;
  virtual bool GetUseGlobal() = 0;
  virtual IkxFormSettingsPtr FormSettings() = 0;
  virtual std::string GlobalFileName() = 0;
  virtual std::string UserFileName() = 0;
  virtual ikxUserStoragePtr UserStorage() = 0;
  virtual IkxGlobalStoragePtr GlobalStorage() = 0;
  virtual IkxCounterStoragePtr CounterStorage() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void LockExclusive() = 0;
  virtual void UnlockExclusive() = 0;
  virtual void ReleaseStorages() = 0;
  // Encrypts the stored values of the global storage's protected keys that are
  // still in clear, and removes those values from the imported legacy INI file.
  // Called once the protected keys are known (at start-up).
  virtual void SealProtectedKeys() = 0;
};
using IkxStorePtr = std::shared_ptr<IkxStore>;

// The store's brackets for one scope: TStoreReadLock holds Lock/Unlock,
// TStoreWriteLock LockExclusive/UnlockExclusive. Either takes the store or its
// ISync; an empty ISync (a framework without one) brackets nothing.
template <bool Exclusive>
class TStoreLock {
 public:
  explicit TStoreLock(IkxStore& store) : FStore(&store) {
    if constexpr (Exclusive)
      FStore->LockExclusive();
    else
      FStore->Lock();
  }
  explicit TStoreLock(ISync* sync) : FSync(sync) {
    if (!FSync) return;
    if constexpr (Exclusive)
      FSync->LockExclusive();
    else
      FSync->Lock();
  }
  ~TStoreLock() {
    if constexpr (Exclusive) {
      if (FStore) FStore->UnlockExclusive();
      if (FSync) FSync->UnlockExclusive();
    } else {
      if (FStore) FStore->Unlock();
      if (FSync) FSync->Unlock();
    }
  }
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;

 private:
  IkxStore* FStore = nullptr;
  ISync* FSync = nullptr;
};
using TStoreReadLock = TStoreLock<false>;
using TStoreWriteLock = TStoreLock<true>;

}  // namespace kx
