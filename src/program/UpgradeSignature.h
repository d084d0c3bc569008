// The check of a downloaded program. A new version comes with a signed
// manifest beside it ("<program>.manifest" and its detached signature
// "<program>.manifest.sig"): the product name, the version, the SHA-256 of
// the program file and the last day the manifest may be used. A version is
// accepted only when the manifest's signature verifies against the
// administrator's public key, names this product, describes exactly these
// bytes, has not expired and is newer than the version it must replace.
//
// The key comes from a fixed, trusted place: SystemUpgradeKeyFile when it
// exists, else the installed main folder's store (UPGRADE/PublicKeyFile).
// The file is opened without following links and refused unless it is a
// regular file owned by root or by this process's user and not writable by
// group or others.
//
// RSA and EC keys sign the SHA-256 digest of the manifest; Ed25519 and Ed448
// keys sign the manifest itself, as "openssl dgst -sha256 -sign" and
// "openssl pkeyutl -sign -rawin" make them.
#pragma once

#include <string>

#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace kx {

class EUpgradeSignature : public Exception {
  using Exception::Exception;
};

inline constexpr const char* SystemUpgradeKeyFile = "/etc/kestrin/upgrade-key.pem";
inline constexpr const char* UpgradeProductName = "kestrintray";
// The manifest beside a program file, and its signature beside the manifest.
inline constexpr const char* UpgradeManifestExtension = ".manifest";
inline constexpr const char* UpgradeSignatureExtension = ".sig";

// This program's own version.
const char* ProgramVersion();

// The text of a public key file, read as the header says; raises
// EUpgradeSignature with the reason otherwise.
std::string ReadTrustedKeyFile(const std::string& publicKeyFile);

// Raises EUpgradeSignature with the reason when the signature does not verify
// (or the key cannot be read or is not trusted).
void VerifyDetachedSignature(const std::string& data, const std::string& signature,
                             const std::string& publicKeyFile);

// -1, 0 or 1 as dotted version a is older than, equal to or newer than b;
// raises EUpgradeSignature for a text that is not 1 to 4 dot-separated
// numbers. An empty text is older than every version.
int CompareVersions(const std::string& a, const std::string& b);

struct TUpgradeManifest {
  std::string Product;
  std::string Version;
  std::string Sha256;    // lower-case hex
  std::string NotAfter;  // yyyy-mm-dd, valid through that day (UTC)
};

// Parses "name=value" lines (product, version, sha256, not-after; each once,
// nothing else); raises EUpgradeSignature naming the fault.
TUpgradeManifest ParseUpgradeManifest(const std::string& text);

// The SHA-256 of bytes in lower-case hex.
std::string Sha256Hex(const std::string& bytes);

// Verifies a downloaded program as the header says: the version must be newer
// than versionFloor; today is the UTC date as yyyy-mm-dd. Answers the
// manifest; raises EUpgradeSignature with the reason.
TUpgradeManifest VerifyUpgrade(const std::string& program, const std::string& manifest,
                               const std::string& signature, const std::string& publicKeyFile,
                               const std::string& versionFloor, const std::string& today);
// Today's UTC date as yyyy-mm-dd.
std::string UtcDateText();

}  // namespace kx
