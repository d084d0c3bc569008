#include <gtest/gtest.h>

#include "core/digests/Base64.h"
#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "transport/HTTPHeaders.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

TEST(HTTPHeadersTest, HeaderValueMatchesTheWholeNameWithoutCase) {
  struct TCase {
    const char* Name;
    const char* Line;
    bool Matches;
    const char* Value;
  };
  const TCase cases[] = {
      {"accept", "Accept-Charset: x", false, ""},
      {"host", "HOST:   a.b", true, "a.b"},
      {"host", "host:\t\tv", true, "v"},
      {"host", "host", false, ""},
      {"content-length", "Content-Length:", true, ""},
  };
  for (const TCase& c : cases) {
    std::string value = "untouched";
    EXPECT_EQ(TtslHTTPHeaders::HeaderValue(c.Name, c.Line, value), c.Matches) << c.Line;
    if (c.Matches) {
      EXPECT_EQ(value, c.Value) << c.Line;
    }
  }
  int64_t length = -1;
  EXPECT_TRUE(TtslHTTPHeaders::HeaderInt64("content-length", "Content-Length: abc", length));
  EXPECT_EQ(length, 0);
}

TEST(HTTPHeadersTest, AddHeaderReplacesByNameButRepeatsSetCookie) {
  TtslHTTPResponseInfo response;
  response.AddHeader("Server", "", "");
  EXPECT_EQ(response.RawHeaders().Count(), 0);
  response.AddHeader("X-Custom", "one");
  response.AddHeader("x-custom", "two");
  response.AddHeader("Set-Cookie", "a=1");
  response.AddHeader("Set-Cookie", "b=2");
  response.AddHeader("X-Default", "", "fallback");
  EXPECT_EQ(response.RawHeaders().Text(),
            "x-custom: two\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nX-Default: fallback\r\n");
}

TEST(HTTPHeadersTest, HeaderListsRefuseControlCharacters) {
  TtslHTTPRequestInfo request;
  EXPECT_THROW(request.RawHeaders().Add("X-Evil: a\r\nInjected: b"), EInvalidHttpHeader);
  EXPECT_THROW(request.AddHeader("X-Evil", std::string("a\nb")), EInvalidHttpHeader);
  EXPECT_THROW(request.CustomHeaders().AddObject("X: \x01", TListObject(1)), EInvalidHttpHeader);
  request.RawHeaders().Add("X-Fine: yes");
  EXPECT_THROW(request.RawHeaders().Put(0, "X-Fine: \x1f"), EInvalidHttpHeader);
  ASSERT_EQ(
      test::MessageOf<EInvalidHttpHeader>([&] { request.RawHeaders().Add("\x7f ok? \x0b no"); }),
      "Invalid http header");
}

TEST(HTTPHeadersTest, RequestParsesItsKnownHeadersAndKeepsTheRestAsCustom) {
  TtslHTTPRequestInfo request;
  for (const char* line :
       {"Host: example.org:8080", "Accept: text/html", "Content-Type: text/plain",
        "Content-Length: 12", "User-Agent: test/1", "Connection: Keep-Alive", "X-Trace: t1",
        "x-trace: t2", "Referer: http://r/"})
    request.RawHeaders().Add(line);
  request.ProcessRawHeaders();
  EXPECT_EQ(request.Host, "example.org:8080");
  EXPECT_EQ(request.Accept, "text/html");
  EXPECT_EQ(request.ContentType, "text/plain");
  EXPECT_EQ(request.ContentLength, 12);
  EXPECT_EQ(request.UserAgent, "test/1");
  EXPECT_TRUE(request.KeepAlive);
  EXPECT_EQ(request.CustomHeaders().Count(), 2);
  EXPECT_EQ(request.CustomHeaders().Values("X-TRACE"), "t2");
  EXPECT_EQ(request.CustomHeaders().Values("Referer"), "http://r/");

  TtslHTTPRequestInfo upgrade;
  upgrade.RawHeaders().Add("Connection: Keep-Alive, Upgrade");
  upgrade.ProcessRawHeaders();
  EXPECT_FALSE(upgrade.KeepAlive);
}

TEST(HTTPHeadersTest, BasicAuthorizationIsReadAndWritten) {
  TtslHTTPRequestInfo request;
  request.RawHeaders().Add("Authorization: Basic " + Base64Encode(std::string("user:pa:ss")));
  request.ProcessRawHeaders();
  EXPECT_TRUE(request.BasicAuthentication());
  EXPECT_EQ(request.Username(), "user");
  EXPECT_EQ(request.Password(), "pa:ss");

  TtslBasicAuthentication basic;
  std::string header;
  basic.GetAuthorization(header);
  EXPECT_EQ(header, "");
  basic.SetUsername("u");
  basic.GetAuthorization(header);
  EXPECT_EQ(header, "Basic " + Base64Encode(std::string("u:")));
  basic.ParseAuthorization("basic " + Base64Encode(std::string("only")));
  EXPECT_EQ(basic.Username(), "only");
  EXPECT_EQ(basic.Password(), "");
}

