// The HTTP listener on 127.0.0.1 as curl sees it: dispatch by path, the
// built-in administration methods, log-on, gzip and the handler limit; and
// the handler's own rules (payload kinds, response headers, local networks).
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "connection/HL7Handler.h"
#include "connection/PeerNetworks.h"
#include "connection/ROIndy.h"
#include "core/digests/Base64.h"
#include "core/object/InterfacedObject.h"
#include "platform/SysUtils.h"
#include "support/Process.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

class HttpListenerTest : public ::testing::Test {
 protected:
  void Start(const std::string& localNetworks = "127.0.0.0/8", int maxHandlers = 600) {
    THttpListenerSettings settings;
    settings.Address = "127.0.0.1";
    settings.Port = 0;
    settings.MaxHL7Handlers = maxHandlers;
    settings.Handler.LocalNetworks = TPeerNetworks(localNetworks);
    FUsers->AddUser("alice", "right", 135);
    FListener = std::make_unique<TdmROIndy>(settings, FUsers);
    FListener->SetActive(true);
    ASSERT_TRUE(FListener->Active());
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(FListener->ListeningPort()) + path;
  }
  TAnswer Curl(std::vector<std::string> args) {
    std::vector<std::string> all = {"curl", "-s", "-i", "--max-time", "30", "-H", "Expect:"};
    all.insert(all.end(), args.begin(), args.end());
    const TProcessResult result = RunProcess(all, {.TimeoutMs = 40000});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return ParseAnswer(result.Output);
  }

  std::shared_ptr<TTestUsers> FUsers = TkxInterfacedObject::Create<TTestUsers>();
  std::unique_ptr<TdmROIndy> FListener;
};

struct TRequestCase {
  const char* Name;
  std::vector<std::string> CurlArgs;  // before the URL
  std::string Path;
  int Status;
  std::string BodyPart;  // the body contains this
  std::string ContentType;
};

TEST_F(HttpListenerTest, DispatchByPathAndMethodAnswersAsTheTableSays) {
  Start();
  const std::string deniedAt = "Your Username, signature or password are incorrect";
  const TRequestCase cases[] = {
      // functional
      {"admin alive, any case", {}, "/hl7/admin?METHOD=alive", 200, "OK", "text/plain"},
      {"admin alive by POST",
       {"--data-binary", "ignored"},
       "/hl7/admin?METHOD=ALIVE",
       200,
       "OK",
       "text/plain"},
      {"unknown method quotes its name",
       {},
       "/hl7/admin?METHOD=FOO",
       400,
       "UNSUPPORTED Method \"FOO\"",
       "application/error"},
      {"unknown path", {}, "/x", 404, "<html><body>Not Found.</body></html>", "text/html"},
      {"root without a web client",
       {},
       "/",
       404,
       "<html><body>Not Found.</body></html>",
       "text/html"},
      {"PUT on the HL7 path",
       {"-X", "PUT", "--data-binary", "MSH|"},
       "/hl7/",
       405,
       "Unsupported Command type",
       "application/error"},
      {"DELETE on an admin-free system path",
       {"-X", "DELETE"},
       "/rest/thing",
       405,
       "Unsupported Command type",
       "application/error"},
      {"PUT elsewhere is not handed over",
       {"-X", "PUT", "--data-binary", "x"},
       "/x",
       404,
       "Not Found.",
       "text/html"},
      {"LOINC search needs a newer client",
       {},
       "/hl7/admin?METHOD=LOINC_SEARCH",
       400,
       "Upgrade your Client",
       "application/error"},
      {"old statistics are refused",
       {},
       "/hl7/admin?METHOD=OLD_STATS",
       200,
       "Access Denied",
       "text/html"},
      {"local log-on",
       {"-u", "alice:right"},
       "/hl7/admin?METHOD=LOGIN",
       200,
       "UserLevel:135",
       "text/plain"},
      {"REST without its processor",
       {},
       "/rest/patients",
       404,
       "<html><body>Not Found.</body></html>",
       "text/html"},
      {"SOAP dispatcher has no service",
       {"--data-binary", "<x/>"},
       "/soap",
       404,
       "Not Found.",
       "text/html"},
      // security
      {"wrong password",
       {"-u", "alice:wrong"},
       "/hl7/admin?METHOD=LOGIN",
       401,
       deniedAt,
       "application/error"},
      {"unknown user",
       {"-u", "mallory:right"},
       "/hl7/admin?METHOD=login",
       401,
       deniedAt,
       "application/error"},
      {"log-on without credentials",
       {},
       "/hl7/admin?METHOD=LOGIN",
       401,
       deniedAt,
       "application/error"},
      {"method name with a line break",
       {},
       "/hl7/admin?METHOD=A%0d%0aX-Evil:%201",
       400,
       "UNSUPPORTED Method",
       "application/error"},
      {"hub relay to a name it does not know",
       {},
       "/vantor/nowhere/hl7/",
       401,
       deniedAt,
       "application/error"},
      {"hub relay path without its kind",
       {},
       "/vantor/nowhere",
       400,
       "not well formed",
       "application/error"},
      {"path traversal is just an unknown path",
       {},
       "/hl7/../../etc/passwd",
       404,
       "Not Found.",
       "text/html"},
  };
  for (const TRequestCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = c.CurlArgs;
    args.push_back("--path-as-is");
    args.push_back(Url(c.Path));
    TAnswer answer = Curl(args);
    EXPECT_EQ(answer.Status, c.Status);
    EXPECT_NE(answer.Body.find(c.BodyPart), std::string::npos) << answer.Body;
    EXPECT_EQ(answer.Headers["content-type"], c.ContentType);
    EXPECT_EQ(answer.Headers.count("x-evil"), 0u);
  }
}

