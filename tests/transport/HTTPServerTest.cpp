#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "platform/KernelObjects.h"
#include "platform/Streams.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "transport/Connection.h"
#include "transport/HTTPServer.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

using test::RunProcess;
using test::TRawClient;

// A server on 127.0.0.1 whose GET and POST handler is set per test.
class HTTPServerTest : public ::testing::Test {
 protected:
  void Start(TtslHTTPGetEvent handler) {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnCommandGet(std::move(handler));
    FServer.SetActive(true);
    ASSERT_TRUE(FServer.Active());
  }
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(FServer.ListeningPort()) + path;
  }
  int Port() const { return FServer.ListeningPort(); }
  // curl with the given arguments; the status line and headers with -i.
  test::TProcessResult Curl(std::vector<std::string> args) {
    std::vector<std::string> all = {"curl", "-s", "--max-time", "60", "-H", "Expect:"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess(all, {.TimeoutMs = 90000});
  }
  // A file of the given size of repeating bytes; removed with the test.
  std::string BodyFile(int64_t size) {
    const std::string name = FFolder.File("body" + std::to_string(++FBodyFiles));
    std::ofstream out(name, std::ios::binary);
    std::string block(1 << 20, 'b');
    for (int64_t left = size; left > 0; left -= static_cast<int64_t>(block.size()))
      out.write(block.data(), static_cast<std::streamsize>(std::min<int64_t>(left, block.size())));
    return name;
  }

  test::TTempFolder FFolder;
  int FBodyFiles = 0;
  test::TLogCapture FLog;
  TidHTTPServer FServer;
};

TEST_F(HTTPServerTest, AnswersCurlWithTheHandlersBodyAndSeesTheQuery) {
  Start([](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
    response.ContentType = "text/plain";
    response.ContentText = request.Command + " " + request.Document + " [" +
                           request.Params.CommaText() + "] " + request.Version;
  });
  const auto result = Curl({Url("/path/x?a=1&&b=two+words%21")});
  ASSERT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Output, "GET /path/x [a=1,\"b=two words!\"] 1.1");
}

TEST_F(HTTPServerTest, BodyAtTheLimitIsReadAndOneByteOverIsRefused) {
  std::atomic<int64_t> seen{-1};
  Start([&](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
    seen = static_cast<int64_t>(request.Content().size());
    const auto& content = request.Content();
    const bool intact =
        std::all_of(content.begin(), content.end(), [](uint8_t c) { return c == 'b'; });
    response.ContentText = intact ? "intact" : "damaged";
  });
  const auto atLimit =
      Curl({"--data-binary", "@" + BodyFile(TtslBaseHTTPServer::MaxContentLength), Url()});
  ASSERT_EQ(atLimit.ExitCode, 0);
  EXPECT_EQ(atLimit.Output, "intact");
  EXPECT_EQ(seen, TtslBaseHTTPServer::MaxContentLength);

  seen = -1;
  const auto over =
      Curl({"--data-binary", "@" + BodyFile(TtslBaseHTTPServer::MaxContentLength + 1), Url()});
  EXPECT_NE(over.ExitCode, 0);
  EXPECT_EQ(over.Output, "");
  EXPECT_EQ(seen, -1);
  EXPECT_EQ(FLog->Count("DUV HTTP server: Content Maximum length exceeded!!! (67108865)"), 1);
}

TEST_F(HTTPServerTest, ChunkedBodyIsHeldToTheSameLimit) {
  std::atomic<int64_t> seen{-1};
  Start([&](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
    seen = static_cast<int64_t>(request.Content().size());
    response.ContentText = std::to_string(request.ContentLength);
  });
  const std::vector<std::string> chunked = {"-H", "Transfer-Encoding: chunked", "--data-binary"};
  auto args = chunked;
  args.push_back("@" + BodyFile(TtslBaseHTTPServer::MaxContentLength));
  args.push_back(Url());
  const auto atLimit = Curl(args);
  ASSERT_EQ(atLimit.ExitCode, 0);
  EXPECT_EQ(atLimit.Output, std::to_string(TtslBaseHTTPServer::MaxContentLength));

  seen = -1;
  args = chunked;
  args.push_back("@" + BodyFile(TtslBaseHTTPServer::MaxContentLength + 1));
  args.push_back(Url());
  const auto over = Curl(args);
  EXPECT_NE(over.ExitCode, 0);
  EXPECT_EQ(seen, -1);
  EXPECT_EQ(FLog->Count("DUV HTTP server: Content Maximum length exceeded!!!"), 1);
}

