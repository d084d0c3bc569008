#include "framework/Storage.h"

#include <cmath>

#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "core/object/ObserverPattern.h"
#include "framework/FrameworkRegistry.h"
#include "framework/SecretProtection.h"
#include "platform/CustomIniFile.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

[[noreturn]] void RaiseValidation() {
  throw EHL7ValidationError("Validation error");
}

bool HasControlCharacter(const std::string& text, bool allowTab) {
  for (unsigned char c : text)
    if (c < 32 && !(allowTab && c == 9)) return true;
  return false;
}

// A protected value read as an integer, as the engines read plain ones: the
// default unless the (decrypted) text is an integer.
int32_t IntegerOrDefault(const std::string& text, int32_t defaultValue) {
  int32_t value = 0;
  return TryStrToInt(Trim(text), value) ? value : defaultValue;
}

// The stored forms of text and flags (the other values use the run-time
// library's conversions).
const std::string& StoredText(const std::string& value) {
  return value;
}
std::string StoredFlag(bool value) {
  return value ? "1" : "0";
}

}  // namespace

void ValidateStorageSection(const std::string& section) {
  if (HasControlCharacter(section, false) || section.find_first_of("[]") != std::string::npos ||
      Trim(section).empty())
    RaiseValidation();
}

void ValidateStorageKey(const std::string& key) {
  if (HasControlCharacter(key, false) || key.find_first_of("=[]") != std::string::npos ||
      Trim(key).empty())
    RaiseValidation();
}

void ValidateStorageValue(const std::string& value) {
  if (HasControlCharacter(value, true)) RaiseValidation();
}

void ValidateStorageWrite(const std::string& section, const std::string& key,
                          const std::string& value) {
  ValidateStorageSection(section);
  ValidateStorageKey(key);
  ValidateStorageValue(value);
}

IkxStorageProtectionPtr CreateStorageProtection() {
  auto protection = RegistrarGet<IkxStorageProtection>("ANY", false);
  if (!protection) throw Exception("Nothing to implement IkxStorageProtection with");
  return protection;
}

// ---------------------------------------------------------------------------
// TkxProtectedStorage

TkxProtectedStorage::TkxProtectedStorage()
    : FObservers(std::make_shared<TkxObservers>()), FProtection(CreateStorageProtection()) {}

TkxProtectedStorage::~TkxProtectedStorage() = default;

IkxStorageProtectionPtr TkxProtectedStorage::GetProtection() {
  std::lock_guard guard(FProtectionLock);
  return FProtection;
}

void TkxProtectedStorage::SetProtection(const IkxStorageProtectionPtr& protection) {
  std::lock_guard guard(FProtectionLock);
  FProtection = protection;
}

void TkxProtectedStorage::CheckKeyAccess(const std::string& section, const std::string& key) {
  if (auto protection = GetProtection()) protection->CheckKeyAccess(section, key, this);
}

bool TkxProtectedStorage::IsKeyProtected(const std::string& section, const std::string& key) {
  auto protection = GetProtection();
  return protection && protection->IsKeyProtected(section, key, this);
}

void TkxProtectedStorage::CheckSectionAccess(const std::string& section) {
  if (auto protection = GetProtection()) protection->CheckSectionAccess(section, this);
}

bool TkxProtectedStorage::IsSectionProtected(const std::string& section) {
  auto protection = GetProtection();
  return protection && protection->IsSectionProtected(section, this);
}

void TkxProtectedStorage::CheckSectionsAccess(const TStringList& sections) {
  if (auto protection = GetProtection()) protection->CheckSectionsAccess(sections, this);
}

// ---------------------------------------------------------------------------
// TkxStorageInterfaceAdapter

TkxStorageInterfaceAdapter::TkxStorageInterfaceAdapter(std::unique_ptr<TCustomIniFile> iniFile)
    : FIniFile(std::move(iniFile)) {}

TkxStorageInterfaceAdapter::~TkxStorageInterfaceAdapter() = default;

std::string TkxStorageInterfaceAdapter::KeyFolder() const {
  return ExtractFilePath(FIniFile->FileName());
}