TEST_F(HttpListenerTest, AdministrationAnswersCloseTheConnection) {
  Start();
  TAnswer answer = Curl({Url("/hl7/admin?METHOD=ALIVE")});
  EXPECT_EQ(answer.Body, "OK");
  EXPECT_EQ(answer.Headers["connection"], "close");
}

TEST_F(HttpListenerTest, LoginOnlyFromTheLocalNetworks) {
  // The loopback peer is not local when the local networks leave it out,
  // nor does a text prefix of its address make it local.
  Start("127.0.0.10 10.0.0.0/8");
  TAnswer answer = Curl({"-u", "alice:right", Url("/hl7/admin?METHOD=LOGIN")});
  EXPECT_EQ(answer.Status, 400);
  EXPECT_NE(answer.Body.find("Remote IP"), std::string::npos) << answer.Body;
  EXPECT_EQ(answer.Body.find("UserLevel"), std::string::npos);
}

TEST_F(HttpListenerTest, StatisticsSendCurrentBrowsersToTheWebReport) {
  Start();
  TAnswer current = Curl({"-A", "Mozilla/5.0 Firefox/120.0", Url("/hl7/admin?METHOD=STATS")});
  EXPECT_EQ(current.Status, 307);
  EXPECT_EQ(current.Headers["location"], "/rest/html/zntr_online/index.html");
  EXPECT_EQ(current.Body, "");
  const TAnswer old = Curl(
      {"-A", "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)", Url("/hl7/admin?METHOD=STATS")});
  EXPECT_EQ(old.Status, 200);
  EXPECT_EQ(old.Body, "Access Denied");
}

TEST_F(HttpListenerTest, WebAppPagesRedirectToTheirIndexPage) {
  Start();
  TAnswer answer = Curl({Url("/REST/html/ov_online/App.html")});
  EXPECT_EQ(answer.Status, 307);
  EXPECT_EQ(answer.Headers["location"], "/REST/html/ov_online/index.html");
}

TEST_F(HttpListenerTest, ErrorAnswerIsGzippedForAClientThatAcceptsIt) {
  Start();
  const std::string url = Url("/hl7/admin?METHOD=NOT_THERE");
  TAnswer plain = Curl({url});
  EXPECT_EQ(plain.Headers.count("content-encoding"), 0u);
  TAnswer zipped = Curl({"-H", "Accept-Encoding: gzip", url});
  EXPECT_EQ(zipped.Headers["content-encoding"], "gzip");
  EXPECT_NE(zipped.Body, plain.Body);
  // Each answer carries its own instance identifier: compare up to it.
  const TAnswer decoded = Curl({"--compressed", url});
  const auto upToInstance = [](const std::string& body) {
    return body.substr(0, body.find("INSTANCEID="));
  };
  EXPECT_NE(upToInstance(decoded.Body).find("UNSUPPORTED Method \"NOT_THERE\""), std::string::npos);
  EXPECT_EQ(upToInstance(decoded.Body), upToInstance(plain.Body));
}

