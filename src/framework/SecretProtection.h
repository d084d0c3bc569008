// Secrets at rest (passwords, pass phrases, two-factor keys): stored values are
// AES-256-GCM encrypted with the installation key, a random 256-bit key kept
// in its own file (mode 0600) beside the store files, never inside them.
//
// The protected form is "{kxaes256gcm}" followed by Base64 of the 12-byte
// nonce, the cipher text and the 16-byte tag. Values that are not in that
// form are clear text and read back unchanged, so settings written before
// protection began stay readable.
//
// Thread safe: keys are loaded once per key file under a process-wide lock;
// two processes creating the same key file at once agree on one key.
#pragma once

#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace kx {

class ESecretProtection : public Exception {
  using Exception::Exception;
};

inline constexpr std::string_view ProtectedSecretPrefix = "{kxaes256gcm}";
inline constexpr std::string_view InstallationKeyFileName = "installation.key";

// The key file of the installation whose main folder is given.
std::string InstallationKeyFile(const std::string& mainFolder);

// Encrypts with the installation key of the folder (created on first use).
std::string ProtectSecret(const std::string& plainText, const std::string& mainFolder);
// True when the value carries the protected form's prefix.
bool IsProtectedSecret(std::string_view value);
// Clear values are returned unchanged; a protected value that does not
// decrypt with the folder's key (wrong key, damaged text) raises
// ESecretProtection "Protected value cannot be decrypted".
std::string UnprotectSecret(const std::string& storedValue, const std::string& mainFolder);

}  // namespace kx
