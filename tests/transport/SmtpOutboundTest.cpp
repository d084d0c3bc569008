// The direct sender against an aiosmtpd server on 127.0.0.1.
#include <gtest/gtest.h>

#include "OutsidePeers.h"
#include "support/Files.h"
#include "transport/SmtpOutbound.h"

namespace kx {
namespace {

TEST(SmtpOutbound, DeliversToAcceptedRecipientsWithDotsKept) {
  test::TSmtpPeer server;
  ASSERT_NE(server.Port(), 0) << server.Peer().Errors();
  std::string log;
  TSmtpOutbound sender("127.0.0.1", server.Port(),
                       [&](const std::string& text, int) { log += text + "\n"; });
  ASSERT_TRUE(sender.Connected()) << sender.LastError();
  const std::vector<std::string> recipients = {"<one@example.org>", "<refuse@example.org>", "",
                                               "<two@example.org>"};
  const std::string data = "Subject: results\r\n\r\nline one\r\n.\r\n..two dots\r\nlast\r\n";
  ASSERT_TRUE(sender.SendMail(data, "<lab@example.org>", &recipients, "")) << sender.LastError();
  EXPECT_FALSE(sender.Connected());
  EXPECT_EQ(server.Mail(1),
            "From: lab@example.org\r\nTo: one@example.org\r\nTo: two@example.org\r\n\r\n" + data);
  EXPECT_NE(log.find("smtp C->S: RCPT TO: <refuse@example.org>"), std::string::npos) << log;
  EXPECT_NE(log.find("smtp ERROR:[TOutboundConnection]: SendMail error: 550"), std::string::npos)
      << log;
}

TEST(SmtpOutbound, RefusalsAndFailuresAreReportedInLastError) {
  {
    test::TSmtpPeer busy({"greet421"});
    ASSERT_NE(busy.Port(), 0) << busy.Peer().Errors();
    TSmtpOutbound sender("127.0.0.1", busy.Port());
    EXPECT_FALSE(sender.Connected());
    EXPECT_EQ(sender.LastError(),
              "[TOutboundConnection]: SendMail error: 421 Service not available, try later\r\n");
  }
  test::TSmtpPeer server;
  ASSERT_NE(server.Port(), 0) << server.Peer().Errors();
  struct TCase {
    const char* Name;
    std::string From, To;
  } cases[] = {
      {"line break in the sender", "<a@example.org>\r\nRCPT TO: <victim@example.org>",
       "<b@example.org>"},
      {"line break in the recipient", "<a@example.org>", "<b@example.org>\nDATA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSmtpOutbound sender("127.0.0.1", server.Port());
    ASSERT_TRUE(sender.Connected()) << sender.LastError();
    EXPECT_FALSE(sender.SendMailTo("Subject: x\r\n\r\nbody\r\n", c.From, c.To));
    EXPECT_EQ(sender.LastError(),
              "[TOutboundConnection]: Line break in an address or the HELO domain refused");
  }
  // The default HELO domain names this machine: a dotted name or an address literal.
  const std::string helo = DefaultHeloDomain();
  EXPECT_TRUE(helo.find('.') != std::string::npos) << helo;
  EXPECT_EQ(helo.find_first_of("\r\n "), std::string::npos) << helo;
  TSmtpOutbound noPort("127.0.0.1", 0);
  EXPECT_EQ(noPort.LastError(), "[TOutboundConnection]: Cannot use port number 0");
  TSmtpOutbound unknown("no-such-host.invalid", 25);
  EXPECT_EQ(unknown.LastError().rfind(
                "[TOutboundConnection]: Unknown/Invalid host: no-such-host.invalid", 0),
            0u);
  // Nothing after the greeting was ever sent: the server stored no mail.
  EXPECT_EQ(server.Peer().Output().find("STORED"), std::string::npos);
}

TEST(SmtpOutbound, StartsTLSWhenOfferedAndNeverFallsBackToPlainText) {
  test::TCertificateFolder certificates;
  certificates.SelfSigned("mx", "mx.example.org", "DNS:mx.example.org");
  certificates.SelfSigned("other", "other.example.org");
  test::TSmtpPeer server({"starttls", certificates.File("mx.pem"), certificates.File("mx.key")});
  ASSERT_NE(server.Port(), 0) << server.Peer().Errors();
  for (const char* trusted : {"mx", "other"}) {
    SCOPED_TRACE(trusted);
    auto storage = std::make_shared<TtslCertStorage>();
    storage->LoadCertificates(certificates.File(std::string(trusted) + ".pem"));
    TSmtpOutbound sender("127.0.0.1", server.Port());
    ASSERT_TRUE(sender.Connected()) << sender.LastError();
    sender.SetCertStorage(storage);
    sender.SetTLSServerName("mx.example.org");
    const bool sent =
        sender.SendMailTo("Subject: x\r\n\r\nsecret\r\n", "<a@example.org>", "<b@example.org>");
    if (std::string(trusted) == "mx") {
      EXPECT_TRUE(sent) << sender.LastError();
      EXPECT_TRUE(sender.Encrypted());
      EXPECT_NE(server.Mail(1).find("secret"), std::string::npos);
    } else {
      EXPECT_FALSE(sent);
      EXPECT_EQ(sender.LastError().rfind("[TOutboundConnection]: STARTTLS failed: ", 0), 0u)
          << sender.LastError();
    }
  }
  EXPECT_EQ(server.Peer().Output().find("STORED 2"), std::string::npos);
}

}  // namespace
}  // namespace kx
