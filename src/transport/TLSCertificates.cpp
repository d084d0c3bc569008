#include "transport/TLSCertificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>

#include "transport/TransportErrors.h"

namespace kx {
namespace {

struct TBioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using TBio = std::unique_ptr<BIO, TBioFree>;
struct TStoreCtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

TSBCertificateValidityReason ReasonOfError(int error) {
  switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CRL_HAS_EXPIRED:
      return ReasonBit(vrExpired);
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CRL_NOT_YET_VALID:
      return ReasonBit(vrNotYetValid);
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
      return ReasonBit(vrInvalidSignature);
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return ReasonBit(vrUnknownCA);
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
      return ReasonBit(vrCAUnauthorized);
    case X509_V_ERR_CERT_REVOKED:
      return ReasonBit(vrRevoked);
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return ReasonBit(vrIdentityMismatch);
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
      return ReasonBit(vrNoKeyUsage);
    case X509_V_ERR_CERT_REJECTED:
      return ReasonBit(vrBlocked);
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
    case X509_V_ERR_CA_MD_TOO_WEAK:
      return ReasonBit(vrWeakAlgorithm);
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return ReasonBit(vrBadData);
    default:
      return ReasonBit(vrFailure);
  }
}

// Collects every error of the chain instead of stopping at the first.
int CollectingVerify(int ok, X509_STORE_CTX* context) {
  if (!ok) {
    auto* reasons =
        static_cast<TSBCertificateValidityReason*>(X509_STORE_CTX_get_app_data(context));
    const int error = X509_STORE_CTX_get_error(context);
    if (reasons) *reasons |= ReasonOfError(error);
  }
  return 1;
}

std::string NameEntry(X509_NAME* name, int nid) {
  const int at = X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0) return {};
  unsigned char* utf8 = nullptr;
  const int length =
      ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
  if (length < 0) return {};
  std::string text(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
  OPENSSL_free(utf8);
  return text;
}

}  // namespace

std::string NameEntryText(X509_NAME* name, int nid) {
  return name ? NameEntry(name, nid) : std::string();
}

TX509 X509Ref(X509* certificate) {
  if (certificate) X509_up_ref(certificate);
  return TX509(certificate);
}

std::string FormatName(X509_NAME* name) {
  if (!name) return {};
  static constexpr struct {
    int Nid;
    const char* Key;
  } kParts[] = {
      {NID_countryName, "C="},       {NID_stateOrProvinceName, "SP="},    {NID_localityName, "L="},
      {NID_organizationName, "O="},  {NID_organizationalUnitName, "OU="}, {NID_commonName, "CN="},
      {NID_pkcs9_emailAddress, "E="}};
  std::string text;
  for (const auto& part : kParts) {
    const std::string value = NameEntry(name, part.Nid);
    if (!value.empty()) text += part.Key + value + "; ";
  }
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text;
}

std::string SubjectCommonName(X509* certificate) {
  return certificate ? NameEntry(X509_get_subject_name(certificate), NID_commonName)
                     : std::string();
}

std::string SerialHex(X509* certificate) {
  BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
  if (!number) return {};
  char* hex = BN_bn2hex(number);
  std::string text = hex ? hex : "";
  OPENSSL_free(hex);
  BN_free(number);
  return text;
}

std::string CertificateTimeText(const ASN1_TIME* time) {
  std::tm value{};
  if (!time || ASN1_TIME_to_tm(time, &value) != 1) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", value.tm_year + 1900,
                value.tm_mon + 1, value.tm_mday, value.tm_hour, value.tm_min, value.tm_sec);
  return text;
}

void TtslCertStorage::LoadCertificates(const std::string& pemFile) {
  TBio file(BIO_new_file(pemFile.c_str(), "r"));
  if (!file) throw EtslException("Cannot read certificate file " + pemFile);
  size_t before = FCertificates.size();
  while (X509* certificate = PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr))
    FCertificates.emplace_back(certificate);
  ERR_clear_error();
  if (FCertificates.size() == before) throw EtslException("No certificate in " + pemFile);
}

