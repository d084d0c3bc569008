// The DNS client and MX lookup against a dnslib responder on 127.0.0.1, and
// the wire reader on hand-made messages.
#include <gtest/gtest.h>

#include "OutsidePeers.h"
#include "support/Files.h"
#include "transport/Dns.h"

namespace kx {
namespace {

class DnsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Responder =
        new test::TBackgroundPeer(test::Python3(), {test::TestDataPath("peers/dns_responder.py")});
    const std::string port = Responder->WaitForMatch("READY ([0-9]+)");
    Port = port.empty() ? 0 : std::stoi(port);
  }
  static void TearDownTestSuite() {
    delete Responder;
    Responder = nullptr;
  }
  void SetUp() override { ASSERT_NE(Port, 0) << Responder->Errors(); }
  // A resolver that knows only the responder.
  static std::unique_ptr<THostResolver> Resolver() {
    auto resolver = std::make_unique<THostResolver>("");
    resolver->AddServer("127.0.0.1", Port);
    return resolver;
  }
  static std::vector<std::string> MX(const std::string& domain) {
    TStringList list;
    Resolver()->ResolveMX(domain, list);
    std::vector<std::string> addresses;
    for (int i = 0; i < list.Count(); ++i) addresses.push_back(list.Get(i));
    return addresses;
  }

  static test::TBackgroundPeer* Responder;
  static int Port;
};
test::TBackgroundPeer* DnsTest::Responder = nullptr;
int DnsTest::Port = 0;

TEST_F(DnsTest, ExchangesComeInPreferenceOrder) {
  struct TCase {
    const char* Domain;
    std::vector<std::string> Addresses;
  } cases[] = {
      // 20, 10, 10 (and 30 on the loopback address, 40 repeating an address).
      {"mx.test", {"10.0.0.11", "10.0.0.12", "10.0.0.20"}},
      // The answer is truncated over UDP and fetched again over TCP.
      {"big.test", {"10.0.0.30"}},
      // No exchanger: the domain's own address takes the mail.
      {"nomx.test", {"10.0.0.40"}},
      {"unknown.test", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(MX(c.Domain), c.Addresses) << c.Domain;
}

TEST_F(DnsTest, ForgedAnswersAreIgnored) {
  // The responder first answers from another port and with another ID.
  EXPECT_EQ(Resolver()->ResolveAddress("spoof.test"), "10.0.0.7");
  EXPECT_EQ(Resolver()->ResolveAddress("x = mx20.test "), "10.0.0.20");
}

TEST_F(DnsTest, AServerThatAnswersMovesToTheFront) {
  auto resolver = Resolver();
  // A port where nothing listens: the query fails at once (port unreachable)
  // and the next server is tried; the time-out only bounds a lost answer.
  resolver->Resolver().Timeout = 10000;
  resolver->AddServer("127.0.0.1", 9);
  ASSERT_EQ(resolver->Servers().Get(0), "127.0.0.1:9");
  EXPECT_TRUE(resolver->Query("mx20.test", kDnsTypeA));
  EXPECT_EQ(resolver->Servers().Get(0), "127.0.0.1:" + std::to_string(Port));
  EXPECT_EQ(resolver->Servers().Get(1), "127.0.0.1:9");
  THostResolver none("");
  EXPECT_FALSE(none.Query("mx20.test", kDnsTypeA));
}

TEST_F(DnsTest, QueryErrorsAreDnsLookupExceptions) {
  TDnsQuery query("mx.test", kDnsTypeMX);
  try {
    query.Execute("  ", 53, 100);
    FAIL();
  } catch (const DnsLookupException& e) {
    EXPECT_EQ(e.Message(), "Host field is empty");
  }
  try {
    query.Execute("no-such-host.invalid", 53, 100);
    FAIL();
  } catch (const DnsLookupException& e) {
    EXPECT_EQ(e.Message(), "Cannot resolve \"no-such-host.invalid:53\"");
  }
  EXPECT_THROW(TDnsQuery(std::string(64, 'a') + ".test", kDnsTypeA), DnsLookupException);
}

TEST(DnsWire, ServersComeFromResolvConfInItsOrder) {
  THostResolver resolver(
      "# comment\nnameserver 10.0.0.1\nsearch example.org\nnameserver ::1\n"
      "nameserver 10.0.0.2 \n");
  ASSERT_EQ(resolver.Servers().Count(), 2);
  EXPECT_EQ(resolver.Servers().Get(0), "10.0.0.1:53");
  EXPECT_EQ(resolver.Servers().Get(1), "10.0.0.2:53");
  resolver.AddServer("192.0.2.7:5353", 53);
  resolver.AddServer("  ", 53);
  EXPECT_EQ(resolver.Servers().Get(0), "192.0.2.7:5353");
  EXPECT_EQ(resolver.Servers().Count(), 3);
}

TEST(DnsWire, NamesAndFieldsAreReadWithinTheMessage) {
  // "a.example" at 0, then "mail" + pointer to 0, then a pointer to itself.
  const std::string message = std::string(
                                  "\x01"
                                  "a\x07"
                                  "example\x00",
                                  11) +
                              std::string("\x04mail\xC0\x00", 7) + std::string("\xC0\x12", 2);
  size_t position = 11;
  EXPECT_EQ(TSerializer::GetName(message, position), "mail.a.example");
  EXPECT_EQ(position, 18u);
  EXPECT_THROW(TSerializer::DecodeName(message, 18), DnsLookupException);
  EXPECT_THROW(TSerializer::DecodeName(std::string("\x05"
                                                   "ab",
                                                   3),
                                       0),
               DnsLookupException);
  size_t end = message.size() - 1;
  EXPECT_EQ(TSerializer::GetWord(message, end), 0);
  EXPECT_EQ(end, message.size() + 1);
  std::string out(3, '\0');
  size_t at = 2;
  TSerializer::PutWord(out, at, 0xABCD);
  EXPECT_EQ(out, std::string(3, '\0'));
  EXPECT_EQ(at, 4u);
}

}  // namespace
}  // namespace kx
