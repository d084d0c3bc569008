#include "core/crypto/Encrypt.h"

#include <mutex>

#include "core/errors/ExceptionFactory.h"
#include "core/object/CoreServices.h"
#include "platform/StringList.h"

namespace kx {

namespace {
constexpr const char* kEncryptUnit = "lib\\core\\kxEncrypt";
}

const std::array<std::string_view, EncryptionTypeCount> EncryptionTypeDisplayNames = {
    "Plain Text", "PGP", "LockBox", "PKI", "GNUPG", "Unknown", "PKI CA"};
const std::array<std::string_view, EncryptionTypeCount> EncryptionTypeNames = {
    "etNone", "etPGP", "etLockBox", "etPKI", "etGNUPG", "etUnknown", "etPKICA"};

// ---------------------------------------------------------------------------
// Free conversions

std::string EncryptionTypeDisplayName(TEncryptionType type) {
  return type < EncryptionTypeCount ? std::string(EncryptionTypeDisplayNames[type]) : std::string();
}

TEncryptionType EncryptionTypeFromDisplayName(const std::string& text) {
  for (int i = 0; i < EncryptionTypeCount; ++i) {
    const std::string name(EncryptionTypeDisplayNames[i]);
    if (SameText(text, name) || SameText(text, "et" + name)) return static_cast<TEncryptionType>(i);
  }
  return etUnknown;
}

std::optional<TEncryptionType> TryEncryptionTypeFromName(const std::string& text) {
  for (int i = 0; i < EncryptionTypeCount; ++i)
    if (SameText(text, EncryptionTypeNames[i])) return static_cast<TEncryptionType>(i);
  for (int i = 0; i < EncryptionTypeCount; ++i)
    if (SameText("et" + text, EncryptionTypeNames[i])) return static_cast<TEncryptionType>(i);
  return std::nullopt;
}

TEncryptionType EncryptionTypeFromName(const std::string& text) {
  if (auto type = TryEncryptionTypeFromName(text)) return *type;
  throw EHL7EncryptionError("\"" + text + "\" is not an encryption type");
}

// ---------------------------------------------------------------------------
// TNullEncryptionEngine

void TNullEncryptionEngine::ImportPublicKey(const std::string&, const std::string&) {
  throw EHL7EncryptionError("Null encryption cannot load a public key");
}

void TNullEncryptionEngine::Setup() {
  CoreServices()->Log(kLogInfo, "No setup required", EngineName());
}

// ---------------------------------------------------------------------------
// TEncryptionManager

TEncryptionManager::TEncryptionManager(IFrameworkPtr framework)
    : FFramework(std::move(framework)) {}

IEncryptionEnginePtr TEncryptionManager::NewEngine(const TEncryptionRecord& record) {
  IInterfacePtr object = record.EngineClass();
  IEncryptionEnginePtr engine = Supports<IEncryptionEngine>(object);
  if (!engine) throw EInvalidCast("Interface not supported");
  engine->SetFramework(record.Framework);
  return engine;
}

int32_t TEncryptionManager::Count() {
  auto lock = MclAutoLock(FLock);
  return static_cast<int32_t>(FRegistrations.size());
}

void TEncryptionManager::AllRegisteredKeys(TStrings& keys) {
  AllRegisteredKeys(keys, false);
}

void TEncryptionManager::AllRegisteredKeys(TStrings& keys, bool ownKeys) {
  auto lock = MclAutoLock(FLock);
  TStringList found;
  for (const TEncryptionRecord& record : FRegistrations) {
    found.Clear();
    try {
      NewEngine(record)->ListKeys(ownKeys, found, "");
    } catch (const Exception& e) {
      CoreServices()->SendException(e, "TEncryptionManager.AllRegisteredKeys", false);
      CoreServices()->StatusText(e.Message(), true);
    }
    keys.AddStrings(found);
  }
}

IEncryptionEnginePtr TEncryptionManager::EngineByName(const std::string& name) {
  auto lock = MclAutoLock(FLock);
  Assert(!name.empty(), "No encryption type specified", kEncryptUnit, __LINE__);
  const std::string wanted = name.rfind("et", 0) == 0 ? name.substr(2) : name;
  for (const TEncryptionRecord& record : FRegistrations)
    if (SameText(record.Name, wanted)) return NewEngine(record);
  ExceptionFactory().RaiseError<EHL7EncryptionError>(this, name + " Encryption not available");
}

std::string TEncryptionManager::EncryptionTypeName(TEncryptionType type) {
  return type < EncryptionTypeCount ? std::string(EncryptionTypeNames[type]) : std::string();
}

void TEncryptionManager::GetEngineNames(TStrings& names) {
  auto lock = MclAutoLock(FLock);
  for (const TEncryptionRecord& record : FRegistrations) names.AddObject(record.Name, record.Type);
}

TEncryptionType TEncryptionManager::EncryptionTypeForKey(const std::string& keyName) {
  IEncryptionManagerPtr global = GetEncryptionManager();
  for (TEncryptionType type : {etPGP, etGNUPG, etPKI})
    if (global->EngineByType(type)->CheckEncryptionKeyExists(keyName, "")) return type;
  return etNone;
}

IEncryptionEnginePtr TEncryptionManager::EngineByType(TEncryptionType type) {
  auto lock = MclAutoLock(FLock);
  for (const TEncryptionRecord& record : FRegistrations)
    if (record.Type == type) return NewEngine(record);
  ExceptionFactory().RaiseError<EHL7EncryptionError>(
      this, EncryptionTypeName(type) + " Encryption not available");
}

IFrameworkPtr TEncryptionManager::Framework() {
  auto lock = MclAutoLock(FLock);
  if (!FFramework) FFramework = CoreServices()->DefaultFramework();
  return FFramework;
}

void TEncryptionManager::RegisterEngine(TEncryptionType type, const std::string& name,
                                        TEncryptionEngineClass engineClass) {
  auto lock = MclAutoLock(FLock);
  Assert(static_cast<bool>(engineClass), "No engine class given", kEncryptUnit, __LINE__);
  FRegistrations.push_back({type, Framework(), name, std::move(engineClass)});
}

TEncryptionType TEncryptionManager::EncryptionTypeFromName(const std::string& name) {
  return kx::EncryptionTypeFromName(name);
}

TEncryptionTypes TEncryptionManager::AvailableTypes() {
  auto lock = MclAutoLock(FLock);
  TEncryptionTypes types;
  for (const TEncryptionRecord& record : FRegistrations) types.set(record.Type);
  return types;
}

bool TEncryptionManager::IsAvailable(uint8_t type) {
  if (type > 7) return false;
  return AvailableTypes().test(type);
}

// ---------------------------------------------------------------------------
// The global manager

namespace {

struct TGlobalEncryption {
  std::mutex Lock;
  IEncryptionManagerPtr Manager;
  bool ShutDown = false;
};

TGlobalEncryption& GlobalEncryption() {
  static TGlobalEncryption global;
  return global;
}

IEncryptionManagerPtr NewManagerWithNullEngine(const IFrameworkPtr& framework) {
  auto manager = TkxInterfacedObject::Create<TEncryptionManager>(framework);
  manager->RegisterEngine(etNone, "None", EncryptionEngineClass<TNullEncryptionEngine>());
  return manager;
}

}  // namespace

IEncryptionManagerPtr GetEncryptionManager() {
  auto& global = GlobalEncryption();
  std::lock_guard guard(global.Lock);
  if (global.Manager) return global.Manager;
  if (global.ShutDown) throw EEncryptionManagerShutdown("Encryption manager is in shutdown state");
  global.Manager = NewManagerWithNullEngine(nullptr);
  return global.Manager;
}

IEncryptionManagerPtr GetEncryptionManagerFor(const IFrameworkPtr& framework) {
  if (framework == CoreServices()->DefaultFramework()) return GetEncryptionManager();
  return NewManagerWithNullEngine(framework);
}

void EncryptionManagerStartup() {
  auto& global = GlobalEncryption();
  std::lock_guard guard(global.Lock);
  global.ShutDown = false;
}

void EncryptionManagerShutdown() {
  auto& global = GlobalEncryption();
  IEncryptionManagerPtr released;
  std::lock_guard guard(global.Lock);
  global.ShutDown = true;
  released = std::move(global.Manager);
}

}  // namespace kx