TEST_F(HTTPServerTest, AHundredHeaderLinesAreAcceptedAndOneMoreIsNot) {
  Start([](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
    response.ContentText = std::to_string(request.RawHeaders().Count());
  });
  // curl adds Host, User-Agent and Accept of its own.
  auto headers = [](int extra) {
    std::vector<std::string> args;
    for (int i = 0; i < extra; ++i) {
      args.push_back("-H");
      args.push_back("X-H" + std::to_string(i) + ": v");
    }
    return args;
  };
  auto args = headers(97);
  args.push_back(Url());
  const auto hundred = Curl(args);
  ASSERT_EQ(hundred.ExitCode, 0);
  EXPECT_EQ(hundred.Output, "100");
  args = headers(98);
  args.push_back(Url());
  const auto tooMany = Curl(args);
  EXPECT_EQ(tooMany.ExitCode, 52) << "curl: empty reply expected";
  EXPECT_EQ(FLog->Count("DUV HTTP server: Maximum number of headers exceeded!!!"), 1);
}

TEST_F(HTTPServerTest, UnknownMethodIsNotImplemented) {
  std::atomic<int> calls{0};
  Start([&](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo&) { ++calls; });
  for (const char* method : {"BREW", "PUT", "DELETE", "OPTIONS"}) {
    const auto result = Curl({"-i", "-X", method, Url()});
    ASSERT_EQ(result.ExitCode, 0) << method;
    EXPECT_EQ(result.Output.rfind("HTTP/1.1 501 Not Implemented\r\n", 0), 0u) << result.Output;
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(HTTPServerTest, HandlerExceptionGivesTheErrorPageAndClosesTheConnection) {
  Start([](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo& response) {
    response.ContentText = "half written";
    response.CustomHeaders().SetValues("X-Partial", "yes");
    throw EtslException("database unavailable");
  });
  const auto result = Curl({"-i", Url("/resource")});
  ASSERT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Output.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << result.Output;
  EXPECT_NE(result.Output.find("Content-Type: text/html\r\n"), std::string::npos);
  EXPECT_NE(result.Output.find("Connection: close\r\n"), std::string::npos);
  EXPECT_EQ(result.Output.find("X-Partial"), std::string::npos);
  const size_t body = result.Output.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(result.Output.substr(body + 4),
            "<html><body><h1>HTTP 500 Internal Server Error</h1></html>");
  EXPECT_EQ(FLog->Count("HTTP Server Exception EtslException database unavailable while "
                        "accessing host: 127.0.0.1:" +
                        std::to_string(Port()) + ", resource: /resource"),
            1);
}

TEST_F(HTTPServerTest, OnExceptionMayAnswerTheErrorItself) {
  FServer.SetOnException([](const std::exception& e, TtslHTTPRequestInfo&, bool& handled,
                            TtslHTTPResponseInfo& response) {
    response.ResponseNo = 503;
    response.ContentText = std::string("busy: ") + e.what();
    handled = true;
  });
  Start([](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo&) {
    throw EtslException("later");
  });
  const auto result = Curl({"-i", Url()});
  ASSERT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Output.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << result.Output;
  EXPECT_NE(result.Output.find("busy: later"), std::string::npos);
}

std::string Request(const std::string& firstLine, const std::string& headers = "") {
  return firstLine + "\r\nHost: test\r\n" + headers + "\r\n";
}

TEST_F(HTTPServerTest, ConnectionsStayOpenOrCloseAsTheClientAndServerSay) {
  Start([](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
    response.ContentText = request.Document;
  });
  struct TCase {
    const char* Name;
    std::string Wire;
    bool ServerKeepAlive;
    bool StaysOpen;
  };
  const TCase cases[] = {
      {"HTTP/1.1", Request("GET /a HTTP/1.1"), true, true},
      {"HTTP/1.1 asking to close", Request("GET /a HTTP/1.1", "Connection: close\r\n"), true,
       false},
      {"HTTP/1.0", Request("GET /a HTTP/1.0"), true, false},
      {"HTTP/1.0 keep-alive", Request("GET /a HTTP/1.0", "Connection: keep-alive\r\n"), true, true},
      {"server without keep-alive", Request("GET /a HTTP/1.1"), false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FServer.SetKeepAlive(c.ServerKeepAlive);
    TRawClient client(Port());
    client.Send(c.Wire);
    std::string answer = client.ReceiveSome(3000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    if (c.StaysOpen) {
      EXPECT_FALSE(client.ClosedByPeer(300));
      client.Send(Request("GET /second HTTP/1.1"));
      EXPECT_NE(client.ReceiveSome(3000).find("/second"), std::string::npos);
    } else {
      EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
      EXPECT_TRUE(client.ClosedByPeer(3000));
    }
  }
}

// A client may end its side of the connection once its request is sent: the
// response it waits for must still arrive whole, although the server reads the
// end of the data while most of the response still waits to be sent.
TEST_F(HTTPServerTest, AClientThatHalfClosesAfterItsRequestGetsTheWholeResponse) {
  const std::string body(200000, 'r');
  std::atomic<uint32_t> sessionThread{0};
  Start([&](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo& response) {
    response.ContentText = body;
    sessionThread = GetCurrentThreadId();
  });
  TRawClient client;
  client.Connect(Port(), 4096);
  client.Send(Request("GET /large HTTP/1.1"));
  client.ShutdownWrite();
  // The server answers, then reads the end of the data, while the answer
  // still waits for this client to read: the session stops, its socket full.
  ASSERT_TRUE(test::WaitUntil([&] { return sessionThread != 0; }));
  ASSERT_TRUE(test::WaitUntilBlocked(sessionThread)) << "the answer waits for the client";
  const std::string all = client.ReceiveAll(10000);
  const size_t headerEnd = all.find("\r\n\r\n");
  ASSERT_NE(headerEnd, std::string::npos) << all.substr(0, 200);
  EXPECT_EQ(all.size() - headerEnd - 4, body.size());
}

TEST_F(HTTPServerTest, PipelinedRequestsInOneWriteAreAllAnswered) {
  Start([](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
    response.ContentText = request.Document;
  });
  TRawClient client(Port());
  client.Send(Request("GET /one HTTP/1.1") + Request("GET /two HTTP/1.1") +
              Request("GET /three HTTP/1.1", "Connection: close\r\n"));
  const std::string all = client.ReceiveAll(5000);
  const size_t one = all.find("/one"), two = all.find("/two"), three = all.find("/three");
  ASSERT_NE(one, std::string::npos) << all;
  ASSERT_NE(two, std::string::npos) << all;
  ASSERT_NE(three, std::string::npos) << all;
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
}

TEST_F(HTTPServerTest, AbsoluteTargetAndQueryWithoutBody) {
  std::string document, query, content;
  Start([&](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo&) {
    document = request.Document;
    query = request.QueryParams;
    content = request.ContentString();
  });
  TRawClient client(Port());
  client.Send(Request("GET http://example.org:8080/p/q?x=1&y=2 HTTP/1.1", "Connection: close\r\n"));
  client.ReceiveAll(3000);
  EXPECT_EQ(document, "/p/q");
  EXPECT_EQ(query, "x=1&y=2");
  EXPECT_EQ(content, "x=1&y=2");
}

TEST_F(HTTPServerTest, StatusOutsideTheHTTPRangeSendsOnlyTheStatusLine) {
  Start([](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo& response) {
    response.ResponseNo = 999;
    response.ContentText = "never sent";
  });
  TRawClient client(Port());
  client.Send(Request("GET / HTTP/1.1", "Connection: close\r\n"));
  EXPECT_EQ(client.ReceiveAll(3000), "HTTP/1.1 999 Undefined Response\r\n\r\n");
}

TEST_F(HTTPServerTest, ControlCharacterInAHeaderEndsTheSession) {
  Start([](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo&) {});
  TRawClient client(Port());
  client.Send(Request("GET / HTTP/1.1", "X-Bad: a\x01z\r\n"));
  EXPECT_EQ(client.ReceiveAll(3000), "");
  EXPECT_TRUE(test::WaitUntil([&] {
    return FLog->Count("duvServer: session failed with EInvalidHttpHeader Invalid http header") ==
           1;
  }));
}

TEST(HTTPServerStreamingTest, EachWriteIsAChunkSentAtOnce) {
  TtslSyncHTTPServer server;
  server.SetBindings("127.0.0.1");
  std::promise<void> firstSent;
  std::promise<void> firstSeen;
  server.SetOnCommandPostStream(
      [&](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
        char body[16] = {};
        const int64_t n = request.PostStream->Read(body, sizeof body);
        response.ContentType = "text/plain";
        response.ResponseStream->WriteBuffer("first:", 6);
        response.ResponseStream->WriteBuffer(body, n);
        firstSent.set_value();
        firstSeen.get_future().wait_for(std::chrono::seconds(5));
        response.ResponseStream->WriteBuffer("second", 6);
      });
  server.SetActive(true);
  TRawClient client(server.ListeningPort());
  client.Send(
      "POST /s HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
  firstSent.get_future().wait();
  std::string wire;
  ASSERT_TRUE(test::WaitUntil([&] {
    wire += client.ReceiveSome(50);
    return wire.find("6\r\nfirst:\r\n3\r\nabc\r\n") != std::string::npos;
  }));
  firstSeen.set_value();
  ASSERT_TRUE(test::WaitUntil([&] {
    wire += client.ReceiveSome(50);
    return wire.find("0\r\n\r\n") != std::string::npos;
  }));
  const size_t body = wire.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_NE(wire.substr(0, body).find("Transfer-Encoding: chunked"), std::string::npos);
  EXPECT_EQ(wire.substr(body + 4), "6\r\nfirst:\r\n3\r\nabc\r\n6\r\nsecond\r\n0\r\n\r\n");
}

class TRecordingLog : public IHttpServerLog {
 public:
  uint8_t GetOptions() override { return OptionCookie | OptionReferrer; }
  void LogOther(const THttpRequestLogRecord&) override {}
  void LogRequest(const THttpRequestLogRecord& record) override {
    std::lock_guard guard(Lock);
    if (!record.Method.empty()) Records.push_back(record);
  }
  void SetOptions(uint8_t) override {}
  std::mutex Lock;
  std::vector<THttpRequestLogRecord> Records;
};

TEST(HTTPServerLogTest, RecordsEachRequestWithoutCookieValues) {
  TtslSyncHTTPServer server;
  auto log = std::make_shared<TRecordingLog>();
  server.SetLog(log);
  server.SetBindings("127.0.0.1");
  server.SetOnCommandGet(
      [](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo& response) {
        response.ResponseNo = 404;
        response.ContentText = "gone";
      });
  server.SetActive(true);
  const auto result = RunProcess(
      {"curl", "-s", "-u", "alice:secret", "-H", "Cookie: session=topsecret; theme=dark", "-e",
       "http://ref/", "http://127.0.0.1:" + std::to_string(server.ListeningPort()) + "/doc?q=1"});
  ASSERT_EQ(result.ExitCode, 0);
  ASSERT_TRUE(test::WaitUntil([&] {
    std::lock_guard guard(log->Lock);
    return log->Records.size() == 1;
  }));
  std::lock_guard guard(log->Lock);
  const THttpRequestLogRecord& r = log->Records[0];
  EXPECT_EQ(r.Method, "GET");
  EXPECT_EQ(r.Document, "/doc");
  EXPECT_EQ(r.QueryParams, "q=1");
  EXPECT_EQ(r.StatusCode, 404);
  EXPECT_EQ(r.UserName, "alice");
  EXPECT_EQ(r.Version, "1.1");
  EXPECT_EQ(r.RemoteAddress, "127.0.0.1");
  EXPECT_EQ(r.Referrer, "http://ref/");
  EXPECT_EQ(r.Cookie, "session=***; theme=***");
  ASSERT_NE(r.Counters, nullptr);
  EXPECT_GT(r.Counters->BytesReceived(), 0);
  EXPECT_GT(r.Counters->BytesSent(), 0);
}

TEST_F(HTTPServerTest, AClientThatExpectsContinueIsInvitedToSendItsBody) {
  std::atomic<int64_t> seen{-1};
  Start([&](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
    seen = static_cast<int64_t>(request.Content().size());
    response.ContentText = "got it";
  });
  // curl would wait 30 s for the invitation before sending anyway; the
  // whole exchange must end well before that.
  const std::string body = BodyFile(1 << 20);
  const auto result = RunProcess({"curl", "-sv", "--max-time", "20", "--expect100-timeout", "30",
                                  "-H", "Expect: 100-continue", "--data-binary", "@" + body, Url()},
                                 {.TimeoutMs = 90000});
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  EXPECT_EQ(result.Output, "got it");
  EXPECT_NE(result.Errors.find("< HTTP/1.1 100 Continue"), std::string::npos) << result.Errors;
  EXPECT_EQ(seen.load(), 1 << 20);
}

}  // namespace
}  // namespace kx
