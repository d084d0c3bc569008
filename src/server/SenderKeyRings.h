// What the sender key records need of the PGP and GnuPG key rings: find a key
// by name or by its ID, export its public part, and import armoured keys. The PGP and GnuPG engines
// register their rings with the registrar under these interfaces (mode "DEFAULT"). Nothing here
// signs a key: recording a sender's key never vouches for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

// A key on a ring: its name, fingerprint and the two halves of its key ID.
struct TRingKey {
  std::string Name;
  std::string Fingerprint;
  uint32_t KeyIDA = 0;
  uint32_t KeyIDB = 0;
};

class IPGPKeyRing : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{4A8D2C61-7F3E-4B0A-9D15-2E6C8B3F7A41}");
  static constexpr std::string_view RegistryName = "IPGPKeyRing";
  // False when no key of the name is on the rings.
  virtual bool KeyByName(const std::string& name, TRingKey& key) = 0;
  // The armoured public part of the key with that ID.
  virtual std::string ExportPublicKey(uint32_t keyIDA, uint32_t keyIDB) = 0;
  // False when no key of that ID is on the rings.
  virtual bool KeyByID(uint32_t keyIDA, uint32_t keyIDB, TRingKey& key) = 0;
  // Adds the keys of the armoured text to the rings, unsigned: trusting a key
  // stays an administrator's decision. Text that holds no key adds nothing.
  virtual void ImportArmouredKeys(const std::string& armouredText) = 0;
};
using IPGPKeyRingPtr = std::shared_ptr<IPGPKeyRing>;

class IGnuPGKeyRing : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{9B1E5F03-C2A7-4D6E-8F40-71D3A5B9C2E8}");
  static constexpr std::string_view RegistryName = "IGnuPGKeyRing";
  // The armoured public key of the name.
  virtual std::string ExportPublicKey(const std::string& name) = 0;
  // The public key of the name in the key list (its ID in KeyIDA); false
  // when the list has none.
  virtual bool PublicKeyByName(const std::string& name, TRingKey& key) = 0;
};
using IGnuPGKeyRingPtr = std::shared_ptr<IGnuPGKeyRing>;

}  // namespace kx
