// Request framing: where one request ends and the next begins. Each refused
// framing is answered with its status and the connection then closes, so that
// nothing hidden in a badly framed request is ever served.
#include <atomic>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "support/Process.h"
#include "transport/Connection.h"
#include "transport/HTTPFraming.h"
#include "transport/HTTPServer.h"

namespace kx {
namespace {

using F = THTTPFramingFault;
using test::TRawClient;

// The fault a call raises, or nothing.
template <class TCall>
std::optional<F> FaultOf(TCall call) {
  try {
    call();
  } catch (const EHTTPFramingError& e) {
    return e.Fault();
  }
  return std::nullopt;
}

TEST(HTTPFramingTest, RequestLines) {
  struct TCase {
    const char* Name;
    std::string Line;
    std::optional<F> Fault;
    const char* Method;
    const char* Version;
  };
  const TCase cases[] = {
      {"HTTP/1.1", "GET /a?b=c HTTP/1.1", {}, "GET", "1.1"},
      {"HTTP/1.0", "POST http://h/x HTTP/1.0", {}, "POST", "1.0"},
      {"HTTP/2.0", "GET / HTTP/2.0", F::UnsupportedVersion, "", ""},
      {"HTTP/1.2", "GET / HTTP/1.2", F::UnsupportedVersion, "", ""},
      {"HTTP/0.9 without version", "GET /", F::BadRequestLine, "", ""},
      {"lower-case protocol name", "GET / http/1.1", F::BadRequestLine, "", ""},
      {"two blanks", "GET  / HTTP/1.1", F::BadRequestLine, "", ""},
      {"trailing blank", "GET / HTTP/1.1 ", F::BadRequestLine, "", ""},
      {"tab as separator", "GET\t/ HTTP/1.1", F::BadRequestLine, "", ""},
      {"control character in target", "GET /a\x01 HTTP/1.1", F::BadRequestLine, "", ""},
      {"bare CR in version", "GET / HTTP/1.1\r", F::BadRequestLine, "", ""},
      {"method not a token", "GE(T / HTTP/1.1", F::BadRequestLine, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRequestLine line;
    EXPECT_EQ(FaultOf([&] { line = ParseRequestLine(c.Line); }), c.Fault);
    if (!c.Fault) {
      EXPECT_EQ(line.Method, c.Method);
      EXPECT_EQ(line.Version, c.Version);
    }
  }
}

TEST(HTTPFramingTest, HeaderLines) {
  struct TCase {
    const char* Name;
    std::string Line;
    std::optional<F> Fault;
    const char* Value;
  };
  const TCase cases[] = {
      {"plain", "Host: example.org", {}, "example.org"},
      {"blanks around the value", "X-A:\t  v w \t", {}, "v w"},
      {"empty value", "X-Empty:", {}, ""},
      {"whitespace before the colon", "Content-Length : 5", F::SpaceBeforeColon, ""},
      {"tab before the colon", "Transfer-Encoding\t: chunked", F::SpaceBeforeColon, ""},
      {"obsolete folding", " continued value", F::ObsoleteLineFolding, ""},
      {"folding with a tab", "\tcontinued", F::ObsoleteLineFolding, ""},
      {"no colon", "NoColonHere", F::BadHeaderLine, ""},
      {"empty name", ": value", F::BadHeaderLine, ""},
      {"blank inside the name", "Bad Name: v", F::BadHeaderLine, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string_view name, value;
    EXPECT_EQ(FaultOf([&] { ParseFieldLine(c.Line, name, value); }), c.Fault);
    if (!c.Fault) {
      EXPECT_EQ(value, c.Value);
    }
  }
}

TEST(HTTPFramingTest, BodyFramingFromContentLengthAndTransferEncoding) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Fields;
    bool HTTP10;
    std::optional<F> Fault;
    TBodyFraming::TKind Kind;
    int64_t Length;
  };
  using K = TBodyFraming;
  const TCase cases[] = {
      {"no body", {{"Host", "h"}}, false, {}, K::NoBody, 0},
      {"length", {{"Content-Length", "42"}}, false, {}, K::ByLength, 42},
      {"name without case", {{"content-LENGTH", "7"}}, false, {}, K::ByLength, 7},
      {"same length twice",
       {{"Content-Length", "5"}, {"Content-Length", "5"}},
       false,
       {},
       K::ByLength,
       5},
      {"largest length",
       {{"Content-Length", "9223372036854775807"}},
       false,
       {},
       K::ByLength,
       INT64_MAX},
      {"chunked", {{"Transfer-Encoding", "Chunked"}}, false, {}, K::ByChunks, 0},
      {"chunked with empty list elements",
       {{"Transfer-Encoding", " , chunked ,"}},
       false,
       {},
       K::ByChunks,
       0},
      // Security cases: each of these lets two readers disagree on the body.
      {"different lengths",
       {{"Content-Length", "5"}, {"Content-Length", "6"}},
       false,
       F::ConflictingContentLengths,
       K::NoBody,
       0},
      {"signed length", {{"Content-Length", "+5"}}, false, F::BadContentLength, K::NoBody, 0},
      {"negative length", {{"Content-Length", "-1"}}, false, F::BadContentLength, K::NoBody, 0},
      {"hexadecimal length",
       {{"Content-Length", "0x10"}},
       false,
       F::BadContentLength,
       K::NoBody,
       0},
      {"length list", {{"Content-Length", "5, 5"}}, false, F::BadContentLength, K::NoBody, 0},
      {"empty length", {{"Content-Length", ""}}, false, F::BadContentLength, K::NoBody, 0},
      {"length that overflows",
       {{"Content-Length", "9223372036854775808"}},
       false,
       F::BadContentLength,
       K::NoBody,
       0},
      {"length and chunked",
       {{"Content-Length", "4"}, {"Transfer-Encoding", "chunked"}},
       false,
       F::LengthWithTransferEncoding,
       K::NoBody,
       0},
      {"chunked and length",
       {{"Transfer-Encoding", "chunked"}, {"Content-Length", "4"}},
       false,
       F::LengthWithTransferEncoding,
       K::NoBody,
       0},
      {"chunked not last",
       {{"Transfer-Encoding", "chunked, gzip"}},
       false,
       F::ChunkedNotFinal,
       K::NoBody,
       0},
      {"chunked twice",
       {{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}},
       false,
       F::ChunkedNotFinal,
       K::NoBody,
       0},
      {"identity", {{"Transfer-Encoding", "identity"}}, false, F::ChunkedNotFinal, K::NoBody, 0},
      {"chunked with a parameter",
       {{"Transfer-Encoding", "chunked;q=1"}},
       false,
       F::ChunkedNotFinal,
       K::NoBody,
       0},
      {"empty coding", {{"Transfer-Encoding", ""}}, false, F::ChunkedNotFinal, K::NoBody, 0},
      {"gzip then chunked",
       {{"Transfer-Encoding", "gzip, chunked"}},
       false,
       F::UnsupportedTransferCoding,
       K::NoBody,
       0},
      {"chunked in HTTP/1.0",
       {{"Transfer-Encoding", "chunked"}},
       true,
       F::TransferEncodingInHTTP10,
       K::NoBody,
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBodyFraming framing;
    EXPECT_EQ(FaultOf([&] {
                TRequestFraming fields;
                for (const auto& [name, value] : c.Fields) fields.AddField(name, value);
                framing = fields.Finish(c.HTTP10);
              }),
              c.Fault);
    if (!c.Fault) {
      EXPECT_EQ(framing.Kind, c.Kind);
      EXPECT_EQ(framing.Length, c.Length);
    }
  }
}

TEST(HTTPFramingTest, ChunkSizeLines) {
  struct TCase {
    const char* Line;
    std::optional<F> Fault;
    int64_t Size;
  };
  const TCase cases[] = {
      {"0", {}, 0},
      {"1a", {}, 26},
      {"FF", {}, 255},
      {"000010", {}, 16},
      {"10;name=value", {}, 16},
      {"10 ; ext", {}, 16},
      {"10000000000000000", {}, INT64_MAX},
      {"", F::BadChunkSize, 0},
      {"0x10", F::BadChunkSize, 0},
      {"+10", F::BadChunkSize, 0},
      {"-1", F::BadChunkSize, 0},
      {" 10", F::BadChunkSize, 0},
      {"10 ", F::BadChunkSize, 0},
      {"10g", F::BadChunkSize, 0},
      {"10;ext\x01", F::BadChunkSize, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    int64_t size = -1;
    EXPECT_EQ(FaultOf([&] { size = ParseChunkSizeLine(c.Line); }), c.Fault);
    if (!c.Fault) {
      EXPECT_EQ(size, c.Size);
    }
  }
}

TEST(HTTPFramingTest, EveryFaultAnswersWithAnErrorStatusAndAReason) {
  for (int i = 0; i <= static_cast<int>(F::TrailerTooLarge); ++i) {
    const auto fault = static_cast<F>(i);
    EXPECT_GE(HTTPFramingStatus(fault), 400) << i;
    EXPECT_LE(HTTPFramingStatus(fault), 505) << i;
    EXPECT_STRNE(HTTPFramingReason(fault), "") << i;
  }
}

// A server on 127.0.0.1 that records the documents its handler served.
class HTTPFramingServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnCommandGet([this](TtslTCPServerSession&, TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response) {
      std::lock_guard guard(FLock);
      FServed.push_back(request.Document + "=" + request.ContentString());
      response.ContentText = "served " + request.Document;
    });
    FServer.SetActive(true);
    ASSERT_TRUE(FServer.Active());
  }
  std::vector<std::string> Served() {
    std::lock_guard guard(FLock);
    return FServed;
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(FServer.ListeningPort()) + path;
  }

  test::TLogCapture FLog;
  TidHTTPServer FServer;
  std::mutex FLock;
  std::vector<std::string> FServed;
};

std::string Post(const std::string& headers, const std::string& body) {
  return "POST /a HTTP/1.1\r\nHost: t\r\n" + headers + "\r\n" + body;
}

constexpr const char* kHidden = "GET /hidden HTTP/1.1\r\nHost: t\r\n\r\n";

TEST_F(HTTPFramingServerTest, RefusedFramingIsAnsweredAndClosesTheConnection) {
  struct TCase {
    const char* Name;
    std::string Wire;
    int Status;
  };
  const std::string longTarget = "GET /" + std::string(MaxHTTPLineLength, 'x') + " HTTP/1.1\r\n";
  const TCase cases[] = {
      // Each refused request is followed by another one that must never run.
      {"length and chunked",
       Post("Content-Length: 6\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n") + kHidden, 400},
      {"chunked and length",
       Post("Transfer-Encoding: chunked\r\nContent-Length: 60\r\n",
            std::string("0\r\n\r\n") + kHidden),
       400},
      {"different lengths", Post("Content-Length: 3\r\nContent-Length: 40\r\n", "abc") + kHidden,
       400},
      {"negative length", Post("Content-Length: -1\r\n", "") + kHidden, 400},
      {"length list", Post("Content-Length: 3, 3\r\n", "abc") + kHidden, 400},
      {"chunked not last",
       Post("Transfer-Encoding: chunked, identity\r\n", "3\r\nabc\r\n0\r\n\r\n"), 400},
      {"unsupported coding", Post("Transfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n"), 501},
      {"space before colon", Post("Content-Length : 3\r\n", "abc") + kHidden, 400},
      {"obsolete folding", Post("X-A: 1\r\n Content-Length: 3\r\n", "abc") + kHidden, 400},
      {"chunk size with 0x", Post("Transfer-Encoding: chunked\r\n", "0x3\r\nabc\r\n0\r\n\r\n"),
       400},
      {"signed chunk size", Post("Transfer-Encoding: chunked\r\n", "+3\r\nabc\r\n0\r\n\r\n"), 400},
      {"chunk data longer than its size",
       Post("Transfer-Encoding: chunked\r\n", "3\r\nabcd\r\n0\r\n\r\n") + kHidden, 400},
      {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: t\r\n\r\n", 505},
      {"malformed request line", "GET /\r\nHost: t\r\n\r\n", 400},
      {"request line too long", longTarget + "Host: t\r\n\r\n", 414},
      {"header line too long", "GET / HTTP/1.1\r\nX-Long: " + std::string(5000, 'v') + "\r\n\r\n",
       431},
      {"trailer line too long",
       Post("Transfer-Encoding: chunked\r\n",
            "0\r\nX-T: " + std::string(MaxHTTPLineLength, 't') + "\r\n\r\n"),
       431},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRawClient client(FServer.ListeningPort());
    client.Send(c.Wire);
    const std::string answer = client.ReceiveAll(10000);
    const std::string statusLine = "HTTP/1.1 " + std::to_string(c.Status) + " ";
    EXPECT_EQ(answer.rfind(statusLine, 0), 0u) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
    // One answer, and the connection closed after it.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << answer;
    EXPECT_TRUE(client.ClosedByPeer(3000));
  }
  EXPECT_EQ(Served(), std::vector<std::string>{});
}

TEST_F(HTTPFramingServerTest, WellFramedRequestsAreServedWhole) {
  struct TCase {
    const char* Name;
    std::string Wire;
    std::string Served;
  };
  const TCase cases[] = {
      {"empty lines before the request", "\r\n\r\nGET /after HTTP/1.1\r\nHost: t\r\n\r\n",
       "/after="},
      {"same length twice", Post("Content-Length: 3\r\nContent-Length: 3\r\n", "abc"), "/a=abc"},
      {"chunks with extensions and a trailer",
       Post("Transfer-Encoding: chunked\r\n",
            "3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nX-Trailer: t\r\n\r\n"),
       "/a=abcde"},
      {"line ends of a single LF", "GET /lf HTTP/1.1\nHost: t\n\n", "/lf="},
      {"header line at the limit",
       "GET /limit HTTP/1.1\r\nX: " + std::string(MaxHTTPLineLength - 3, 'v') + "\r\n\r\n",
       "/limit="},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FServed.clear();
    TRawClient client(FServer.ListeningPort());
    // A second request on the same connection shows where the first one ended.
    client.Send(c.Wire + "GET /next HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    const std::string answer = client.ReceiveAll(10000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    EXPECT_EQ(Served(), (std::vector<std::string>{c.Served, "/next="}));
  }
}

// The checks of an outside client: curl on 127.0.0.1.
TEST_F(HTTPFramingServerTest, CurlSeesTheRefusals) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* StatusLine;
  };
  const TCase cases[] = {
      {"Content-Length with chunked",
       {"-H", "Content-Length: 4", "-H", "Transfer-Encoding: chunked", "--data-binary",
        std::string("0\r\n\r\n") + kHidden},
       "HTTP/1.1 400 Bad Request\r\n"},
      {"two different Content-Length",
       {"-H", "Content-Length: 4", "-H", "Content-Length: 5", "--data-binary", "abcd"},
       "HTTP/1.1 400 Bad Request\r\n"},
      {"a 5,000-character header line",
       {"-H", "X-Long: " + std::string(5000 - 8, 'v')},
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> arguments = {"curl", "-s", "-i", "--max-time", "30", "-H", "Expect:"};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    arguments.push_back(Url("/curl"));
    const auto result = test::RunProcess(arguments, {.TimeoutMs = 60000});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output.rfind(c.StatusLine, 0), 0u) << result.Output;
  }
  EXPECT_EQ(Served(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kx
