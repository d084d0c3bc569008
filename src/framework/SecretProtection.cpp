#include "framework/SecretProtection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "core/digests/Base64.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr size_t KeyBytes = 32;
constexpr size_t NonceBytes = 12;
constexpr size_t TagBytes = 16;
constexpr size_t KeyIdHexDigits = 16;

// Key material, wiped when it goes.
struct TKey {
  std::array<unsigned char, KeyBytes> Bytes{};
  TKey() = default;
  TKey(const TKey&) = default;
  TKey& operator=(const TKey&) = default;
  ~TKey() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

struct TCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree>;

[[noreturn]] void Refuse(const std::string& text) {
  throw ESecretProtection(text);
}

// Checks the key's folder; answers its owner.
uid_t CheckFolder(const std::string& path) {
  const std::string folder = ExtractFileDir(path);
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
    Refuse("The main folder " + folder + " cannot be examined");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    Refuse("The main folder " + folder +
           " must not be writable by group or others (the installation key lives there)");
  return st.st_uid;
}

// The server's user owns the key. Root, running an administrator's command on
// an installation, also takes the key of the main folder's owner.
bool TrustedKeyOwner(uid_t owner, uid_t folderOwner) {
  const uid_t self = ::geteuid();
  return owner == self || (self == 0 && owner == folderOwner);
}

// False when the file is missing; raises when it exists but cannot be trusted.
bool ReadKeyFile(const std::string& path, TKey& key) {
  const uid_t folderOwner = CheckFolder(path);
  TFileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.Valid()) {
    if (errno == ENOENT) return false;
    if (errno == ELOOP) Refuse("Installation key " + path + " is a link, not a key file");
    Refuse("Installation key " + path + " cannot be read");
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size != static_cast<off_t>(KeyBytes))
    Refuse("Installation key " + path + " is not a valid key file");
  if (!TrustedKeyOwner(st.st_uid, folderOwner))
    Refuse("Installation key " + path + " is owned by another user than the server's");
  if ((st.st_mode & 077) != 0)
    Refuse("Installation key " + path + " must not be readable by other users (mode 0600)");
  size_t done = 0;
  while (done < KeyBytes) {
    const ssize_t n = ::read(fd.Get(), key.Bytes.data() + done, KeyBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Refuse("Installation key " + path + " cannot be read");
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes a new random key to a private temporary file and links it into place;
// link() fails when another process was first, and its key is then used.
void CreateKeyFile(const std::string& path) {
  TKey key;
  if (RAND_bytes(key.Bytes.data(), static_cast<int>(KeyBytes)) != 1)
    Refuse("No random bytes for the installation key");
  std::string temp = path + ".XXXXXX";
  TFileHandle fd = OpenUniqueFile(temp);
  if (!fd.Valid()) Refuse("Installation key " + path + " cannot be created");
  bool ok = ::fchmod(fd.Get(), 0600) == 0;
  ok = ok && WriteFully(fd.Get(), key.Bytes.data(), KeyBytes);
  ok = ok && ::fsync(fd.Get()) == 0;
  if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(temp.c_str());
  if (!ok) Refuse("Installation key " + path + " cannot be created");
}

// Serialises the creation of key files within the process.
std::mutex& KeyLock() {
  static std::mutex lock;
  return lock;
}

// The folder's key, read (and checked) afresh each time so that a key file
// replaced, removed or opened up behind the process's back is noticed; no
// copy of it is kept.
TKey InstallationKey(const std::string& mainFolder, const std::function<bool()>* mayCreate) {
  const std::string path = InstallationKeyFile(mainFolder);
  std::lock_guard guard(KeyLock());
  TKey key;
  if (!ReadKeyFile(path, key)) {
    if (!mayCreate || !(*mayCreate)())
      Refuse("Installation key " + path +
             " is missing, and the store holds values protected with it; restore the file");
    CreateKeyFile(path);
    if (!ReadKeyFile(path, key)) Refuse("Installation key " + path + " cannot be read");
  }
  return key;
}

std::string KeyId(const TKey& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(key.Bytes.data(), KeyBytes, digest, &length, EVP_sha256(), nullptr) != 1)
    Refuse("The installation key cannot be named");
  static const char hex[] = "0123456789abcdef";
  std::string id;
  for (size_t i = 0; i < KeyIdHexDigits / 2; ++i) {
    id += hex[digest[i] >> 4];
    id += hex[digest[i] & 15];
  }
  return id;
}

std::string AssociatedData(const std::string& keyId, const std::string& context) {
  return "kestrin-secret\n" + keyId + "\n" + context;
}

bool DecodeBase64(std::string_view text, std::vector<unsigned char>& bytes) {
  if (text.empty()) return false;
  try {
    bytes = Base64DecodeToBytes(std::string(text));
  } catch (const Exception&) {
    return false;
  }
  return true;
}

[[noreturn]] void RaiseUndecryptable() {
  throw ESecretProtection("Protected value cannot be decrypted");
}

bool StartsWith(std::string_view value, std::string_view prefix) {
  return value.size() > prefix.size() && value.substr(0, prefix.size()) == prefix;
}

// Decrypts nonce | cipher text | tag with the key and associated data.
std::string Open(const std::vector<unsigned char>& bytes, const TKey& key,
                 const std::string& associated) {
  if (bytes.size() < NonceBytes + TagBytes) RaiseUndecryptable();
  const size_t cipherLength = bytes.size() - NonceBytes - TagBytes;
  std::string plain(cipherLength, '\0');
  TCipherCtx ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.Bytes.data(), bytes.data()) !=
          1 ||
      (!associated.empty() &&
       EVP_DecryptUpdate(ctx.get(), nullptr, &length,
                         reinterpret_cast<const unsigned char*>(associated.data()),
                         static_cast<int>(associated.size())) != 1) ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                        bytes.data() + NonceBytes, static_cast<int>(cipherLength)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagBytes),
                          const_cast<unsigned char*>(bytes.data() + NonceBytes + cipherLength)) !=
          1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                          &length) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    RaiseUndecryptable();
  }
  return plain;
}

}  // namespace

