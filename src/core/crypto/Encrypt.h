// The encryption kinds, the one interface through which all encryption runs
// (IEncryptionEngine), the registry of engines (IEncryptionManager) with its
// global instance, and the null engine that stands for no encryption.
//
// Code that routes, tunnels or answers messages never names a cipher: it asks
// the manager for the engine of a type or of a registered name. Engines are not
// cached: every lookup creates a new instance, freed with its last reference.
//
// Thread safety: every manager operation runs under the manager's own
// re-entrant critical section, the creation of engines included. Engines handed
// out are separate instances, not shared. The global manager is created once
// even when several threads ask at once.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "core/threading/SyncObjs.h"
#include "platform/SysUtils.h"

namespace kx {

class IFramework;
using IFrameworkPtr = std::shared_ptr<IFramework>;
class TStrings;

// Stored and exchanged by its enumeration name ("etPGP").
enum TEncryptionType : uint8_t {
  etNone = 0,
  etPGP = 1,
  etLockBox = 2,
  etPKI = 3,
  etGNUPG = 4,
  etUnknown = 5,
  etPKICA = 6,
};
inline constexpr int EncryptionTypeCount = 7;
using TEncryptionTypes = std::bitset<8>;

// "Plain Text", "PGP", "LockBox", "PKI", "GNUPG", "Unknown", "PKI CA".
extern const std::array<std::string_view, EncryptionTypeCount> EncryptionTypeDisplayNames;
// "etNone", "etPGP", ... (the enumeration names).
extern const std::array<std::string_view, EncryptionTypeCount> EncryptionTypeNames;

class EEncryptionManagerShutdown : public EFrameworkShutdown {
  using EFrameworkShutdown::EFrameworkShutdown;
};

// A routing record of a configured server, as the engines that use one read it.
using TRoutingRecordRef = IInterfacePtr;

class IEncryptionEngine : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{695409F7-CE14-49F8-8A8B-EA1B9BBB1974}");
  // keyName1, keyName2: filled with the names of the keys involved.
  virtual std::string Decrypt(const std::string& data, std::string& keyName1, std::string& keyName2,
                              bool flag) = 0;
  virtual bool CheckEncryptionKeyExists(const std::string& keyName, const std::string& second) = 0;
  virtual void ImportPublicKey(const std::string& keyName, const std::string& publicKey) = 0;
  // Makes sure the server's public key is on the keyring, fetching it when
  // missing; fails when it still is not there.
  virtual void EnsureServerPublicKey(const TRoutingRecordRef& routingRecord) = 0;
  virtual std::string DecryptBinaryString(const std::string& data, std::string& keyName1,
                                          std::string& keyName2, bool flag) = 0;
  virtual TBytes DecryptBytes(const TBytes& data, std::string& keyName1, std::string& keyName2,
                              bool flag) = 0;
  virtual std::string DecryptToBinary(const std::string& data, std::string& keyName1,
                                      std::string& keyName2, bool flag) = 0;
  virtual std::string DefaultKeyName() = 0;
  // Interactive set-up of the engine.
  virtual void Setup() = 0;
  // Cipher text for the key the routing record names, signed with the default key.
  virtual std::string EncryptForServer(const std::string& data,
                                       const TRoutingRecordRef& routingRecord,
                                       const std::string& third) = 0;
  // signingKey "Default" means DefaultKeyName.
  virtual std::string Encrypt(const std::string& data, const std::string& recipientKey,
                              const std::string& signingKey) = 0;
  virtual std::string EncryptForKeys(const std::string& data, const TStrings& recipientKeys,
                                     const std::string& signingKey) = 0;
  virtual TBytes EncryptBytes(const TBytes& data, const std::string& recipientKey,
                              const std::string& signingKey) = 0;
  virtual std::string EncryptedMimeType() = 0;
  virtual std::string PayloadMimeType() = 0;
  virtual std::string ExportPublicKey(const std::string& keyName) = 0;
  virtual std::string EngineName() = 0;
  virtual TEncryptionType EncryptionType() = 0;
  // A text no caller gives a role (empty or a placeholder).
  virtual std::string EngineText() = 0;
  virtual std::string EncodingName() = 0;
  virtual std::string AttachmentMimeType() = 0;
  virtual IFrameworkPtr GetFramework() = 0;
  virtual void SetFramework(const IFrameworkPtr& framework) = 0;
  // ownKeys: the keys that can sign; otherwise the keys that can be encrypted to.
  virtual void ListKeys(bool ownKeys, TStrings& keys, const std::string& filter) = 0;
  virtual void GetKeyProperties(const std::string& keyName, TStrings& properties) = 0;
  virtual bool RetrieveServerPublicKey(const TRoutingRecordRef& routingRecord,
                                       std::string& keyName) = 0;
  virtual std::string OwnPublicKey() = 0;
  virtual void AssignFramework(const IFrameworkPtr& framework) = 0;
  // Certifies the named key with the engine's own key; false when it is not found.
  virtual bool SignKey(const std::string& keyName) = 0;
  virtual void SMIME_Decrypt(const std::string& input, std::string& output) = 0;
  virtual void SMIME_EncryptAndSign(const std::string& input, std::string& output) = 0;
  virtual void XSP_Decrypt(const std::string& input, std::string& output) = 0;
  virtual void XSP_EncryptAndSign(const std::string& input, std::string& output) = 0;
};
using IEncryptionEnginePtr = std::shared_ptr<IEncryptionEngine>;

