// The HTTP request log: one journal entry per request with the twenty items
// in their order, and no cookie value, credential or token in any of them.
#include <gtest/gtest.h>

#include "framework/ServerFramework.h"
#include "platform/DateTime.h"
#include "program/HttpServerWinLog.h"
#include "support/Journal.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

constexpr TGUID Instance = TGUID::Parse("{6D0E2C4A-1B3F-4E5D-9A7C-8F1B2D3E4C5A}");

class THttpServerWinLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppClusterID(Instance);
    SetEventJournalSocket(FFolder.File("journal.socket"));
    FJournal = std::make_unique<TTestJournal>(FFolder.File("journal.socket"));
    FLog = TkxInterfacedObject::Create<TkxHttpServerWinLog>();
    auto counters = std::make_shared<TLogCounters>();
    counters->AddReceived(56);
    counters->AddSent(1234);
    FRecord.StartTime = EncodeDateTime(2024, 3, 1, 9, 30, 0, 250);
    FRecord.RemoteAddress = "127.0.0.1";
    FRecord.RemotePort = 50123;
    FRecord.LocalAddress = "127.0.0.1";
    FRecord.LocalPort = 8080;
    FRecord.Method = "GET";
    FRecord.Document = "/hl7/results";
    FRecord.QueryParams = "patient=7&access_token=SECRET1&Signature=SECRET2&page=2";
    FRecord.StatusCode = 200;
    FRecord.Counters = counters;
    FRecord.Duration = 0;
    FRecord.Version = "1.1";
    FRecord.Host = "lab.example";
    FRecord.UserAgent = "curl/8";
    FRecord.Cookie = "session=SECRET3; theme=dark";
    FRecord.Referrer = "https://portal.example/view?token=SECRET4&tab=1";
  }
  void TearDown() override { SetEventJournalSocket(DefaultJournalSocket); }
  static void ExpectNoSecret(const TJournalFields& fields) {
    for (const auto& [name, value] : fields)
      EXPECT_EQ(value.find("SECRET"), std::string::npos) << name << "=" << value;
  }
  TTempFolder FFolder;
  std::unique_ptr<TTestJournal> FJournal;
  std::shared_ptr<TkxHttpServerWinLog> FLog;
  THttpRequestLogRecord FRecord;
};

TEST_F(THttpServerWinLogTest, ACompletedRequestIsOneEntryWithItsItemsInOrder) {
  EXPECT_EQ(FLog->GetOptions(), 0x5F) << "cookie recording is off by default";
  FLog->LogRequest(FRecord);
  auto entry = FJournal->Next();
  ASSERT_TRUE(entry);
  EXPECT_EQ(FieldValue(*entry, "KX_PROVIDER"), "{A2B722C3-394C-4AF9-84E4-B2DE7CA237C9}");
  EXPECT_EQ(FieldValue(*entry, "KX_EVENT_ID"), "3004");
  EXPECT_EQ(FieldValue(*entry, "KX_EVENT_CHANNEL"), "16");
  EXPECT_EQ(FieldValue(*entry, "KX_EVENT_LEVEL"), "4");
  EXPECT_EQ(FieldValue(*entry, "KX_EVENT_KEYWORD"), "0000000000000000");
  TJournalFields items;
  for (const auto& field : *entry)
    if (field.first.rfind("KX_", 0) == 0 && field.first.rfind("KX_EVENT_", 0) != 0 &&
        field.first != "KX_PROVIDER")
      items.push_back(field);
  const TJournalFields expected = {
      {"KX_REQUEST_TIME", "2024-03-01 09:30:00.250"},
      {"KX_CLIENT_ADDRESS", "127.0.0.1"},
      {"KX_CLIENT_PORT", "50123"},
      {"KX_USER_NAME", ""},
      {"KX_UNUSED", ""},
      {"KX_SERVER_ADDRESS", "127.0.0.1"},
      {"KX_SERVER_PORT", "8080"},
      {"KX_METHOD", "GET"},
      {"KX_PATH", "/hl7/results"},
      {"KX_QUERY", "patient=7&access_token=[redacted]&Signature=[redacted]&page=2"},
      {"KX_STATUS", "200"},
      {"KX_BYTES_SENT", "1234"},
      {"KX_BYTES_RECEIVED", "56"},
      {"KX_ELAPSED", "0"},
      {"KX_PROTOCOL_VERSION", "1.1"},
      {"KX_HOST", "lab.example"},
      {"KX_USER_AGENT", "curl/8"},
      {"KX_COOKIE", ""},
      {"KX_REFERRER", "https://portal.example/view?token=[redacted]&tab=1"},
      {"KX_INSTANCE", GUIDToString(Instance)}};
  EXPECT_EQ(items, expected);
  EXPECT_NE(FieldValue(*entry, "MESSAGE").find("\"GET /hl7/results?patient=7&"), std::string::npos);
  ExpectNoSecret(*entry);
}

TEST_F(THttpServerWinLogTest, TheOptionsChooseCookieAndReferrerButNeverTheirSecrets) {
  struct TCase {
    uint8_t Options;
    std::string Cookie, Referrer;
  };
  const TCase cases[] = {
      {0x7F, "session; theme", "https://portal.example/view?token=[redacted]&tab=1"},
      {0x1F, "", ""},
      {0x3F, "session; theme", ""},
  };
  for (const TCase& c : cases) {
    FLog->SetOptions(c.Options);
    FLog->LogOther(FRecord);
    auto entry = FJournal->Next();
    ASSERT_TRUE(entry);
    EXPECT_EQ(FieldValue(*entry, "KX_EVENT_ID"), "3006");
    EXPECT_EQ(FieldValue(*entry, "KX_COOKIE"), c.Cookie) << int(c.Options);
    EXPECT_EQ(FieldValue(*entry, "KX_REFERRER"), c.Referrer) << int(c.Options);
    ExpectNoSecret(*entry);
  }
}

TEST(HttpLogRedactionTest, SecretParametersLoseTheirValues) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a=1&b=2", "a=1&b=2"},
      {"password=x", "password=[redacted]"},
      {"API_KEY=x&id=3", "API_KEY=[redacted]&id=3"},
      {"code=abc&state=s", "code=[redacted]&state=s"},
      {"flag&jwt=x.y.z", "flag&jwt=[redacted]"},
      {"a=1&&SessionId=9", "a=1&&SessionId=[redacted]"},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(RedactQueryText(query), expected) << query;
  EXPECT_EQ(CookieNamesText("a=1; b=two=2;c"), "a; b; c");
}

}  // namespace
}  // namespace kx::test