std::string InstallationKeyFile(const std::string& mainFolder) {
  return IncludeTrailingPathDelimiter(mainFolder.empty() ? GetCurrentDir() : mainFolder) +
         std::string(InstallationKeyFileName);
}

std::string SecretContext(const std::string& section, const std::string& key) {
  return LowerCase(Trim(section)) + "\n" + LowerCase(Trim(key));
}

void EnsureInstallationKey(const std::string& mainFolder, const std::function<bool()>& mayCreate) {
  (void)InstallationKey(mainFolder, &mayCreate);
}

std::string ProtectSecret(const std::string& plainText, const std::string& mainFolder,
                          const std::string& context) {
  const TKey key = InstallationKey(mainFolder, nullptr);
  const std::string keyId = KeyId(key);
  const std::string associated = AssociatedData(keyId, context);
  std::vector<unsigned char> out(NonceBytes + plainText.size() + TagBytes);
  if (RAND_bytes(out.data(), NonceBytes) != 1) Refuse("No random bytes for a nonce");
  TCipherCtx ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.Bytes.data(), out.data()) !=
          1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &length,
                        reinterpret_cast<const unsigned char*>(associated.data()),
                        static_cast<int>(associated.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out.data() + NonceBytes, &length,
                        reinterpret_cast<const unsigned char*>(plainText.data()),
                        static_cast<int>(plainText.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + NonceBytes + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes),
                          out.data() + NonceBytes + plainText.size()) != 1)
    Refuse("Value cannot be encrypted");
  return std::string(ProtectedSecretPrefix) + keyId + ":" +
         Base64Encode(out.data(), static_cast<std::ptrdiff_t>(out.size()));
}

bool IsProtectedSecret(std::string_view value) {
  return StartsWith(value, ProtectedSecretPrefix) || StartsWith(value, LegacySecretPrefix);
}

bool IsLegacyProtectedSecret(std::string_view value) {
  return StartsWith(value, LegacySecretPrefix);
}

std::string UnprotectSecret(const std::string& storedValue, const std::string& mainFolder,
                            const std::string& context) {
  std::string_view text = storedValue;
  std::vector<unsigned char> bytes;
  if (IsLegacyProtectedSecret(text)) {
    if (!DecodeBase64(text.substr(LegacySecretPrefix.size()), bytes)) RaiseUndecryptable();
    return Open(bytes, InstallationKey(mainFolder, nullptr), std::string());
  }
  if (!StartsWith(text, ProtectedSecretPrefix)) return storedValue;
  text.remove_prefix(ProtectedSecretPrefix.size());
  if (text.size() <= KeyIdHexDigits || text[KeyIdHexDigits] != ':') RaiseUndecryptable();
  const std::string keyId(text.substr(0, KeyIdHexDigits));
  if (!DecodeBase64(text.substr(KeyIdHexDigits + 1), bytes)) RaiseUndecryptable();
  const TKey key = InstallationKey(mainFolder, nullptr);
  if (KeyId(key) != keyId)
    Refuse("Protected value was sealed with another installation key (key id " + keyId + ")");
  return Open(bytes, key, AssociatedData(keyId, context));
}

}  // namespace kx
