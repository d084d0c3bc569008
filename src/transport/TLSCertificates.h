// The certificate services the TLS classes use: certificates, certificate
// storages that validate against their trusted certificates, and the OCSP
// responses a server staples. These are the least forms of the PKI services;
// chain verification itself is OpenSSL's.
//
// Thread safety: storages and certificates are immutable once loaded and may
// be shared by every connection; the OCSP manager takes its own lock.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Interface.h"
#include "transport/TLSTexts.h"

namespace kx {

struct TX509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct TEVPKeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct TX509StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using TX509 = std::unique_ptr<X509, TX509Free>;
using TEVPKey = std::unique_ptr<EVP_PKEY, TEVPKeyFree>;
using TX509Store = std::unique_ptr<X509_STORE, TX509StoreFree>;

// A new reference to the certificate.
TX509 X509Ref(X509* certificate);
// The subject or issuer as "C=..; SP=..; L=..; O=..; OU=..; CN=..; E=.." (the
// parts present, in this order).
std::string FormatName(X509_NAME* name);
// The first entry of the name with the NID (NID_commonName ...); empty when none.
std::string NameEntryText(X509_NAME* name, int nid);
// The common name of the subject; empty when there is none.
std::string SubjectCommonName(X509* certificate);
// The serial number as upper-case hex digits.
std::string SerialHex(X509* certificate);
// A certificate time as "yyyy-mm-dd hh:nn:ss" (UTC).
std::string CertificateTimeText(const ASN1_TIME* time);

// Validates the certificate against the trusted certificates of the store
// (see ItslCertStorage::ValidateCertificate). Never raises.
void ValidateAgainst(X509_STORE* store, X509* certificate, STACK_OF(X509) * chain,
                     const std::string& host, time_t at, TSBCertificateValidity& validity,
                     TSBCertificateValidityReason& reasons);

class ItslX509Certificate : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{DF7EE0ED-B704-4793-AD0D-EDBEE96F9028}");
  virtual X509* GetPackCertificate() = 0;
  // The private key when this is one's own certificate; nullptr otherwise.
  virtual EVP_PKEY* GetPrivateKey() = 0;
};
using ItslX509CertificatePtr = std::shared_ptr<ItslX509Certificate>;

class TtslX509Certificate : public ItslX509Certificate {
 public:
  explicit TtslX509Certificate(X509* certificate, EVP_PKEY* key = nullptr)
      : FCertificate(X509Ref(certificate)) {
    if (key && EVP_PKEY_up_ref(key) == 1) FKey.reset(key);
  }
  X509* GetPackCertificate() override { return FCertificate.get(); }
  EVP_PKEY* GetPrivateKey() override { return FKey.get(); }

 private:
  TX509 FCertificate;
  TEVPKey FKey;
};

class ItslCertStorage : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D3A1DEEA-4976-41F0-BF37-69030E00768D}");
  // The storage in force now (a swappable storage hands out its current one).
  virtual std::shared_ptr<ItslCertStorage> GetCurrentStorage() = 0;
  virtual int Count() = 0;
  virtual X509* GetCertificateAt(int index) = 0;
  // The private key of the first certificate, when the storage holds it.
  virtual EVP_PKEY* PrivateKey() = 0;
  // Index of the certificate that issued certificate; -1 for none or a self-signed one.
  virtual int IssuerIndex(X509* certificate) = 0;
  // Validates against the storage's trusted certificates at the time (UTC
  // seconds; 0: now), with the untrusted chain given; host non-empty also
  // checks that the certificate is issued for it. Never raises.
  virtual void ValidateCertificate(X509* certificate, STACK_OF(X509) * chain,
                                   const std::string& host, time_t at,
                                   TSBCertificateValidity& validity,
                                   TSBCertificateValidityReason& reasons) = 0;
};
using ItslCertStoragePtr = std::shared_ptr<ItslCertStorage>;

// A storage of PEM certificates (and, for a server's own storage, the private
// key of the first one).
class TtslCertStorage : public ItslCertStorage,
                        public std::enable_shared_from_this<TtslCertStorage> {
 public:
  // Loads every certificate of the PEM file; raises EtslException on a file
  // that cannot be read or holds no certificate.
  void LoadCertificates(const std::string& pemFile);
  // Loads the private key of the first certificate; raises on failure or a
  // key that does not match it.
  void LoadPrivateKey(const std::string& pemFile);
  void AddCertificate(X509* certificate);

  std::shared_ptr<ItslCertStorage> GetCurrentStorage() override { return shared_from_this(); }
  int Count() override { return static_cast<int>(FCertificates.size()); }
  X509* GetCertificateAt(int index) override;
  EVP_PKEY* PrivateKey() override { return FKey.get(); }
  int IssuerIndex(X509* certificate) override;
  void ValidateCertificate(X509* certificate, STACK_OF(X509) * chain, const std::string& host,
                           time_t at, TSBCertificateValidity& validity,
                           TSBCertificateValidityReason& reasons) override;
  // A new X509_STORE holding the storage's certificates as trusted ones.
  TX509Store MakeTrustStore();

 private:
  std::vector<TX509> FCertificates;
  TEVPKey FKey;
};

// The OCSP responses a server staples for its certificates. Responses reach it
// from the PKI services (which query the responders); a certificate without a
// response is stapled nothing.
class ItslOCSPManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0024E801-E0F9-4C7F-AA30-F3548D192F0F}");
  // The DER bytes of the OCSP response for the certificate; empty when none is known.
  virtual std::string GetOCSPResponse(X509* certificate) = 0;
};
using ItslOCSPManagerPtr = std::shared_ptr<ItslOCSPManager>;

class TtslOCSPManager : public ItslOCSPManager {
 public:
  std::string GetOCSPResponse(X509* certificate) override;
  // Keeps a DER OCSP response for the certificate (replacing an earlier one).
  void SetOCSPResponse(X509* certificate, std::string der);

 private:
  static std::string Key(X509* certificate);
  std::mutex FLock;
  std::map<std::string, std::string> FResponses;
};

}  // namespace kx
