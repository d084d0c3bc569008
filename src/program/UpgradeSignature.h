// The signature check of a downloaded program: a new version is installed only
// when its detached signature verifies against the administrator's public key
// (the store's UPGRADE/PublicKeyFile, a PEM file; there is no built-in key).
// RSA and EC keys sign the SHA-256 digest; Ed25519 and Ed448 keys sign the
// bytes themselves, as "openssl dgst -sha256 -sign" and "openssl pkeyutl
// -sign -rawin" make them.
#pragma once

#include <string>

#include "platform/Exception.h"

namespace kx {

class EUpgradeSignature : public Exception {
  using Exception::Exception;
};

// The signature file beside a program file.
inline constexpr const char* UpgradeSignatureExtension = ".sig";

// Raises EUpgradeSignature with the reason when the signature does not verify
// (or the key cannot be read).
void VerifyDetachedSignature(const std::string& data, const std::string& signature,
                             const std::string& publicKeyFile);

}  // namespace kx
