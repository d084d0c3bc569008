#include "hl7/HL7UserCredentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "core/errors/Exceptions.h"
#include "core/text/TextFilters.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr int kIterations = 210000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr size_t kTokenBytes = 32;
constexpr const char* kScheme = "pbkdf2-sha256";

std::string Hex(const unsigned char* data, size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 0xF];
  }
  return text;
}

bool FromHex(const std::string& text, std::vector<unsigned char>& bytes) {
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (size_t j = i; j < i + 2; ++j) {
      const char c = text[j];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    bytes.push_back(static_cast<unsigned char>(value));
  }
  return true;
}

std::vector<unsigned char> RandomBytes(size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
    throw Exception("No random bytes for a user secret");
  return bytes;
}

std::vector<unsigned char> Derive(const std::string& password,
                                  const std::vector<unsigned char>& salt, int iterations) {
  std::vector<unsigned char> hash(kHashBytes);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(hash.size()), hash.data()) != 1)
    throw Exception("Password hashing failed");
  return hash;
}

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw Exception("Token hashing failed");
  return Hex(digest, size);
}

}  // namespace

std::string HashUserPassword(const std::string& Password) {
  const std::vector<unsigned char> salt = RandomBytes(kSaltBytes);
  const std::vector<unsigned char> hash = Derive(Password, salt, kIterations);
  return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
         Hex(salt.data(), salt.size()) + "$" + Hex(hash.data(), hash.size());
}

bool VerifyUserPassword(const std::string& Password, const std::string& Stored) {
  const size_t a = Stored.find('$');
  const size_t b = a == std::string::npos ? a : Stored.find('$', a + 1);
  const size_t c = b == std::string::npos ? b : Stored.find('$', b + 1);
  if (c == std::string::npos || Stored.substr(0, a) != kScheme) return false;
  int iterations = 0;
  if (!TryStrToInt(Stored.substr(a + 1, b - a - 1), iterations) || iterations < 1 ||
      iterations > 10 * kIterations)
    return false;
  std::vector<unsigned char> salt, expected;
  if (!FromHex(Stored.substr(b + 1, c - b - 1), salt) || !FromHex(Stored.substr(c + 1), expected) ||
      expected.size() != kHashBytes)
    return false;
  const std::vector<unsigned char> actual = Derive(Password, salt, iterations);
  return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

std::string CheckedConfigFileName(const std::string& Name) {
  const std::string safe = MakeSafeFileName(Name);
  if (safe.empty() || safe != Name)
    throw EHL7ParameterError("Refused a configuration file name that is no plain base name");
  return safe;
}

std::string TRegistrationTokens::Issue(TDateTime Now) {
  const std::vector<unsigned char> bytes = RandomBytes(kTokenBytes);
  const std::string token = Hex(bytes.data(), bytes.size());
  std::lock_guard guard(FLock);
  DropExpired(Now);
  FHashes[Sha256Hex(token)] = Now + FValidityDays;
  return token;
}

bool TRegistrationTokens::Redeem(const std::string& Token, TDateTime Now) {
  const std::string hash = Sha256Hex(Token);
  std::lock_guard guard(FLock);
  DropExpired(Now);
  const auto found = FHashes.find(hash);
  if (found == FHashes.end()) return false;
  FHashes.erase(found);
  return true;
}

size_t TRegistrationTokens::Pending() {
  std::lock_guard guard(FLock);
  return FHashes.size();
}

void TRegistrationTokens::DropExpired(TDateTime Now) {
  for (auto it = FHashes.begin(); it != FHashes.end();)
    it = it->second <= Now ? FHashes.erase(it) : std::next(it);
}

}  // namespace kx