// An engine class: makes a new engine object (a TkxInterfacedObject that
// implements IEncryptionEngine).
using TEncryptionEngineClass = std::function<IInterfacePtr()>;

template <class T>
TEncryptionEngineClass EncryptionEngineClass() {
  return [] { return std::static_pointer_cast<IInterface>(TkxInterfacedObject::Create<T>()); };
}

class IEncryptionManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C1FC28B1-FB1F-4865-994B-A2EA0F257EC7}");
  virtual int32_t Count() = 0;
  virtual void AllRegisteredKeys(TStrings& keys) = 0;
  // Each registration's engine lists its keys; an engine that fails is logged
  // and shown as status, and the others are still listed.
  virtual void AllRegisteredKeys(TStrings& keys, bool ownKeys) = 0;
  // "et" at the start (case-sensitive) is dropped; names compare without
  // regard to case. EHL7EncryptionError "<name> Encryption not available" when
  // none matches.
  virtual IEncryptionEnginePtr EngineByName(const std::string& name) = 0;
  virtual std::string EncryptionTypeName(TEncryptionType type) = 0;
  // Each registration's name, with its type as the line's object.
  virtual void GetEngineNames(TStrings& names) = 0;
  virtual TEncryptionType EncryptionTypeForKey(const std::string& keyName) = 0;
  virtual IEncryptionEnginePtr EngineByType(TEncryptionType type) = 0;
  virtual IFrameworkPtr Framework() = 0;
  virtual void RegisterEngine(TEncryptionType type, const std::string& name,
                              TEncryptionEngineClass engineClass) = 0;
  // Raises EHL7EncryptionError for a name that names no type.
  virtual TEncryptionType EncryptionTypeFromName(const std::string& name) = 0;
  virtual TEncryptionTypes AvailableTypes() = 0;
  virtual bool IsAvailable(uint8_t type) = 0;
};
using IEncryptionManagerPtr = std::shared_ptr<IEncryptionManager>;

class TEncryptionManager : public TkxInterfacedObject, public IEncryptionManager {
 public:
  explicit TEncryptionManager(IFrameworkPtr framework = nullptr);

  int32_t Count() override;
  void AllRegisteredKeys(TStrings& keys) override;
  void AllRegisteredKeys(TStrings& keys, bool ownKeys) override;
  IEncryptionEnginePtr EngineByName(const std::string& name) override;
  std::string EncryptionTypeName(TEncryptionType type) override;
  void GetEngineNames(TStrings& names) override;
  TEncryptionType EncryptionTypeForKey(const std::string& keyName) override;
  IEncryptionEnginePtr EngineByType(TEncryptionType type) override;
  // The default framework when none was given (kept once there is one).
  IFrameworkPtr Framework() override;
  void RegisterEngine(TEncryptionType type, const std::string& name,
                      TEncryptionEngineClass engineClass) override;
  TEncryptionType EncryptionTypeFromName(const std::string& name) override;
  TEncryptionTypes AvailableTypes() override;
  bool IsAvailable(uint8_t type) override;

 private:
  struct TEncryptionRecord {
    TEncryptionType Type;
    IFrameworkPtr Framework;
    std::string Name;
    TEncryptionEngineClass EngineClass;
  };
  IEncryptionEnginePtr NewEngine(const TEncryptionRecord& record);