std::string TkxStorageInterfaceAdapter::ReadValue(const std::string& section,
                                                  const std::string& key,
                                                  const std::string& defaultValue) {
  std::string value = FIniFile->ReadString(section, key, defaultValue);
  // Only a protected key's value is decrypted, with its own place as context:
  // a sealed value copied under another key stays the text it is.
  if (IsProtectedSecret(value) && IsKeyProtected(section, key))
    value = UnprotectSecret(value, KeyFolder(), SecretContext(section, key));
  return value;
}

void TkxStorageInterfaceAdapter::StoreValue(const std::string& section, const std::string& key,
                                            const std::string& value) {
  if (IsKeyProtected(section, key)) {
    EnsureKey();
    FIniFile->WriteString(section, key,
                          ProtectSecret(value, KeyFolder(), SecretContext(section, key)));
  } else {
    FIniFile->WriteString(section, key, value);
  }
}

void TkxStorageInterfaceAdapter::EnsureKey() {
  EnsureInstallationKey(KeyFolder(), [this] { return !HoldsProtectedValue(); });
}

bool TkxStorageInterfaceAdapter::HoldsProtectedValue() {
  TStringList sections;
  FIniFile->ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    TStringList lines;
    FIniFile->ReadSectionValues(sections[s], lines);
    for (int i = 0; i < lines.Count(); ++i)
      if (IsProtectedSecret(lines.ValueFromIndex(i))) return true;
  }
  return false;
}

bool TkxStorageInterfaceAdapter::SectionExists(const std::string& section) {
  return FIniFile->SectionExists(section);
}

int32_t TkxStorageInterfaceAdapter::ReadWholeNumber(const std::string& section,
                                                    const std::string& key, int32_t defaultValue) {
  if (!IsKeyProtected(section, key)) return FIniFile->ReadInteger(section, key, defaultValue);
  if (!FIniFile->ValueExists(section, key)) return defaultValue;
  return IntegerOrDefault(ReadValue(section, key, std::string()), defaultValue);
}

bool TkxStorageInterfaceAdapter::ReadFlag(const std::string& section, const std::string& key,
                                          bool defaultValue) {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

template <bool (*Parse)(std::string_view, double&)>
double TkxStorageInterfaceAdapter::ReadParsed(const std::string& section, const std::string& key,
                                              double defaultValue) {
  const std::string text = ReadValue(section, key, std::string());
  double value = defaultValue;
  return !text.empty() && Parse(text, value) ? value : defaultValue;
}

#define KX_STORAGE_VALUE(Name, Type, ToText, Reader)                                               \
  Type TkxStorageInterfaceAdapter::Read##Name(const std::string& section, const std::string& key,  \
                                              TStorageParam<Type> defaultValue) {                  \
    return Reader(section, key, defaultValue);                                                     \
  }                                                                                                \
  void TkxStorageInterfaceAdapter::Write##Name(const std::string& section, const std::string& key, \
                                               TStorageParam<Type> value) {                        \
    ValidateStorageWrite(section, key, value);                                                     \
    StoreValue(section, key, ToText(value));                                                       \
  }
#include "framework/StorageValues.def"

void TkxStorageInterfaceAdapter::ReadSection(const std::string& section, TStringList& names) {
  FIniFile->ReadSection(section, names);
}

void TkxStorageInterfaceAdapter::ReadSections(TStringList& names) {
  FIniFile->ReadSections(names);
}

void TkxStorageInterfaceAdapter::ReadSectionValues(const std::string& section, TStringList& lines) {
  FIniFile->ReadSectionValues(section, lines);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string value = lines.ValueFromIndex(i);
    const std::string name = lines.Names(i);
    if (IsProtectedSecret(value) && IsKeyProtected(section, name))
      lines.SetStrings(
          i, name + "=" + UnprotectSecret(value, KeyFolder(), SecretContext(section, name)));
  }
}

void TkxStorageInterfaceAdapter::EraseSection(const std::string& section) {
  ValidateStorageSection(section);
  FIniFile->EraseSection(section);
}

