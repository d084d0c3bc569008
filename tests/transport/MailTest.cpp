// Mail messages, the SMTP client against aiosmtpd on 127.0.0.1, addresses and
// the multipart reader.
#include <gtest/gtest.h>

#include "OutsidePeers.h"
#include "platform/Exception.h"
#include "transport/Mail.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

using test::CRLFLines;

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class MailTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(FServer.Port(), 0) << FServer.Peer().Errors(); }
  std::unique_ptr<TtslRFC822Message> Message() {
    auto message = std::make_unique<TtslRFC822Message>();
    message->From.SetAddress("\"Path Lab\" lab@example.org");
    AddRecipient(message->To, "one@example.org");
    message->Subject = "Results";
    return message;
  }
  void Deliver(TtslRFC822Message& message) {
    TtslSMTPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(FServer.Port());
    client.SetTimeout(30000);
    client.Deliver(message);
  }
  test::TSmtpPeer FServer;
};

TEST_F(MailTest, APlainMessageKeepsItsLinesAndSkipsARefusedRecipient) {
  auto message = Message();
  AddRecipient(message->To, "refuse@example.org");
  AddRecipient(message->Cc, "two@example.org");
  message->AddHeaderLine("X-Kestrin-Route: lab-1");
  const std::string longLine = std::string(998, 'x') + std::string(502, 'y');
  message->Body.Add("first");
  message->Body.Add(".");
  message->Body.Add(longLine);
  message->Body.Add(
      "Gr\xC3\xBC\xC3\x9F"
      "e");
  Deliver(*message);
  const std::string mail = FServer.Mail(1);
  const auto lines = CRLFLines(mail);
  EXPECT_EQ(lines[0], "From: lab@example.org");
  EXPECT_EQ(lines[1], "To: one@example.org");
  EXPECT_EQ(lines[2], "To: two@example.org");
  EXPECT_TRUE(HasLine(lines, "To: <one@example.org>,<refuse@example.org>")) << mail;
  EXPECT_TRUE(HasLine(lines, "From: \"Path Lab\" <lab@example.org>")) << mail;
  EXPECT_TRUE(HasLine(lines, "X-Kestrin-Route: lab-1")) << mail;
  EXPECT_EQ(mail.find("MIME"), std::string::npos) << mail;
  EXPECT_EQ(mail.find("This is a message with multiple parts"), std::string::npos);
  // The body after the one empty line that ends the headers.
  const auto body = std::find(lines.begin() + 4, lines.end(), "");
  ASSERT_NE(body, lines.end());
  const std::vector<std::string> expected = {"first", ".", std::string(998, 'x'),
                                             std::string(502, 'y'),
                                             "Gr\xC3\xBC\xC3\x9F"
                                             "e"};
  EXPECT_EQ(std::vector<std::string>(body + 1, lines.end()), expected);
}

TEST_F(MailTest, AttachmentsAreEncodedByTheirKind) {
  auto message = Message();
  message->Body.Add("see attached");
  auto pdf = std::make_unique<TtslMemAttachment>();
  pdf->SetFileName("report.PDF");
  pdf->SetData("0123456789", 10);
  auto text = std::make_unique<TtslMemAttachment>();
  text->SetFileName("notes.txt");
  text->SetData("a b \r\nc", 7);
  auto utf8 = std::make_unique<TtslMemAttachment>();
  utf8->SetFileName("name.csv");
  utf8->TransferEncoding = "8bit";
  utf8->SetData(
      "Gr\xC3\xBC\xC3\x9F"
      "e\r\n.\r\n",
      11);
  EXPECT_EQ(pdf->ContentType, "application/pdf");
  EXPECT_EQ(pdf->TransferEncoding, "base64");
  message->Parts.push_back(std::move(pdf));
  message->Parts.push_back(std::move(text));
  message->Parts.push_back(std::move(utf8));
  Deliver(*message);
  const std::string mail = FServer.Mail(1);
  const auto lines = CRLFLines(mail);
  EXPECT_TRUE(HasLine(lines, "MIME-version: 1.0")) << mail;
  // Ten bytes of Base64: one line of 16 characters ending "==".
  EXPECT_TRUE(HasLine(lines, "MDEyMzQ1Njc4OQ==")) << mail;
  // Quoted-printable carries the line break as escapes, ending in soft breaks.
  EXPECT_TRUE(HasLine(lines, "a b =")) << mail;
  EXPECT_TRUE(HasLine(lines, "=0D=0Ac=")) << mail;
  // Plain text keeps bytes above 127 and the "." line.
  EXPECT_TRUE(HasLine(lines,
                      "Gr\xC3\xBC\xC3\x9F"
                      "e"))
      << mail;
  EXPECT_TRUE(HasLine(lines, ".")) << mail;
  EXPECT_EQ(lines.back().substr(0, 6), "------");
  EXPECT_EQ(lines.back().substr(lines.back().size() - 2), "--");
}

