#include "program/UpgradeSignature.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/FileHandle.h"
#include "platform/SysUtils.h"

#ifndef KX_VERSION
#error "KX_VERSION must be defined for the program library"
#endif

namespace kx {

namespace {

using TPKey = std::unique_ptr<EVP_PKEY, decltype(&::EVP_PKEY_free)>;
using TMdContext = std::unique_ptr<EVP_MD_CTX, decltype(&::EVP_MD_CTX_free)>;
using TBio = std::unique_ptr<BIO, decltype(&::BIO_free)>;

constexpr size_t MaxKeyFileBytes = 65536;
constexpr size_t MaxManifestBytes = 4096;

std::string OpenSSLError() {
  const unsigned long code = ::ERR_get_error();
  ::ERR_clear_error();
  if (code == 0) return "no further detail";
  char text[256];
  ::ERR_error_string_n(code, text, sizeof text);
  return text;
}

[[noreturn]] void Refuse(const std::string& reason) {
  throw EUpgradeSignature(reason);
}

// The numbers of a dotted version; empty for an empty text.
std::vector<unsigned long> VersionParts(const std::string& text) {
  std::vector<unsigned long> parts;
  if (text.empty()) return parts;
  size_t from = 0;
  for (;;) {
    const size_t dot = text.find('.', from);
    const std::string part = text.substr(from, dot == std::string::npos ? dot : dot - from);
    if (part.empty() || part.size() > 9 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      Refuse("\"" + text + "\" is not a version");
    parts.push_back(std::stoul(part));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (parts.size() > 4) Refuse("\"" + text + "\" is not a version");
  return parts;
}

bool IsDateText(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool IsSha256Hex(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

const char* ProgramVersion() {
  return KX_VERSION;
}

std::string ReadTrustedKeyFile(const std::string& publicKeyFile) {
  if (publicKeyFile.empty())
    Refuse("No public key for upgrades is configured (" + std::string(SystemUpgradeKeyFile) +
           " or UPGRADE/PublicKeyFile)");
  TFileHandle file(::open(publicKeyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file.Valid()) {
    if (errno == ELOOP) Refuse("The upgrade public key " + publicKeyFile + " is a link");
    Refuse("Cannot read the upgrade public key " + publicKeyFile);
  }
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > static_cast<off_t>(MaxKeyFileBytes))
    Refuse("The upgrade public key " + publicKeyFile + " is not a regular key file");
  if (st.st_uid != 0 && st.st_uid != ::geteuid())
    Refuse("The upgrade public key " + publicKeyFile + " is owned by another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    Refuse("The upgrade public key " + publicKeyFile + " is writable by group or others");
  std::string text;
  if (!ReadToEnd(file.Get(), text, MaxKeyFileBytes))
    Refuse("Cannot read the upgrade public key " + publicKeyFile);
  return text;
}

void VerifyDetachedSignature(const std::string& data, const std::string& signature,
                             const std::string& publicKeyFile) {
  const std::string pem = ReadTrustedKeyFile(publicKeyFile);
  TBio bio(::BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &::BIO_free);
  TPKey key(bio ? ::PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr,
            &::EVP_PKEY_free);
  if (!key)
    Refuse("The upgrade public key " + publicKeyFile +
           " is not a PEM public key: " + OpenSSLError());
  if (signature.empty()) Refuse("The new version has no signature");
  const int type = ::EVP_PKEY_get_base_id(key.get());
  const EVP_MD* digest =
      type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448 ? nullptr : ::EVP_sha256();
  TMdContext context(::EVP_MD_CTX_new(), &::EVP_MD_CTX_free);
  if (!context || ::EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key.get()) != 1)
    Refuse("Cannot verify with the upgrade public key: " + OpenSSLError());
  const int result = ::EVP_DigestVerify(
      context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
      reinterpret_cast<const unsigned char*>(data.data()), data.size());
  ::ERR_clear_error();
  if (result != 1) Refuse("The signature of the new version does not match the upgrade public key");
}

int CompareVersions(const std::string& a, const std::string& b) {
  std::vector<unsigned long> left = VersionParts(a), right = VersionParts(b);
  if (left.empty() || right.empty())
    return left.empty() == right.empty() ? 0 : left.empty() ? -1 : 1;
  left.resize(4, 0);
  right.resize(4, 0);
  return left < right ? -1 : left == right ? 0 : 1;
}

TUpgradeManifest ParseUpgradeManifest(const std::string& text) {
  if (text.size() > MaxManifestBytes) Refuse("The upgrade manifest is too long");
  TUpgradeManifest manifest;
  struct TField {
    const char* Name;
    std::string TUpgradeManifest::*Value;
  };
  static const TField fields[] = {{"product", &TUpgradeManifest::Product},
                                  {"version", &TUpgradeManifest::Version},
                                  {"sha256", &TUpgradeManifest::Sha256},
                                  {"not-after", &TUpgradeManifest::NotAfter}};
  bool seen[std::size(fields)] = {};
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) Refuse("The upgrade manifest has a line without \"=\"");
    const std::string name = line.substr(0, equals);
    size_t index = 0;
    while (index < std::size(fields) && name != fields[index].Name) ++index;
    if (index == std::size(fields))
      Refuse("The upgrade manifest has an unknown field \"" + name + "\"");
    if (seen[index]) Refuse("The upgrade manifest names " + name + " twice");
    seen[index] = true;
    manifest.*fields[index].Value = line.substr(equals + 1);
  }
  for (size_t i = 0; i < std::size(fields); ++i)
    if (!seen[i]) Refuse("The upgrade manifest has no " + std::string(fields[i].Name));
  (void)VersionParts(manifest.Version);
  if (manifest.Version.empty()) Refuse("The upgrade manifest has no version");
  if (!IsSha256Hex(manifest.Sha256))
    Refuse("The upgrade manifest's sha256 is not 64 lower-case hex digits");
  if (!IsDateText(manifest.NotAfter))
    Refuse("The upgrade manifest's not-after is not a date (yyyy-mm-dd)");
  return manifest;
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (::EVP_Digest(bytes.data(), bytes.size(), digest, &length, ::EVP_sha256(), nullptr) != 1)
    Refuse("Cannot compute the SHA-256 of the new version");
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

TUpgradeManifest VerifyUpgrade(const std::string& program, const std::string& manifest,
                               const std::string& signature, const std::string& publicKeyFile,
                               const std::string& versionFloor, const std::string& today) {
  VerifyDetachedSignature(manifest, signature, publicKeyFile);
  TUpgradeManifest parsed = ParseUpgradeManifest(manifest);
  if (parsed.Product != UpgradeProductName)
    Refuse("The new version is signed for another product (" + parsed.Product + ")");
  if (Sha256Hex(program) != parsed.Sha256)
    Refuse("The new version is not the program its manifest describes");
  if (parsed.NotAfter < today) Refuse("The upgrade manifest expired on " + parsed.NotAfter);
  if (CompareVersions(parsed.Version, versionFloor) <= 0)
    Refuse("The new version " + parsed.Version + " is not newer than " + versionFloor);
  return parsed;
}

std::string UtcDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

}  // namespace kx
