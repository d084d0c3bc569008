// Texts of the TLS layer, and the suite names against OpenSSL's own list.
#include <gtest/gtest.h>

#include <sstream>

#include "support/Process.h"
#include "transport/TLSTexts.h"

namespace kx {
namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

TEST(TLSTexts, TablesGiveTheirTexts) {
  struct TCase {
    std::string Got, Expected;
  };
  const TCase cases[] = {
      {ReasonText(ReasonBit(vrRevoked) | ReasonBit(vrExpired)), "Revoked, Expired"},
      {ReasonText(ReasonBit(vrChainLoop)), "Unknown"},
      {ReasonText(ReasonBit(vrBadData) | ReasonBit(vrWeakAlgorithm) | ReasonBit(vrFailure)),
       "Bad Data, Unknown"},
      {ReasonText(0), ""},
      {ValidityText(cvChainUnvalidated), "Chain Unvalidated"},
      {ValidityText(static_cast<TSBCertificateValidity>(9)), "Unknown"},
      {ErrorCodeText(75777), "ERROR_SSL_UNEXPECTED_MESSAGE"},
      {ErrorCodeText(75800), "ERROR_SSL_CLOSE_NOTIFY"},
      {ErrorCodeText(75801), "ERROR_SSL_UNKNOWN_PROTOCOL_ERROR"},
      {ErrorCodeText(ErrorCodeOfAlert(70)), "ERROR_SSL_PROTOCOL_VERSION"},
      {StateTextCompact(2), "ServerHelloReceived,"},
      {StateText(13), "Server Hello Done Received"},
      {StateText(14), "Unknown"},
      {VersionText(sbTLS11), "TLS 1.1"},
      {CloseReasonText(crOther), "unknown"},
      {CipherSuiteCodeName(0xC0, 0x2F), "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
      {CipherSuiteCodeName(0x13, 0x06), "0x1306"},
      {CipherSuiteCodeName(0x00, 0x34), "TLS_DH_Anon_WITH_AES_128_CBC_SHA"},
      {CipherSuiteCodeName(0x00, 0x1D), "SSL_FORTEZZA_KEA_WITH_FORTEZZA_CBC_SHA"},
      {CipherSuiteCodeName(0x56, 0x00), "TLS_FALLBACK_SCSV"},
      {ValidityFailureText(cvInvalid, ReasonBit(vrExpired), "CN=x", "0A1B"),
       "X509 Validity Check Failed for cert \"CN=x\" (serial=0A1B). Validity=Invalid. Reason = "
       "[Expired]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Expected);
}

TEST(TLSTexts, ErrorTextNamesTheSenderAndTheServerSide) {
  const int object = 0;
  TtslServerErrorContext server{"host.example", "  "};
  const std::string text = TLSErrorText("TtslSSLServer", &object, &server, 75782, true, false);
  EXPECT_EQ(text.rfind("Sender = TtslSSLServer ($", 0), 0u) << text;
  EXPECT_NE(text.find(", ServerName = \"host.example\", CertificateName is empty, ErrorCode = "
                      "75782, ErrorDescription = ERROR_SSL_HANDSHAKE_FAILURE, Fatal = True, "
                      "Remote = False"),
            std::string::npos)
      << text;
  EXPECT_EQ(TLSErrorText(nullptr, nullptr, nullptr, 1, false, true),
            "Sender = nil , ErrorCode = 1, ErrorDescription = ERROR_SSL_UNKNOWN_PROTOCOL_ERROR, "
            "Fatal = False, Remote = True");
}

TEST(TLSTexts, SuiteNamesAgreeWithOpenSSL) {
  const std::string list =
      test::CheckedOutput({"openssl", "ciphers", "-stdname", "-V", "ALL:@SECLEVEL=0"});
  std::istringstream lines(list);
  std::string line;
  int compared = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string code, dash, name;
    words >> code >> dash >> name;
    if (code.size() != 9 || name.empty() || name == "(NONE)") continue;
    const auto high = static_cast<uint8_t>(std::stoi(code.substr(2, 2), nullptr, 16));
    const auto low = static_cast<uint8_t>(std::stoi(code.substr(7, 2), nullptr, 16));
    EXPECT_EQ(Upper(CipherSuiteCodeName(high, low)), Upper(name)) << code;
    ++compared;
  }
  EXPECT_GT(compared, 50) << list;
  // Every suite the engine speaks has a registry name and a usable version.
  for (int i = 0; i < CipherSuiteCount(); ++i) {
    EXPECT_EQ(CipherSuiteName(i).rfind("TLS_", 0), 0u) << i;
    EXPECT_TRUE(CipherSuiteUsableWith(i, sbTLS12) || CipherSuiteUsableWith(i, sbTLS13)) << i;
    EXPECT_FALSE(CipherSuiteUsableWith(i, sbTLS11)) << i;
  }
}

}  // namespace
}  // namespace kx