void TkxStorageInterfaceAdapter::DeleteKey(const std::string& section, const std::string& key) {
  ValidateStorageSection(section);
  ValidateStorageKey(key);
  FIniFile->DeleteKey(section, key);
}

std::string TkxStorageInterfaceAdapter::GetFileName() {
  return FIniFile->FileName();
}

void TkxStorageInterfaceAdapter::UpdateFile() {
  FIniFile->UpdateFile();
  FObservers->NotifyObservers();
}

bool TkxStorageInterfaceAdapter::ValueExists(const std::string& section, const std::string& key) {
  return FIniFile->ValueExists(section, key);
}

int TkxStorageInterfaceAdapter::SealProtectedValues() {
  // Fails closed: without a usable key nothing is sealed and start-up stops.
  EnsureKey();
  int sealed = 0;
  TStringList sections;
  FIniFile->ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    const std::string section = sections[s];
    TStringList keys;
    FIniFile->ReadSection(section, keys);
    for (int k = 0; k < keys.Count(); ++k) {
      const std::string key = keys[k];
      if (!IsKeyProtected(section, key)) continue;
      const std::string context = SecretContext(section, key);
      std::string stored = FIniFile->ReadString(section, key, std::string());
      if (IsProtectedSecret(stored) && !IsLegacyProtectedSecret(stored)) continue;
      // Clear values, and values sealed before they were bound to their place.
      if (IsLegacyProtectedSecret(stored)) stored = UnprotectSecret(stored, KeyFolder(), context);
      FIniFile->WriteString(section, key, ProtectSecret(stored, KeyFolder(), context));
      ++sealed;
    }
  }
  return sealed;
}

// ---------------------------------------------------------------------------
// TkxStorageBase

TkxStorageBase::TkxStorageBase() = default;

TkxStorageBase::~TkxStorageBase() = default;

IkxFormSettingsPtr TkxStorageBase::FormSettings() {
  return SharedThis<IkxFormSettings>();
}

IkxGlobalStoragePtr TkxStorageBase::GlobalStorage() {
  TkxCreationLockGuard guard(FStorageLock);
  if (!FGlobalStorage) FGlobalStorage = std::make_shared<TkxGlobalStorageAdapter>(OpenMainStore());
  return FGlobalStorage;
}

ikxUserStoragePtr TkxStorageBase::UserStorage() {
  TkxCreationLockGuard guard(FStorageLock);
  if (!FUserStorage) FUserStorage = std::make_shared<TkxUserStorageAdapter>(OpenUserStore());
  return FUserStorage;
}

IkxCounterStoragePtr TkxStorageBase::CounterStorage() {
  TkxCreationLockGuard guard(FStorageLock);
  if (!FCounterStorage)
    FCounterStorage = std::make_shared<TkxCounterStorageAdapter>(OpenCounterStore());
  return FCounterStorage;
}

std::string TkxStorageBase::GlobalFileName() {
  auto storage = GlobalStorage();
  return storage ? storage->GetFileName() : std::string();
}

std::string TkxStorageBase::UserFileName() {
  auto storage = UserStorage();
  return storage ? storage->GetFileName() : std::string();
}

void TkxStorageBase::ReleaseStorages() {
  IkxGlobalStoragePtr global;
  ikxUserStoragePtr user;
  {
    TkxCreationLockGuard guard(FStorageLock);
    global = std::move(FGlobalStorage);
    user = std::move(FUserStorage);
  }
  // The files close here, outside the lock, when nobody else holds them.
}

void TkxStorageBase::SealProtectedKeys() {
  auto global = GlobalStorage();
  if (auto adapter = std::dynamic_pointer_cast<TkxStorageInterfaceAdapter>(global))
    adapter->SealProtectedValues();
  ScrubLegacyFiles(*global);
}

IkxStorage& TkxStorageBase::Current() {
  if (FUseGlobal.load()) return *GlobalStorage();
  return *UserStorage();
}

