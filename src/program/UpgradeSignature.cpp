#include "program/UpgradeSignature.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

namespace kx {

namespace {

using TPKey = std::unique_ptr<EVP_PKEY, decltype(&::EVP_PKEY_free)>;
using TMdContext = std::unique_ptr<EVP_MD_CTX, decltype(&::EVP_MD_CTX_free)>;
using TFile = std::unique_ptr<FILE, decltype(&::fclose)>;

std::string OpenSSLError() {
  const unsigned long code = ::ERR_get_error();
  ::ERR_clear_error();
  if (code == 0) return "no further detail";
  char text[256];
  ::ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

void VerifyDetachedSignature(const std::string& data, const std::string& signature,
                             const std::string& publicKeyFile) {
  if (publicKeyFile.empty())
    throw EUpgradeSignature("No public key for upgrades is configured (UPGRADE/PublicKeyFile)");
  TFile file(std::fopen(publicKeyFile.c_str(), "rb"), &::fclose);
  if (!file) throw EUpgradeSignature("Cannot read the upgrade public key " + publicKeyFile);
  TPKey key(::PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr), &::EVP_PKEY_free);
  if (!key)
    throw EUpgradeSignature("The upgrade public key " + publicKeyFile +
                            " is not a PEM public key: " + OpenSSLError());
  if (signature.empty()) throw EUpgradeSignature("The new version has no signature");
  const int type = ::EVP_PKEY_get_base_id(key.get());
  const EVP_MD* digest =
      type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448 ? nullptr : ::EVP_sha256();
  TMdContext context(::EVP_MD_CTX_new(), &::EVP_MD_CTX_free);
  if (!context || ::EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key.get()) != 1)
    throw EUpgradeSignature("Cannot verify with the upgrade public key: " + OpenSSLError());
  const int result = ::EVP_DigestVerify(
      context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
      reinterpret_cast<const unsigned char*>(data.data()), data.size());
  ::ERR_clear_error();
  if (result != 1)
    throw EUpgradeSignature(
        "The signature of the new version does not match the upgrade public key");
}

}  // namespace kx