TEST(HTTPHeadersTest, AuthorizationErrors) {
  TtslBasicAuthentication basic;
  ASSERT_EQ(test::MessageOf<Exception>([&] { basic.ParseAuthorization("Digest abc"); }),
            "Not basic authentication");
  ASSERT_EQ(test::MessageOf<Exception>([&] { basic.ParseAuthorization("Basic abcde"); }),
            "bad base64 length");
  TtslOAuthAuthentication bearer;
  bearer.ParseAuthorization("Bearer   tok.en");
  std::string token;
  bearer.GetToken(token);
  EXPECT_EQ(token, "tok.en");
  std::string header;
  bearer.GetAuthorization(header);
  EXPECT_EQ(header, "Bearer tok.en");
  ASSERT_EQ(test::MessageOf<Exception>([&] { bearer.ParseAuthorization("Basic xyz"); }),
            "Not OAuth authentication");
}

TEST(HTTPHeadersTest, RequestBuildHeadersAndReset) {
  TtslHTTPRequestInfo request;
  request.Host = "h";
  request.ContentType = "text/plain";
  request.ContentLength = 5;
  request.SetBasicAuthentication(true);
  request.SetUsername("u");
  request.SetPassword("p");
  request.BuildHeaders();
  EXPECT_EQ(request.RawHeaders().Text(),
            "Host: h\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nUser-Agent: DUV/1.0\r\n"
            "Authorization: Basic " +
                Base64Encode(std::string("u:p")) + "\r\n");
  request.TransferEncoding = "chunked";
  request.RawHeaders().Clear();
  request.BuildHeaders();
  EXPECT_EQ(request.RawHeaders().IndexOfName("Content-Length"), -1);
  request.Reset();
  EXPECT_EQ(request.RawHeaders().Count(), 0);
  EXPECT_EQ(request.Username(), "");
  EXPECT_FALSE(request.BasicAuthentication());
  EXPECT_EQ(request.Host, "h");  // kept by Reset
}

TEST(HTTPHeadersTest, ResponseBuildHeadersCountsTheBodyUnlessChunked) {
  TtslHTTPResponseInfo response;
  response.ContentType = "text/html";
  response.ContentText = "<p>hi</p>";
  response.CustomHeaders().SetValues("X-One", "1");
  response.BuildHeaders();
  EXPECT_EQ(response.RawHeaders().Text(),
            "Content-Type: text/html\r\nContent-Length: 9\r\nServer: DUV HTTP Server\r\n"
            "X-One: 1\r\n");

  TtslHTTPResponseInfo chunked;
  chunked.TransferEncoding = "chunked";
  chunked.SetContentStream(std::make_unique<TStringStream>("streamed"));
  chunked.BuildHeaders();
  EXPECT_EQ(chunked.RawHeaders().IndexOfName("Content-Length"), -1);

  TtslHTTPResponseInfo streamed;
  TStringStream body("0123456789");
  streamed.SetContentStream(&body);
  EXPECT_FALSE(streamed.FreeContentStream());
  streamed.SetServerSoftware("Kestrin");
  streamed.BuildHeaders();
  EXPECT_EQ(streamed.RawHeaders().Values("Content-Length"), " 10");
  EXPECT_EQ(streamed.RawHeaders().Values("Server"), " Kestrin");
  streamed.Reset();
  EXPECT_EQ(streamed.ContentStream(), nullptr);
  EXPECT_TRUE(streamed.FreeContentStream());
}

TEST(URITest, SplitsProtocolHostPortAndPath) {
  struct TCase {
    const char* Text;
    const char* Protocol;
    const char* Host;
    const char* Port;
    const char* Path;
  };
  const TCase cases[] = {
      {"HTTPS://Host:8443//a/b?c", "https", "Host", "8443", "/a/b?c"},
      {"http://example.org", "http", "example.org", "", "/"},
      {"http://example.org/x", "http", "example.org", "", "/x"},
      {"/only/a/path?q=1", "", "", "", "/only/a/path?q=1"},
  };
  for (const TCase& c : cases) {
    TtslURI uri(c.Text);
    EXPECT_EQ(uri.Protocol, c.Protocol) << c.Text;
    EXPECT_EQ(uri.Host, c.Host) << c.Text;
    EXPECT_EQ(uri.Port, c.Port) << c.Text;
    EXPECT_EQ(uri.Path, c.Path) << c.Text;
  }
  TtslURI redirect("http://h:81/first");
  redirect.Parse("/second");
  EXPECT_EQ(redirect.Host, "h");
  EXPECT_EQ(redirect.Port, "81");
  EXPECT_EQ(redirect.Path, "/second");
  EXPECT_EQ(SchemeHostPort("http://h:81/first"), "http://h:81");
}

TEST(URITest, DecodeQueryPiece) {
  EXPECT_EQ(DecodeQueryPiece("a+b%41%%"), "a bA%");
  EXPECT_EQ(DecodeQueryPiece("%zz%4"), "%zz%4");
  EXPECT_EQ(DecodeQueryPiece("%e2%82%ac"), "\xe2\x82\xac");
}

TEST(RedactionTest, SecretsInHeaderLinesAreHidden) {
  EXPECT_EQ(RedactHeaderLine("Authorization: Basic dTpw"), "Authorization: Basic ***");
  EXPECT_EQ(RedactHeaderLine("authorization: token"), "authorization: ***");
  EXPECT_EQ(RedactHeaderLine("Cookie: sid=abc; theme=dark"), "Cookie: sid=***; theme=***");
  EXPECT_EQ(RedactHeaderLine("Set-Cookie: sid=abc; Path=/; HttpOnly"),
            "Set-Cookie: sid=***; Path=***; HttpOnly");
  EXPECT_EQ(RedactHeaderLine("Host: example.org"), "Host: example.org");
}

}  // namespace
}  // namespace kx