TEST(HttpGzipTest, CompressesOnlyWhatIsWorthIt) {
  struct TCase {
    const char* Name;
    std::string Accept;
    std::string Body;
    std::string ContentType;
    std::string Encoding;
    bool Compressed;
  };
  const std::string b20(20, 'a'), b21(21, 'a');
  const TCase cases[] = {
      {"20 bytes stay", "gzip", b20, "text/plain", "", false},
      {"21 bytes are compressed", "gzip", b21, "text/plain", "", true},
      {"gzip among others with a quality", "deflate, gzip;q=0.8", b21, "text/plain", "", true},
      {"client does not accept gzip", "deflate", b21, "text/plain", "", false},
      {"no Accept-Encoding", "", b21, "text/plain", "", false},
      {"image already compressed", "gzip", b21, "image/PNG", "", false},
      {"zip archive", "gzip", b21, "application/x-zip-compressed", "", false},
      {"already encoded", "gzip", b21, "text/plain", "pgp-encrypted", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TtslHTTPResponseInfo response;
    response.ContentText = c.Body;
    response.ContentType = c.ContentType;
    response.ContentEncoding = c.Encoding;
    ApplyGzip(c.Accept, response);
    EXPECT_EQ(response.ContentEncoding == "gzip", c.Compressed);
    EXPECT_EQ(response.ContentText != c.Body, c.Compressed);
    if (c.Compressed) {
      // gzip magic bytes
      ASSERT_GE(response.ContentText.size(), 2u);
      EXPECT_EQ(static_cast<uint8_t>(response.ContentText[0]), 0x1F);
      EXPECT_EQ(static_cast<uint8_t>(response.ContentText[1]), 0x8B);
    }
  }
}

TEST_F(HttpListenerTest, RequestsBeyondTheHandlerLimitAre502AndTheListenerStaysUp) {
  Start("127.0.0.0/8", 1);
  FUsers->Hold(true);
  auto held = std::async(std::launch::async, [&] {
    return Curl({"-u", "alice:right", Url("/hl7/admin?METHOD=LOGIN")});
  });
  ASSERT_TRUE(WaitUntil([&] { return FUsers->Entered() == 1; }, 20000));
  const TAnswer refused = Curl({Url("/hl7/admin?METHOD=ALIVE")});
  EXPECT_EQ(refused.Status, 502);
  EXPECT_NE(refused.Body.find("Restart me please!"), std::string::npos);
  FUsers->Hold(false);
  const TAnswer first = held.get();
  EXPECT_EQ(first.Status, 200);
  EXPECT_EQ(first.Body, "UserLevel:135");
  EXPECT_EQ(Curl({Url("/hl7/admin?METHOD=ALIVE")}).Body, "OK");
  EXPECT_EQ(TdmROIndy::RequestsInWork(), 0);
}

// ---------------------------------------------------------------------------
// The handler's rules without a socket

TEST(HL7HandlerTest, PayloadKindFromHeadersAndFromTheBody) {
  struct TCase {
    const char* Name;
    std::string ContentType, ContentEncoding, AcceptEncoding, Accept;
    TEncryptionType Kind;
    std::string MediaType;
  };
  const TCase cases[] = {
      {"PKI content type", "application/pki-encrypted", "", "", "", etPKI,
       "application/pki-encrypted"},
      {"GnuPG encoding name", "text/plain", "gnupg-encrypted", "", "", etGnuPG,
       "application/gnupg-encrypted"},
      {"PGP asked for by Accept", "", "", "", "application/pgp-encrypted", etPGP,
       "application/pgp-encrypted"},
      {"comparison is exact", "Application/PKI-encrypted", "", "", "", etNone, ""},
      {"plain with Accept-Encoding keeps it as media type", "text/plain", "", "gzip", "", etNone,
       "gzip"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THL7Handler handler({}, nullptr);
    handler.SetPayloadKind(c.ContentType, c.ContentEncoding, c.AcceptEncoding, c.Accept);
    EXPECT_EQ(handler.PayloadKind(), c.Kind);
    EXPECT_EQ(handler.PayloadMediaType(), c.MediaType);
  }

  const std::string oid("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02", 11);
  const std::string der = std::string("\x30\x80", 2) + oid + std::string(40, '\x01');
  const std::string der4 = std::string("\x30\x82\x01", 3) + oid + std::string(40, '\x01');
  const struct {
    const char* Name;
    std::string Body;
    std::string Sniffed;
  } bodies[] = {
      {"GnuPG armour", "-----BEGIN PGP MESSAGE-----\nGnuPG v2\n\nhQ",
       "application/gnupg-encrypted"},
      {"GnuPG named after the first 40 characters",
       "-----BEGIN PGP MESSAGE-----\nVersion: GnuPG v2\n\nhQ", "application/pgp-encrypted"},
      {"PGP armour", "-----BEGIN PGP MESSAGE-----\nVersion: 6.5\n\nhQ",
       "application/pgp-encrypted"},
      {"DER signed data at 3", der, "application/pki-encrypted"},
      {"DER signed data at 4", der4, "application/pki-encrypted"},
      {"Base64 of DER signed data", Base64EncodeString(der), "application/pki-encrypted"},
      {"HL7 text", "MSH|^~\\&|LAB|FAC|GP|PRAC|20240101||ORU^R01|1|P|2.3\r", ""},
      {"not Base64 at all", std::string(60, '*'), ""},
      {"empty", "", ""},
  };
  for (const auto& b : bodies) {
    SCOPED_TRACE(b.Name);
    EXPECT_EQ(THL7Handler::SniffPayloadKind(b.Body), b.Sniffed);
  }
}

TEST(HL7HandlerTest, AContentTypeTheResponseAlreadyHasIsKept) {
  struct TCase {
    const char* Name;
    std::string Preset;
    std::string Expected;
  };
  const TCase cases[] = {
      {"set before the handler ran", "application/json", "application/json"},
      {"none set: the handler's", "", "text/plain"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THL7duvHandler handler({}, nullptr);
    TtslHTTPRequestInfo request;
    request.Command = "GET";
    request.Document = "/hl7/admin";
    request.RemoteIP = "127.0.0.1";
    request.Params.Add("METHOD=ALIVE");
    TtslHTTPResponseInfo response;
    response.ContentType = c.Preset;
    handler.HandleRequest(false, request, response);
    EXPECT_EQ(response.ResponseNo, 200);
    EXPECT_EQ(response.ContentText, "OK");
    EXPECT_EQ(response.ContentType, c.Expected);
  }
}

TEST(HL7HandlerTest, ResponseHeadersAreTrimmedAndNeverSplit) {
  THL7HandlerHeaderList headers;
  headers.Add("  X-Name ", "  a value  ");
  headers.SetValue("X-Other", "1");
  headers.SetValue("x-other", "2");
  ASSERT_EQ(headers.Lines().Count(), 2);
  EXPECT_EQ(headers.Lines().At(0), "X-Name: a value");
  EXPECT_EQ(headers.Lines().At(1), "x-other: 2");
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"X-A", "v\r\nSet-Cookie: s=1"},
                                                        {"X-A\n", "v"},
                                                        {"X-A", std::string("v\0w", 3)},
                                                        {"X-A", "tab\there"}}) {
    EXPECT_THROW(headers.Add(name, value), Exception);
    EXPECT_THROW(headers.SetValue(name, value), Exception);
  }
  EXPECT_EQ(headers.Lines().Count(), 2);
}

