#include "framework/SecretProtection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/digests/Base64.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace kx {

namespace {

constexpr size_t KeyBytes = 32;
constexpr size_t NonceBytes = 12;
constexpr size_t TagBytes = 16;

using TKey = std::array<unsigned char, KeyBytes>;

struct TCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree>;

bool ReadKeyFile(const std::string& path, TKey& key) {
  TFileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.Valid()) {
    if (errno == ENOENT) return false;
    throw ESecretProtection("Installation key " + path + " cannot be read");
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size != static_cast<off_t>(KeyBytes))
    throw ESecretProtection("Installation key " + path + " is not a valid key file");
  if ((st.st_mode & 077) != 0)
    throw ESecretProtection("Installation key " + path +
                            " must not be readable by other users (mode 0600)");
  size_t done = 0;
  while (done < KeyBytes) {
    const ssize_t n = ::read(fd.Get(), key.data() + done, KeyBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ESecretProtection("Installation key " + path + " cannot be read");
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes a new random key to a private temporary file and links it into place;
// link() fails when another process was first, and its key is then used.
void CreateKeyFile(const std::string& path) {
  TKey key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    throw ESecretProtection("No random bytes for the installation key");
  std::string temp = path + ".XXXXXX";
  TFileHandle fd = OpenUniqueFile(temp);
  if (!fd.Valid()) throw ESecretProtection("Installation key " + path + " cannot be created");
  bool ok = ::fchmod(fd.Get(), 0600) == 0;
  ok = ok && WriteFully(fd.Get(), key.data(), KeyBytes);
  ok = ok && ::fsync(fd.Get()) == 0;
  OPENSSL_cleanse(key.data(), key.size());
  if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(temp.c_str());
  if (!ok) throw ESecretProtection("Installation key " + path + " cannot be created");
}

struct TKeyCache {
  std::mutex Lock;
  std::map<std::string, TKey> Keys;
};

TKeyCache& KeyCache() {
  static TKeyCache cache;
  return cache;
}

TKey InstallationKey(const std::string& mainFolder) {
  const std::string path = InstallationKeyFile(mainFolder);
  TKeyCache& cache = KeyCache();
  std::lock_guard guard(cache.Lock);
  if (auto it = cache.Keys.find(path); it != cache.Keys.end()) {
    // A key file replaced or removed behind the process's back is read again.
    TKey current{};
    if (ReadKeyFile(path, current) && current == it->second) return current;
    cache.Keys.erase(it);
  }
  TKey key{};
  if (!ReadKeyFile(path, key)) {
    CreateKeyFile(path);
    if (!ReadKeyFile(path, key))
      throw ESecretProtection("Installation key " + path + " cannot be read");
  }
  cache.Keys[path] = key;
  return key;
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

}  // namespace

std::string InstallationKeyFile(const std::string& mainFolder) {
  return IncludeTrailingPathDelimiter(mainFolder.empty() ? GetCurrentDir() : mainFolder) +
         std::string(InstallationKeyFileName);
}

std::string ProtectSecret(const std::string& plainText, const std::string& mainFolder) {
  const TKey key = InstallationKey(mainFolder);
  std::vector<unsigned char> out(NonceBytes + plainText.size() + TagBytes);
  if (RAND_bytes(out.data(), NonceBytes) != 1)
    throw ESecretProtection("No random bytes for a nonce");
  TCipherCtx ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out.data() + NonceBytes, &length,
                        reinterpret_cast<const unsigned char*>(plainText.data()),
                        static_cast<int>(plainText.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + NonceBytes + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes),
                          out.data() + NonceBytes + plainText.size()) != 1)
    throw ESecretProtection("Value cannot be encrypted");
  return std::string(ProtectedSecretPrefix) +
         Base64Encode(out.data(), static_cast<std::ptrdiff_t>(out.size()));
}

bool IsProtectedSecret(std::string_view value) {
  return value.size() > ProtectedSecretPrefix.size() &&
         value.substr(0, ProtectedSecretPrefix.size()) == ProtectedSecretPrefix;
}

std::string UnprotectSecret(const std::string& storedValue, const std::string& mainFolder) {
  if (!IsProtectedSecret(storedValue)) return storedValue;
  std::vector<unsigned char> bytes;
  if (!DecodeBase64(std::string_view(storedValue).substr(ProtectedSecretPrefix.size()), bytes) ||
      bytes.size() < NonceBytes + TagBytes)
    RaiseUndecryptable();
  const TKey key = InstallationKey(mainFolder);
  const size_t cipherLength = bytes.size() - NonceBytes - TagBytes;
  std::string plain(cipherLength, '\0');
  TCipherCtx ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes.data()) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                        bytes.data() + NonceBytes, static_cast<int>(cipherLength)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagBytes),
                          bytes.data() + NonceBytes + cipherLength) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                          &length) != 1)
    RaiseUndecryptable();
  return plain;
}

}  // namespace kx
