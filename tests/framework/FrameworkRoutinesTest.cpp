// The TLS error logger's text and entry, and the system locale's settings.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdlib>

#include "framework/FrameworkRoutines.h"
#include "framework/FrameworkTestSupport.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

class TTlsClient : public TObject {};

class TTlsServerSession : public TObject, public ITLSServerErrorSource {
 public:
  TTlsServerSession(std::string serverName, std::string certificate)
      : FServerName(std::move(serverName)), FCertificate(std::move(certificate)) {}
  std::string RequestedServerName() const override { return FServerName; }
  std::string ClientCertificateName() const override { return FCertificate; }

 private:
  std::string FServerName, FCertificate;
};

const int BadDecrypt = static_cast<int>(ERR_PACK(ERR_LIB_EVP, 0, EVP_R_BAD_DECRYPT));

TEST(TLSErrorTextTest, NamesTheSenderTheErrorAndTheFlags) {
  EXPECT_EQ(TLSErrorText(nullptr, BadDecrypt, true, false),
            "Sender = nil , ErrorCode = " + std::to_string(BadDecrypt) +
                ", ErrorDescription = bad decrypt, Fatal = True, Remote = False");
  TTlsClient client;
  const std::string text = TLSErrorText(&client, BadDecrypt, false, true);
  EXPECT_EQ(text.rfind("Sender = TTlsClient ($0x", 0), 0u) << text;
  EXPECT_NE(text.find(", Fatal = False, Remote = True"), std::string::npos);
  TTlsServerSession named("lab.example", "CN=Lab Client"), anonymous("", "");
  EXPECT_NE(TLSErrorText(&named, 0, true, true)
                .find(", ServerName = \"lab.example\", CertificateName = \"CN=Lab Client\""),
            std::string::npos);
  const std::string plain = TLSErrorText(&anonymous, 0, true, true);
  EXPECT_EQ(plain.find("ServerName"), std::string::npos);
  EXPECT_NE(plain.find(", CertificateName is empty"), std::string::npos);
}

using TTLSErrorLoggerTest = TFrameworkFixture;

TEST_F(TTLSErrorLoggerTest, AFailureIsLoggedOnceAtLevelTwo) {
  GetSBErrorLogger().HandleError(nullptr, BadDecrypt, true, false);  // no framework: nothing
  StartDefaultFramework();
  TRecordingLog::Clear();
  GetSBErrorLogger().HandleError(nullptr, BadDecrypt, true, false);
  std::vector<TLogEntry> entries;
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    if (e.Op == "Log") entries.push_back(e);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Level, llError);
  EXPECT_EQ(entries[0].Text, "TLS Error: " + TLSErrorText(nullptr, BadDecrypt, true, false));
}

TEST(SystemFormatSettingsTest, TheMachinesLocaleCountsNotTheUsers) {
  TTempFolder folder;
  WriteStringToFileAtomic(folder.File("locale"), "# machine locale\nLANG=\"C.UTF-8\"\n");
  TFormatSettings settings;
  settings.DecimalSeparator = '#';
  GetSystemFormatSettingsFrom(folder.File("locale"), settings);
  EXPECT_EQ(settings.DecimalSeparator, '.');
  EXPECT_EQ(settings.ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(settings.LongTimeFormat, "hh:nn:ss");

  // A locale that is not installed leaves the fixed defaults.
  WriteStringToFileAtomic(folder.File("locale"), "LANG=xx_YY.UTF-8\n");
  GetSystemFormatSettingsFrom(folder.File("locale"), settings);
  EXPECT_EQ(settings.ShortDateFormat, DefaultFormatSettings().ShortDateFormat);

  TFormatSettings before, after;
  GetSystemFormatSettings(before);
  {
    TScopedEnvironmentVariable all("LC_ALL", "de_DE.UTF-8");
    TScopedEnvironmentVariable numeric("LC_NUMERIC", "de_DE.UTF-8");
    GetSystemFormatSettings(after);
  }
  EXPECT_EQ(after.DecimalSeparator, before.DecimalSeparator);
  EXPECT_EQ(after.ShortDateFormat, before.ShortDateFormat);
}

}  // namespace
}  // namespace kx::test