TEST(HL7HandlerTest, HTTPErrorsKeepTheirStatusAndOthersBecome400) {
  THL7Handler handler({}, nullptr);
  handler.HandleException(EHTTPError(403, "Client from source IP is forbidden"));
  EXPECT_EQ(handler.StatusCode, 403);
  EXPECT_EQ(handler.ResponseText, "");
  EXPECT_EQ(handler.ResponseContentType, "text/plain");
  handler.Reset();
  handler.HandleException(Exception("broken"));
  EXPECT_EQ(handler.StatusCode, 400);
  EXPECT_EQ(handler.ResponseContentType, "application/error");
  EXPECT_NE(handler.ResponseText.find("MESSAGE=broken\r\n"), std::string::npos);
}

TEST(PeerNetworksTest, MatchesAddressesByNetworkNotByText) {
  const TPeerNetworks networks("10.0.0.0/8; 192.168.1. 127.0.0.1,fd00::/8|172.16.0.0/12");
  const struct {
    const char* Address;
    bool Local;
  } cases[] = {
      {"10.255.1.2", true},     {"11.0.0.1", false},       {"192.168.1.77", true},
      {"192.168.10.1", false},  {"127.0.0.1", true},       {"127.0.0.10", false},
      {"172.31.255.255", true}, {"172.32.0.1", false},     {"fd12::1", true},
      {"fe80::1", false},       {"::ffff:10.1.2.3", true}, {"", false},
      {"10.0.0.1.evil", false}, {"not an address", false},
  };
  for (const auto& c : cases) EXPECT_EQ(networks.Contains(c.Address), c.Local) << c.Address;
  EXPECT_FALSE(TPeerNetworks("").Contains("127.0.0.1"));
  for (const char* bad : {"10.0.0.0/33", "10.0.0.0/", "1.2.3.4.", "host.example", "::1/129"})
    EXPECT_THROW(TPeerNetworks{bad}, EConvertError) << bad;
}

}  // namespace
}  // namespace kx::test