void TtslCertStorage::LoadPrivateKey(const std::string& pemFile) {
  TBio file(BIO_new_file(pemFile.c_str(), "r"));
  if (!file) throw EtslException("Cannot read key file " + pemFile);
  TEVPKey key(PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  if (!key) throw EtslException("No private key in " + pemFile);
  if (FCertificates.empty() ||
      X509_check_private_key(FCertificates.front().get(), key.get()) != 1) {
    ERR_clear_error();
    throw EtslException("The private key in " + pemFile + " does not match the certificate");
  }
  FKey = std::move(key);
}

void TtslCertStorage::AddCertificate(X509* certificate) {
  FCertificates.push_back(X509Ref(certificate));
}

X509* TtslCertStorage::GetCertificateAt(int index) {
  return index >= 0 && index < Count() ? FCertificates[static_cast<size_t>(index)].get() : nullptr;
}

int TtslCertStorage::IssuerIndex(X509* certificate) {
  if (!certificate || X509_check_issued(certificate, certificate) == X509_V_OK) return -1;
  for (int i = 0; i < Count(); ++i)
    if (X509_check_issued(FCertificates[static_cast<size_t>(i)].get(), certificate) == X509_V_OK)
      return i;
  return -1;
}

TX509Store TtslCertStorage::MakeTrustStore() {
  TX509Store store(X509_STORE_new());
  for (const auto& certificate : FCertificates) X509_STORE_add_cert(store.get(), certificate.get());
  return store;
}

void TtslCertStorage::ValidateCertificate(X509* certificate, STACK_OF(X509) * chain,
                                          const std::string& host, time_t at,
                                          TSBCertificateValidity& validity,
                                          TSBCertificateValidityReason& reasons) {
  TX509Store store = MakeTrustStore();
  ValidateAgainst(store.get(), certificate, chain, host, at, validity, reasons);
}

void ValidateAgainst(X509_STORE* store, X509* certificate, STACK_OF(X509) * chain,
                     const std::string& host, time_t at, TSBCertificateValidity& validity,
                     TSBCertificateValidityReason& reasons) {
  validity = cvInvalid;
  reasons = 0;
  if (!certificate) {
    reasons = ReasonBit(vrBadData);
    return;
  }
  std::unique_ptr<X509_STORE_CTX, TStoreCtxFree> context(X509_STORE_CTX_new());
  if (!store || !context || !X509_STORE_CTX_init(context.get(), store, certificate, chain)) {
    validity = cvStorageError;
    return;
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  if (at != 0) X509_VERIFY_PARAM_set_time(param, at);
  if (!host.empty()) {
    ASN1_OCTET_STRING* ip = a2i_IPADDRESS(host.c_str());
    if (ip) {
      X509_VERIFY_PARAM_set1_ip(param, ASN1_STRING_get0_data(ip),
                                static_cast<size_t>(ASN1_STRING_length(ip)));
      ASN1_OCTET_STRING_free(ip);
    } else {
      X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
    }
  }
  X509_STORE_CTX_set_app_data(context.get(), &reasons);
  X509_STORE_CTX_set_verify_cb(context.get(), CollectingVerify);
  const int ok = X509_verify_cert(context.get());
  ERR_clear_error();
  if (ok == 1 && reasons == 0) {
    validity = cvOk;
  } else {
    if (reasons == 0) reasons = ReasonBit(vrFailure);
    const bool selfSigned = X509_check_issued(certificate, certificate) == X509_V_OK;
    validity = selfSigned && reasons == ReasonBit(vrUnknownCA) ? cvSelfSigned : cvInvalid;
  }
}

std::string TtslOCSPManager::Key(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  X509_digest(certificate, EVP_sha256(), digest, &length);
  return std::string(reinterpret_cast<char*>(digest), length);
}

std::string TtslOCSPManager::GetOCSPResponse(X509* certificate) {
  if (!certificate) return {};
  std::lock_guard guard(FLock);
  const auto it = FResponses.find(Key(certificate));
  return it == FResponses.end() ? std::string() : it->second;
}

void TtslOCSPManager::SetOCSPResponse(X509* certificate, std::string der) {
  std::lock_guard guard(FLock);
  FResponses[Key(certificate)] = std::move(der);
}

}  // namespace kx