  IFrameworkPtr FFramework;
  std::vector<TEncryptionRecord> FRegistrations;
  TMclCriticalSection FLock;
};

// Stands for no encryption: every decrypt and encrypt returns its input.
class TNullEncryptionEngine : public TkxInterfacedObject, public IEncryptionEngine {
 public:
  std::string Decrypt(const std::string& data, std::string&, std::string&, bool) override {
    return data;
  }
  bool CheckEncryptionKeyExists(const std::string&, const std::string&) override { return true; }
  // Raises EHL7EncryptionError "Null encryption cannot load a public key".
  void ImportPublicKey(const std::string& keyName, const std::string& publicKey) override;
  void EnsureServerPublicKey(const TRoutingRecordRef&) override {}
  std::string DecryptBinaryString(const std::string& data, std::string&, std::string&,
                                  bool) override {
    return data;
  }
  TBytes DecryptBytes(const TBytes& data, std::string&, std::string&, bool) override {
    return data;
  }
  std::string DecryptToBinary(const std::string& data, std::string&, std::string&, bool) override {
    return data;
  }
  std::string DefaultKeyName() override { return {}; }
  // Nothing to set up; the server has no window, so the note goes to the log.
  void Setup() override;
  std::string EncryptForServer(const std::string& data, const TRoutingRecordRef&,
                               const std::string&) override {
    return data;
  }
  std::string Encrypt(const std::string& data, const std::string&, const std::string&) override {
    return data;
  }
  std::string EncryptForKeys(const std::string& data, const TStrings&,
                             const std::string&) override {
    return data;
  }
  TBytes EncryptBytes(const TBytes& data, const std::string&, const std::string&) override {
    return data;
  }
  std::string EncryptedMimeType() override { return {}; }
  std::string PayloadMimeType() override { return "application/hl7"; }
  std::string ExportPublicKey(const std::string&) override { return {}; }
  std::string EngineName() override { return "None"; }
  TEncryptionType EncryptionType() override { return etNone; }
  std::string EngineText() override { return {}; }
  std::string EncodingName() override { return "application/hl7"; }
  std::string AttachmentMimeType() override { return "application/octet-stream"; }
  IFrameworkPtr GetFramework() override { return FFramework; }
  void SetFramework(const IFrameworkPtr& framework) override { FFramework = framework; }
  void ListKeys(bool, TStrings&, const std::string&) override {}
  void GetKeyProperties(const std::string&, TStrings&) override {}
  bool RetrieveServerPublicKey(const TRoutingRecordRef&, std::string&) override { return true; }
  std::string OwnPublicKey() override { return {}; }
  void AssignFramework(const IFrameworkPtr& framework) override { FFramework = framework; }
  bool SignKey(const std::string&) override { return true; }
  void SMIME_Decrypt(const std::string&, std::string&) override {}
  void SMIME_EncryptAndSign(const std::string&, std::string&) override {}
  void XSP_Decrypt(const std::string&, std::string&) override {}
  void XSP_EncryptAndSign(const std::string&, std::string&) override {}

 private:
  IFrameworkPtr FFramework;
};

// The global manager, created on first use with the "None" engine registered.
// Raises EEncryptionManagerShutdown "Encryption manager is in shutdown state"
// after EncryptionManagerShutdown until EncryptionManagerStartup runs again.
IEncryptionManagerPtr GetEncryptionManager();
// The global manager for the default framework; otherwise a new manager bound
// to the framework with only the "None" engine (not kept).
IEncryptionManagerPtr GetEncryptionManagerFor(const IFrameworkPtr& framework);
// The procedures of the framework step "kxEncrypt".
void EncryptionManagerStartup();
void EncryptionManagerShutdown();

std::string EncryptionTypeDisplayName(TEncryptionType type);
// The first type whose display name, or "et" + display name, equals the text
// (case-insensitive); etUnknown when none does.
TEncryptionType EncryptionTypeFromDisplayName(const std::string& text);
// The type whose enumeration name equals the text (case-insensitive), or whose
// name is "et" + text. A text that names no type raises EHL7EncryptionError: a
// mistyped setting never turns into "no encryption".
TEncryptionType EncryptionTypeFromName(const std::string& text);
[[nodiscard]] std::optional<TEncryptionType> TryEncryptionTypeFromName(const std::string& text);

}  // namespace kx
