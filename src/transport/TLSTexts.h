// Texts of the TLS layer: certificate validity and its reasons, the TLS error
// codes, the client handshake states, versions, close reasons and the names of
// cipher suites, as the TLS classes and the listeners log them.
//
// Thread safety: pure functions over constant tables.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Protocol versions, oldest first. Only TLS 1.2 and 1.3 are ever negotiated;
// the older ones are named so that settings and logs can still speak of them.
enum TSBVersion : uint8_t { sbSSL2, sbSSL3, sbTLS1, sbTLS11, sbTLS12, sbTLS13 };
// A set of versions: bit (1 << version).
using TSBVersions = uint8_t;
constexpr TSBVersions VersionBit(TSBVersion v) {
  return static_cast<TSBVersions>(1u << v);
}

enum TSBCertificateValidity : uint8_t {
  cvOk,
  cvSelfSigned,
  cvInvalid,
  cvStorageError,
  cvChainUnvalidated
};

enum TSBCertificateValidityReasonElement : uint8_t {
#define KX_TLS_REASON(Element, Text) Element,
#include "transport/TLSValidityReasons.def"
#undef KX_TLS_REASON
};
// A set of reasons: bit (1 << element).
using TSBCertificateValidityReason = uint32_t;
constexpr TSBCertificateValidityReason ReasonBit(TSBCertificateValidityReasonElement e) {
  return 1u << e;
}

enum TSBCloseReason : uint8_t { crError, crClose, crOther };

std::string ValidityText(TSBCertificateValidity validity);
std::string ReasonText(TSBCertificateValidityReason reasons);
std::string ErrorCodeText(int code);
// The error code of a TLS alert description (75800 for close_notify); 0 when
// the alert has no code of its own.
int ErrorCodeOfAlert(int alert);
std::string StateText(int state);
std::string StateTextCompact(int state);
std::string VersionText(TSBVersion version);
std::string CloseReasonText(TSBCloseReason reason);

// Number of cipher suites the engine knows; their indices run from 0.
int CipherSuiteCount();
// The two code bytes of a suite index; false for an unknown index.
bool CipherSuiteCode(int index, uint8_t& high, uint8_t& low);
// The index of a two-byte code; -1 when the engine does not speak it.
int CipherSuiteIndexOfCode(uint8_t high, uint8_t low);
// The engine's own spelling of the suite (for its cipher lists).
std::string CipherSuiteEngineName(int index);
// Whether the suite is usable with the version.
bool CipherSuiteUsableWith(int index, TSBVersion version);
int CipherSuiteStrength(int index);
// The registry name of the suite with the engine's index.
std::string CipherSuiteName(int index);
// The registry name of a two-byte code, else "0x" and four hex digits.
std::string CipherSuiteCodeName(uint8_t high, uint8_t low);

// "X509 Validity Check Failed for cert \"<subject>\" (serial=<hex>). Validity=... Reason = [...]"
std::string ValidityFailureText(TSBCertificateValidity validity,
                                TSBCertificateValidityReason reasons, const std::string& subject,
                                const std::string& serialHex);

// What the error text says of a server engine: the requested host name and the
// subject of the client's certificate (empty when none).
struct TtslServerErrorContext {
  std::string ServerName;
  std::string ClientCertName;
};
// The text logged for a TLS error event. className and address name the
// sender (nullptr: none); server is given when the sender is a server engine.
std::string TLSErrorText(const char* className, const void* address,
                         const TtslServerErrorContext* server, int errorCode, bool fatal,
                         bool remote);

}  // namespace kx