TEST_F(MailTest, ALineBreakInAHeaderValueIsRefusedBeforeAnythingIsSent) {
  struct TCase {
    const char* Name;
    std::function<void(TtslRFC822Message&)> Spoil;
  } cases[] = {
      {"subject", [](TtslRFC822Message& m) { m.Subject = "Results\r\nBcc: victim@example.org"; }},
      {"recipient", [](TtslRFC822Message& m) { m.To.back()->Domain = "example.org\nX: y"; }},
      {"extra header", [](TtslRFC822Message& m) { m.AddHeaderLine("X-A: 1\r\nX-B: 2"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto message = Message();
    c.Spoil(*message);
    EXPECT_THROW(Deliver(*message), EtslException);
  }
  auto message = Message();
  message->Body.Add("fine");
  Deliver(*message);
  EXPECT_NE(FServer.Mail(1).find("fine"), std::string::npos);
  EXPECT_EQ(FServer.Peer().Output().find("STORED 2"), std::string::npos);
}

TEST(MailAddress, AddressesParseAndFormat) {
  struct TCase {
    const char* Text;
    const char* Name;
    const char* Mailbox;
    const char* Domain;
    const char* Formatted;
  } cases[] = {
      {"\"Dr Who\" who@example.org", "Dr Who", "who@example.org" + 0, "", ""},
      {"who@example.org", "", "who", "example.org", "<who@example.org>"},
      {"\"a@b\"@example.org", "", "\"a@b\"", "example.org", "<\"a@b\"@example.org>"},
      {"nobody", "", "nobody", "", ""},
  };
  // The first row: the display name and then the address part.
  TtslRFC822Address first(cases[0].Text);
  EXPECT_EQ(first.Name, "Dr Who");
  EXPECT_EQ(first.Mailbox, "who");
  EXPECT_EQ(first.Domain, "example.org");
  EXPECT_EQ(first.FormattedAddress(), "\"Dr Who\" <who@example.org>");
  for (size_t i = 1; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    TtslRFC822Address address(c.Text);
    EXPECT_EQ(address.Name, c.Name) << c.Text;
    EXPECT_EQ(address.Mailbox, c.Mailbox) << c.Text;
    EXPECT_EQ(address.Domain, c.Domain) << c.Text;
    EXPECT_EQ(address.FormattedAddress(), c.Formatted) << c.Text;
  }
}

TEST(MailMultipart, PartsAreReadAndDefectsRaise) {
  TtslMessageParts parts;
  ParseMultipartBytes(parts, "multipart/form-data; boundary=\"a;b\"",
                      "preamble\r\n--a;b\r\nContent-Disposition: form-data; name=\"x\"; "
                      "filename=\"r.pdf\"\r\nContent-ID: <1>\r\n\r\nDATA\r\n--a;b\r\n\r\nline 1\r\n"
                      "line 2\r\n--a;b--\r\n");
  ASSERT_EQ(parts.size(), 2u);
  const auto& first = static_cast<const TtslMemAttachment&>(*parts[0]);
  EXPECT_EQ(first.Data, "DATA");
  EXPECT_EQ(first.Name, "x");
  EXPECT_EQ(first.FileName, "r.pdf");
  EXPECT_EQ(first.ContentType, "application/pdf");
  EXPECT_EQ(FindPartByContentID(parts, "<1>"), parts[0].get());
  EXPECT_EQ(static_cast<const TtslMemAttachment&>(*parts[1]).Data, "line 1\r\nline 2");
  struct TCase {
    const char* Type;
    const char* Body;
    const char* Error;
  } cases[] = {
      {"multipart/mixed", "--x\r\n", "no boundary specified for multipart document."},
      {"multipart/mixed; boundary=x", "--x\r\n\r\nno end", "missing content boundary"},
      {"multipart/mixed; boundary=x", "--xy\r\n", "bad content boundary - --xy"},
  };
  for (const auto& c : cases) {
    TtslMessageParts none;
    try {
      ParseMultipartBytes(none, c.Type, c.Body);
      ADD_FAILURE() << c.Error;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Error);
    }
  }
  TtslMessageParts none;
  ParseMultipartBytes(none, "multipart/mixed; boundary=x", "no delimiter");
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace kx
