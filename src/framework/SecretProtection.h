// Secrets at rest (passwords, pass phrases, two-factor keys): stored values are
// AES-256-GCM encrypted with the installation key, a random 256-bit key kept
// in its own file beside the store files, never inside them.
//
// The protected form is "{kxaes256gcm2}", the key id (16 hex digits naming
// the key that sealed the value), ":" and Base64 of the 12-byte nonce, the
// cipher text and the 16-byte tag. The associated data binds the value to its
// place (the key id and a context: the store's section and key name), so a
// sealed value copied under another name does not decrypt. Values written by
// earlier versions ("{kxaes256gcm}" and Base64, not bound) still decrypt and
// are sealed again in the bound form at start-up.
//
// The key file is used only when it is a regular file (never a link) owned by
// this process's user (for root: also the main folder's owner, the service
// account an administrator works for) and private to it (mode 0600), in a
// folder that group and others cannot write; otherwise every use fails, so nothing protected is
// ever written in clear. A missing key is created only when the caller says
// the store holds no protected value (a new key would orphan them all).
//
// Thread safe: the key file is read (and checked) at each use under a
// process-wide lock, and wiped from memory after it; two processes creating
// the same key file at once agree on one key.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace kx {

class ESecretProtection : public Exception {
  using Exception::Exception;
};

inline constexpr std::string_view ProtectedSecretPrefix = "{kxaes256gcm2}";
inline constexpr std::string_view LegacySecretPrefix = "{kxaes256gcm}";
inline constexpr std::string_view InstallationKeyFileName = "installation.key";

// The key file of the installation whose main folder is given.
std::string InstallationKeyFile(const std::string& mainFolder);

// The context a store value is bound to: its section and key name (surrounding
// blanks and ASCII case ignored, as the store ignores them).
std::string SecretContext(const std::string& section, const std::string& key);

// Makes sure the folder's installation key is usable: refuses (ESecretProtection
// with the reason) a key file that is a link, not a regular file of 32 bytes,
// another user's or open to group or others, and a folder that group or others
// can write. A missing key is created when mayCreate() answers true (asked only
// then); otherwise the error names the missing file.
void EnsureInstallationKey(const std::string& mainFolder, const std::function<bool()>& mayCreate);

// Encrypts bound to context with the folder's installation key, which must
// exist (EnsureInstallationKey).
std::string ProtectSecret(const std::string& plainText, const std::string& mainFolder,
                          const std::string& context = std::string());
// True when the value is in a protected form (either).
bool IsProtectedSecret(std::string_view value);
// True when the value is in the earlier, unbound form.
bool IsLegacyProtectedSecret(std::string_view value);
// Clear values are returned unchanged; a protected value that does not
// decrypt with the folder's key and context (wrong key, another place,
// damaged text) raises ESecretProtection "Protected value cannot be decrypted".
std::string UnprotectSecret(const std::string& storedValue, const std::string& mainFolder,
                            const std::string& context = std::string());

}  // namespace kx