// The storage is held by a local reference for each forwarded call, so a
// concurrent ReleaseStorages cannot close the file under it.
#define KX_WITH_CURRENT(expr)                                                              \
  do {                                                                                     \
    IkxStoragePtr current =                                                                \
        FUseGlobal.load() ? IkxStoragePtr(GlobalStorage()) : IkxStoragePtr(UserStorage()); \
    expr;                                                                                  \
  } while (false)

bool TkxStorageBase::SectionExists(const std::string& section) {
  bool result = false;
  KX_WITH_CURRENT(result = current->SectionExists(section));
  return result;
}

#define KX_STORAGE_VALUE(Name, Type, ToText, Reader)                                   \
  Type TkxStorageBase::Read##Name(const std::string& section, const std::string& key,  \
                                  TStorageParam<Type> defaultValue) {                  \
    Type result{};                                                                     \
    KX_WITH_CURRENT(result = current->Read##Name(section, key, defaultValue));         \
    return result;                                                                     \
  }                                                                                    \
  void TkxStorageBase::Write##Name(const std::string& section, const std::string& key, \
                                   TStorageParam<Type> value) {                        \
    ValidateStorageWrite(section, key, value);                                         \
    KX_WITH_CURRENT(current->Write##Name(section, key, value));                        \
  }
#include "framework/StorageValues.def"

void TkxStorageBase::ReadSection(const std::string& section, TStringList& names) {
  KX_WITH_CURRENT(current->ReadSection(section, names));
}

void TkxStorageBase::ReadSections(TStringList& names) {
  KX_WITH_CURRENT(current->ReadSections(names));
}

void TkxStorageBase::ReadSectionValues(const std::string& section, TStringList& lines) {
  KX_WITH_CURRENT(current->ReadSectionValues(section, lines));
}

void TkxStorageBase::EraseSection(const std::string& section) {
  ValidateStorageSection(section);
  KX_WITH_CURRENT(current->EraseSection(section));
}

void TkxStorageBase::DeleteKey(const std::string& section, const std::string& key) {
  ValidateStorageSection(section);
  ValidateStorageKey(key);
  KX_WITH_CURRENT(current->DeleteKey(section, key));
}

std::string TkxStorageBase::GetFileName() {
  std::string result;
  KX_WITH_CURRENT(result = current->GetFileName());
  return result;
}

void TkxStorageBase::UpdateFile() {
  KX_WITH_CURRENT(current->UpdateFile());
  FObservers->NotifyObservers();
}

bool TkxStorageBase::ValueExists(const std::string& section, const std::string& key) {
  bool result = false;
  KX_WITH_CURRENT(result = current->ValueExists(section, key));
  return result;
}

#undef KX_WITH_CURRENT

// ---------------------------------------------------------------------------
// IkxFormSettings

namespace {

constexpr const char* OptionsSection = "Options";

// Round half to even, as the run time rounds.
int RoundEven(double value) {
  return static_cast<int>(std::nearbyint(value));
}

std::string FormSection(const IkxFormPlacement& form) {
  return form.FormName() + "-" + Format("%dx%d", {form.ScreenWidth(), form.ScreenHeight()});
}

}  // namespace

bool TkxStorageBase::RestoreFormState(IkxFormPlacement& form) {
  SetUseGlobal(false);
  auto storage = UserStorage();
  const std::string section = FormSection(form);
  const int state = storage->ReadInteger(section, "WindowState", -1);
  const int height = storage->ReadInteger(section, "Height", -1);
  const int width = storage->ReadInteger(section, "Width", -1);
  const int left = storage->ReadInteger(section, "Left", -1);
  const int top = storage->ReadInteger(section, "Top", -1);
  const double scale = form.ScaleFactor() > 0 ? form.ScaleFactor() : 1.0;
  if (state < 0 && height < 0 && width < 0 && left < 0 && top < 0) {
    if (form.WindowState() == 0) {
      form.SetLeft(RoundEven(form.Left() * scale));
      form.SetTop(RoundEven(form.Top() * scale));
      if (form.Sizeable()) {
        form.SetWidth(RoundEven(form.Width() * scale));
        form.SetHeight(RoundEven(form.Height() * scale));
      }
    }
    return false;
  }
  int chosenLeft = left;
  int chosenTop = top;
  if (left < 0 || left + width > form.DesktopWidth() || top < 0 ||
      top + height > form.DesktopHeight()) {
    chosenLeft = form.Left();
    chosenTop = form.Top();
  } else {
    chosenLeft = RoundEven(left * scale);
    chosenTop = RoundEven(top * scale);
  }
  form.SetWindowState(state == 1 || state == 2 ? state : 0);
  if (width > 0 && height > 0 && form.WindowState() == 0) {
    form.SetLeft(chosenLeft);
    form.SetTop(chosenTop);
    if (form.Sizeable()) {
      form.SetWidth(RoundEven(width * scale));
      form.SetHeight(RoundEven(height * scale));
    }
  }
  return true;
}

void TkxStorageBase::SaveFormState(IkxFormPlacement& form) {
  SetUseGlobal(false);
  auto storage = UserStorage();
  const std::string section = FormSection(form);
  const double scale = form.ScaleFactor() > 0 ? form.ScaleFactor() : 1.0;
  const int state = form.WindowState();
  storage->WriteInteger(section, "WindowState", state == 1 || state == 2 ? state : 0);
  if (state == 1 || state == 2) {
    const IkxFormPlacement::TRect r = form.NormalBounds();
    storage->WriteInteger(section, "Top", RoundEven(r.Top / scale));
    storage->WriteInteger(section, "Left", RoundEven(r.Left / scale));
    storage->WriteInteger(section, "Height", RoundEven((r.Bottom - r.Top) / scale));
    storage->WriteInteger(section, "Width", RoundEven((r.Right - r.Left) / scale));
  } else {
    storage->WriteInteger(section, "Top", RoundEven(form.Top() / scale));
    storage->WriteInteger(section, "Left", RoundEven(form.Left() / scale));
    storage->WriteInteger(section, "Height", RoundEven(form.Height() / scale));
    storage->WriteInteger(section, "Width", RoundEven(form.Width() / scale));
  }
}

void TkxStorageBase::ExportGlobalStore(TStringList& lines, bool includeProtected) {
  TStoreReadLock lock(*this);
  auto global = GlobalStorage();
  WriteStorageAsIni(lines, *global, includeProtected);
}

int32_t TkxStorageBase::ReadComponentInteger(const std::string& ownerName,
                                             const std::string& componentName) {
  SetUseGlobal(false);
  return UserStorage()->ReadInteger(ownerName.empty() ? OptionsSection : ownerName, componentName,
                                    -1);
}

int32_t TkxStorageBase::ReadOptionInteger(const std::string& name) {
  SetUseGlobal(false);
  return UserStorage()->ReadInteger(OptionsSection, name, -1);
}

std::string TkxStorageBase::ReadOptionString(const std::string& name) {
  SetUseGlobal(false);
  return UserStorage()->ReadString(OptionsSection, name, std::string());
}

bool TkxStorageBase::ReadOptionBool(const std::string& name, bool defaultValue) {
  SetUseGlobal(false);
  return UserStorage()->ReadBool(OptionsSection, name, defaultValue);
}

void TkxStorageBase::WriteComponentInteger(const std::string& ownerName,
                                           const std::string& componentName, int32_t value) {
  SetUseGlobal(false);
  UserStorage()->WriteInteger(ownerName.empty() ? OptionsSection : ownerName, componentName, value);
}

void TkxStorageBase::WriteOptionInteger(const std::string& name, int32_t value) {
  SetUseGlobal(false);
  UserStorage()->WriteInteger(OptionsSection, name, value);
}

void TkxStorageBase::WriteOptionString(const std::string& name, const std::string& value) {
  SetUseGlobal(false);
  UserStorage()->WriteString(OptionsSection, name, value);
}

void TkxStorageBase::WriteOptionBool(const std::string& name, bool value) {
  SetUseGlobal(false);
  UserStorage()->WriteBool(OptionsSection, name, value);
}

}  // namespace kx
