#include "transport/TLSTexts.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kx {
namespace {

struct TErrorRow {
  int Code;
  const char* Name;
  int Alert;
};
constexpr TErrorRow kErrors[] = {
#define KX_TLS_ERROR(Code, Name, Alert) {Code, Name, Alert},
#include "transport/TLSErrorCodes.def"
#undef KX_TLS_ERROR
};

struct TStateRow {
  int Number;
  const char* Spaced;
  const char* Compact;
};
constexpr TStateRow kStates[] = {
#define KX_TLS_STATE(Number, Spaced, Compact) {Number, Spaced, Compact},
#include "transport/TLSHandshakeStates.def"
#undef KX_TLS_STATE
};

constexpr const char* kReasonTexts[] = {
#define KX_TLS_REASON(Element, Text) Text,
#include "transport/TLSValidityReasons.def"
#undef KX_TLS_REASON
};

constexpr uint8_t TLS12 = VersionBit(sbTLS12);
constexpr uint8_t TLS13 = VersionBit(sbTLS13);
struct TSuiteRow {
  int Index;
  uint8_t High, Low;
  const char* EngineName;
  uint8_t Versions;
  int Strength;
};
constexpr TSuiteRow kSuites[] = {
#define KX_TLS_SUITE(Index, High, Low, EngineName, Versions, Strength) \
  {Index, High, Low, EngineName, Versions, Strength},
#include "transport/TLSCipherSuites.def"
#undef KX_TLS_SUITE
};

struct TSuiteNameRow {
  uint16_t Code;
  const char* Name;
};
constexpr TSuiteNameRow kSuiteNames[] = {
#define KX_TLS_SUITE_NAME(Code, Name) {Code, Name},
#include "transport/TLSSuiteNames.def"
#undef KX_TLS_SUITE_NAME
};

constexpr bool SuitesIndexedInOrder() {
  for (size_t i = 0; i < std::size(kSuites); ++i)
    if (kSuites[i].Index != static_cast<int>(i)) return false;
  return true;
}
static_assert(SuitesIndexedInOrder(), "suite rows are numbered from 0 in order");

constexpr bool NamesSorted() {
  for (size_t i = 1; i < std::size(kSuiteNames); ++i)
    if (kSuiteNames[i - 1].Code >= kSuiteNames[i].Code) return false;
  return true;
}
static_assert(NamesSorted(), "suite names are sorted by code, each code once");

const TStateRow* FindState(int state) {
  for (const auto& row : kStates)
    if (row.Number == state) return &row;
  return nullptr;
}

}  // namespace

std::string ValidityText(TSBCertificateValidity validity) {
  switch (validity) {
    case cvOk:
      return "OK";
    case cvSelfSigned:
      return "Self Signed";
    case cvInvalid:
      return "Invalid";
    case cvStorageError:
      return "Storage Error";
    case cvChainUnvalidated:
      return "Chain Unvalidated";
  }
  return "Unknown";
}

std::string ReasonText(TSBCertificateValidityReason reasons) {
  std::string text;
  bool other = false;
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if (!(reasons & (1u << bit))) continue;
    const char* name = bit < std::size(kReasonTexts) ? kReasonTexts[bit] : "";
    if (*name == '\0') {
      other = true;
      continue;
    }
    if (!text.empty()) text += ", ";
    text += name;
  }
  if (other) text += text.empty() ? "Unknown" : ", Unknown";
  return text;
}

std::string ErrorCodeText(int code) {
  for (const auto& row : kErrors)
    if (row.Code == code) return row.Name;
  return "ERROR_SSL_UNKNOWN_PROTOCOL_ERROR";
}

int ErrorCodeOfAlert(int alert) {
  for (const auto& row : kErrors)
    if (row.Alert == alert) return row.Code;
  return 0;
}

std::string StateText(int state) {
  const TStateRow* row = FindState(state);
  return row ? row->Spaced : "Unknown";
}

std::string StateTextCompact(int state) {
  const TStateRow* row = FindState(state);
  return row ? row->Compact : "Unknown";
}

std::string VersionText(TSBVersion version) {
  static constexpr const char* kNames[] = {"SSL 2",   "SSL 3",   "TLS 1",
                                           "TLS 1.1", "TLS 1.2", "TLS 1.3"};
  return version <= sbTLS13 ? kNames[version] : "Unknown";
}

std::string CloseReasonText(TSBCloseReason reason) {
  switch (reason) {
    case crError:
      return "crError";
    case crClose:
      return "crClose";
    default:
      return "unknown";
  }
}

int CipherSuiteCount() {
  return static_cast<int>(std::size(kSuites));
}

bool CipherSuiteCode(int index, uint8_t& high, uint8_t& low) {
  if (index < 0 || index >= CipherSuiteCount()) return false;
  high = kSuites[index].High;
  low = kSuites[index].Low;
  return true;
}

int CipherSuiteIndexOfCode(uint8_t high, uint8_t low) {
  for (const auto& row : kSuites)
    if (row.High == high && row.Low == low) return row.Index;
  return -1;
}

std::string CipherSuiteEngineName(int index) {
  return index >= 0 && index < CipherSuiteCount() ? kSuites[index].EngineName : "";
}

bool CipherSuiteUsableWith(int index, TSBVersion version) {
  return index >= 0 && index < CipherSuiteCount() &&
         (kSuites[index].Versions & VersionBit(version));
}

int CipherSuiteStrength(int index) {
  return index >= 0 && index < CipherSuiteCount() ? kSuites[index].Strength : 0;
}

std::string CipherSuiteName(int index) {
  uint8_t high = 0, low = 0;
  if (!CipherSuiteCode(index, high, low)) return "Unknown";
  return CipherSuiteCodeName(high, low);
}

std::string CipherSuiteCodeName(uint8_t high, uint8_t low) {
  const uint16_t code = static_cast<uint16_t>(high << 8 | low);
  const auto* end = std::end(kSuiteNames);
  const auto* it =
      std::lower_bound(std::begin(kSuiteNames), end, code,
                       [](const TSuiteNameRow& row, uint16_t c) { return row.Code < c; });
  if (it != end && it->Code == code) return it->Name;
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", code);
  return text;
}

std::string ValidityFailureText(TSBCertificateValidity validity,
                                TSBCertificateValidityReason reasons, const std::string& subject,
                                const std::string& serialHex) {
  return "X509 Validity Check Failed for cert \"" + subject + "\" (serial=" + serialHex +
         "). Validity=" + ValidityText(validity) + ". Reason = [" + ReasonText(reasons) + "]";
}

std::string TLSErrorText(const char* className, const void* address,
                         const TtslServerErrorContext* server, int errorCode, bool fatal,
                         bool remote) {
  std::string text;
  if (!className) {
    text = "Sender = nil ";
  } else {
    char where[32];
    std::snprintf(where, sizeof where, "%08llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    text = std::string("Sender = ") + className + " ($" + where + ")";
  }
  if (server) {
    if (!server->ServerName.empty()) text += ", ServerName = \"" + server->ServerName + "\"";
    std::string name = server->ClientCertName;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    text += name.empty() ? ", CertificateName is empty" : ", CertificateName = \"" + name + "\"";
  }
  text += ", ErrorCode = " + std::to_string(errorCode) +
          ", ErrorDescription = " + ErrorCodeText(errorCode) +
          ", Fatal = " + (fatal ? "True" : "False") + ", Remote = " + (remote ? "True" : "False");
  return text;
}

}  // namespace kx
