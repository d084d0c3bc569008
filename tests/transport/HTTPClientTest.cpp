#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "support/Wait.h"
#include "transport/Connection.h"
#include "transport/HTTPClient.h"
#include "transport/HTTPServer.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

// A server that answers each request with a canned response chosen by the
// request, and remembers every request (line and headers) and connection.
class TScriptedHTTPServer {
 public:
  using TScript = std::function<std::string(int index, const std::string& request)>;

  explicit TScriptedHTTPServer(TScript script) : FScript(std::move(script)) {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnExecute([this](TtslTCPServerSession& session) { Serve(session); });
    FServer.SetActive(true);
  }
  int Port() const { return FServer.ListeningPort(); }
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
  }
  std::vector<std::string> Requests() {
    std::lock_guard guard(FLock);
    return FRequests;
  }
  int Connections() const { return FConnections; }

 private:
  void Serve(TtslTCPServerSession& session) {
    ++FConnections;
    auto& c = *static_cast<TtslTextConnection*>(session.Connection());
    for (;;) {
      if (!c.Readable(5000)) return;
      std::string request, line;
      for (;;) {
        (void)c.ReadLn(line);
        if (line.empty()) break;
        request += line + "\n";
      }
      if (request.empty()) return;
      const size_t length = request.find("Content-Length: ");
      std::string body;
      if (length != std::string::npos) {
        const int n = std::stoi(request.substr(length + 16));
        body.resize(static_cast<size_t>(n));
        if (n > 0) c.ReadBuffer(body.data(), n);
      }
      int index;
      {
        std::lock_guard guard(FLock);
        FRequests.push_back(request + body);
        index = static_cast<int>(FRequests.size()) - 1;
      }
      const std::string answer = FScript(index, request + body);
      if (answer == "CLOSE") return;
      c.WriteText(answer);
      c.flush();
      if (answer.find("Connection: close") != std::string::npos) return;
    }
  }

  TScript FScript;
  std::mutex FLock;
  std::vector<std::string> FRequests;
  std::atomic<int> FConnections{0};
  TtslTCPServer FServer;
};

std::string Response(int status, const std::string& body, const std::string& headers = "") {
  return "HTTP/1.1 " + std::to_string(status) + " Reason " + std::to_string(status) + "\r\n" +
         headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HTTPClientTest, GetAndPostAgainstTheOwnServer) {
  TtslSyncHTTPServer server;
  server.SetBindings("127.0.0.1");
  server.SetOnCommandGet(
      [](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
        response.ContentText = request.Command + ":" + request.ContentString();
      });
  server.SetActive(true);
  TtslHTTPClient client;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.ListeningPort());
  EXPECT_EQ(client.Get(base + "/g"), "GET:");
  EXPECT_EQ(client.Post(base + "/p", std::string("payload")), "POST:payload");
  EXPECT_EQ(client.ResponseCode(), 200);
  TStringStream request(std::string(100000, 'q'));
  TMemoryStream response;
  EXPECT_EQ(client.Post(base + "/big", request, response), 200);
  EXPECT_EQ(response.DataString(), "POST:" + std::string(100000, 'q'));
}

TEST(HTTPClientTest, KeepAliveDecidesHowManyConnectionsAreUsed) {
  for (const bool keepAlive : {false, true}) {
    TScriptedHTTPServer server([](int, const std::string&) { return Response(200, "ok"); });
    TtslHTTPClient client;
    client.SetKeepAlive(keepAlive);
    EXPECT_EQ(client.Get(server.Url("/1")), "ok");
    EXPECT_EQ(client.Get(server.Url("/2")), "ok");
    EXPECT_TRUE(test::WaitUntil([&] { return server.Requests().size() == 2; }));
    EXPECT_EQ(server.Connections(), keepAlive ? 1 : 2) << keepAlive;
  }
}

TEST(HTTPClientTest, AServerThatClosedTheKeptConnectionIsNoticedBeforeTheNextRequest) {
  TScriptedHTTPServer server([](int, const std::string&) {
    return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  });
  TtslHTTPClient client;
  client.SetKeepAlive(true);
  EXPECT_EQ(client.Get(server.Url()), "ok");
  ASSERT_TRUE(test::WaitUntil([&] { return server.Connections() == 1; }));
  // A session gives back the process-wide count after it has closed its connection.
  ASSERT_TRUE(test::WaitUntil([&] { return ServerList()->SessionCount() == 0; }))
      << "the server has closed the kept connection";
  EXPECT_EQ(client.Get(server.Url()), "ok");
  EXPECT_EQ(server.Connections(), 2);
}

TEST(HTTPClientTest, AKeptConnectionFoundDeadAtTheResponseIsRetriedOnce) {
  TScriptedHTTPServer server([](int index, const std::string&) -> std::string {
    if (index == 1) return "CLOSE";  // takes the second request and closes without a word
    return Response(200, "r" + std::to_string(index));
  });
  TtslHTTPClient client;
  client.SetKeepAlive(true);
  EXPECT_EQ(client.Get(server.Url()), "r0");
  EXPECT_EQ(client.Get(server.Url()), "r2");
  EXPECT_EQ(server.Connections(), 2);

  TScriptedHTTPServer dead([](int index, const std::string&) -> std::string {
    return index == 0 ? Response(200, "first") : "CLOSE";
  });
  TtslHTTPClient second;
  second.SetKeepAlive(true);
  second.SetRaiseOnError(false);
  EXPECT_EQ(second.Get(dead.Url()), "first");
  TMemoryStream body;
  EXPECT_EQ(second.Get(dead.Url(), body), 999);
  EXPECT_EQ(second.Response().ResponseText, "No HTTP Response or EOF");
  EXPECT_EQ(dead.Requests().size(), 3u);
}

TEST(HTTPClientTest, RedirectsAreFollowedUpToTheMaximum) {
  TScriptedHTTPServer server([](int, const std::string& request) -> std::string {
    if (request.rfind("GET /start ", 0) == 0) return Response(302, "", "Location: /target\r\n");
    if (request.rfind("GET /loop", 0) == 0) return Response(302, "", "Location: /loop\r\n");
    return Response(200, "arrived");
  });
  TtslHTTPClient client;
  EXPECT_EQ(client.Get(server.Url("/start")), "arrived");
  EXPECT_NE(server.Requests().back().find("Host: 127.0.0.1:" + std::to_string(server.Port())),
            std::string::npos);

  const size_t before = server.Requests().size();
  try {
    client.Get(server.Url("/loop"));
    FAIL() << "the last 302 must raise";
  } catch (const EtslHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 302);
  }
  EXPECT_EQ(server.Requests().size() - before, 5u);

  client.SetHandleRedirects(false);
  TMemoryStream body;
  client.SetRaiseOnError(false);
  EXPECT_EQ(client.Get(server.Url("/start"), body), 302);
}

TEST(HTTPClientTest, RedirectToAnotherOriginCarriesNoCredentialsOrCookies) {
  TScriptedHTTPServer other([](int, const std::string&) { return Response(200, "other"); });
  TScriptedHTTPServer origin([&](int, const std::string& request) -> std::string {
    if (request.rfind("GET /same", 0) == 0) return Response(302, "", "Location: /landing\r\n");
    if (request.rfind("GET /away", 0) == 0)
      return Response(302, "", "Location: " + other.Url("/landing") + "\r\n");
    return Response(200, "home", "Set-Cookie: sid=s3cr3t; Path=/\r\n");
  });
  TtslHTTPClient client;
  client.SetUseCookies(true);
  client.Request().SetBasicAuthentication(true);
  client.Request().SetUsername("alice");
  client.Request().SetPassword("secret");
  client.Request().AddHeader("X-Api", "visible");
  EXPECT_EQ(client.Get(origin.Url("/login")), "home");
  EXPECT_EQ(client.Get(origin.Url("/same")), "home");
  const auto originRequests = origin.Requests();
  EXPECT_NE(originRequests.back().find("Authorization: Basic "), std::string::npos);
  EXPECT_NE(originRequests.back().find("Cookie: sid=s3cr3t"), std::string::npos);

  EXPECT_EQ(client.Get(origin.Url("/away")), "other");
  const std::string sent = other.Requests().at(0);
  EXPECT_EQ(sent.find("Authorization"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("s3cr3t"), std::string::npos) << sent;
  EXPECT_NE(sent.find("X-Api: visible"), std::string::npos) << sent;
  // The caller's own next request still carries its credentials.
  EXPECT_EQ(client.Get(origin.Url("/login")), "home");
  EXPECT_NE(origin.Requests().back().find("Authorization: Basic "), std::string::npos);
}

TEST(HTTPClientTest, RedirectFromHttpsToHttpIsNotFollowed) {
  // The TLS layer is not under this client; the origin's scheme alone decides.
  TScriptedHTTPServer plain([](int, const std::string&) { return Response(200, "plain"); });
  TScriptedHTTPServer secure([&](int, const std::string&) {
    return Response(302, "", "Location: " + plain.Url("/") + "\r\n");
  });
  TtslHTTPClient client;
  client.SetRaiseOnError(false);
  TMemoryStream body;
  EXPECT_EQ(client.Get("https://127.0.0.1:" + std::to_string(secure.Port()) + "/", body), 302);
  EXPECT_TRUE(plain.Requests().empty());
}

TEST(HTTPClientTest, CookiesGoBackOnlyToTheHostThatSetThem) {
  TScriptedHTTPServer server([](int, const std::string& request) -> std::string {
    if (request.rfind("GET /set", 0) == 0)
      return Response(200, "set",
                      "Set-Cookie: sid=one; Path=/; HttpOnly\r\nSet-Cookie: lang=en\r\n");
    if (request.rfind("GET /replace", 0) == 0) return Response(200, "", "Set-Cookie: sid=two\r\n");
    return Response(200, "plain");
  });
  TtslHTTPClient client;
  client.SetUseCookies(true);
  const std::string byAddress = server.Url("/set");
  const std::string byName = "http://localhost:" + std::to_string(server.Port());
  client.Get(byAddress);
  client.Get(server.Url("/again"));
  EXPECT_NE(server.Requests().back().find("Cookie: sid=one; lang=en\n"), std::string::npos)
      << server.Requests().back();
  client.Get(byName + "/other-host");
  EXPECT_EQ(server.Requests().back().find("Cookie"), std::string::npos) << server.Requests().back();
  client.Get(server.Url("/replace"));
  client.Get(server.Url("/again"));
  EXPECT_NE(server.Requests().back().find("Cookie: sid=two; lang=en\n"), std::string::npos)
      << server.Requests().back();
}

TEST(HTTPClientTest, BodiesByLengthByChunksAndToTheEnd) {
  TScriptedHTTPServer server([](int, const std::string& request) -> std::string {
    if (request.rfind("GET /chunked", 0) == 0)
      return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n4;ext=1\r\n "
             "abc\r\n0\r\nTrailer: x\r\n\r\n";
    if (request.rfind("HEAD", 0) == 0) return "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n";
    if (request.rfind("GET /noContent", 0) == 0) return "HTTP/1.1 204 No Content\r\n\r\n";
    return "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nuntil the end";
  });
  TtslHTTPClient client;
  client.SetKeepAlive(true);
  int chunks = 0;
  client.SetOnChunkReceived([&](TtslHTTPClient&, TStream&) { ++chunks; });
  EXPECT_EQ(client.Get(server.Url("/chunked")), "hello abc");
  EXPECT_EQ(chunks, 2);
  TMemoryStream head;
  TStringStream none;
  EXPECT_EQ(client.DoRequest("HEAD", server.Url("/h"), head, none), 200);
  EXPECT_EQ(head.Size(), 0);
  client.SetTimeout(3000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Get(server.Url("/noContent")), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(client.Get(server.Url("/toTheEnd")), "until the end");
}

TEST(HTTPClientTest, ErrorStatusesRaiseWithTheReplyAndTheClientText) {
  TScriptedHTTPServer server([](int, const std::string&) {
    return "HTTP/1.1 404 Nowhere Here\r\nContent-Length: 7\r\n\r\nmissing";
  });
  TtslHTTPClient client;
  std::string body;
  try {
    client.DoRequestText("GET", server.Url("/x"), body, "");
    FAIL();
  } catch (const EtslHTTPProtocolException& e) {
    EXPECT_EQ(e.Message(), "Nowhere Here");
    EXPECT_EQ(e.ErrorCode(), 404);
    EXPECT_EQ(e.ErrorMessage(), "DUV HTTP Client Response code #404, Nowhere Here");
  }
  EXPECT_EQ(body, "missing");
}

TEST(HTTPClientTest, UnusableAnswersGive999OrRaise) {
  TScriptedHTTPServer silent([](int, const std::string&) -> std::string {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return "CLOSE";
  });
  TtslHTTPClient client;
  client.SetRaiseOnError(false);
  client.SetTimeout(200);
  TMemoryStream body;
  EXPECT_EQ(client.Get(silent.Url(), body), 999);
  EXPECT_EQ(client.Response().ResponseText, "Timeout on HTTP Response");

  TScriptedHTTPServer broken(
      [](int, const std::string&) { return std::string("HTTP/1.1 42 Odd\r\n\r\n"); });
  ASSERT_EQ(test::MessageOf<EtslBadHTTPResponse>([&] { client.Get(broken.Url(), body); }),
            "Invalid HTTP Response Code (42)");

  int port;
  {
    TtslTCPListener probe;
    probe.Bind("127.0.0.1", 0);
    port = probe.LocalPort();
  }
  EXPECT_EQ(client.Get("http://127.0.0.1:" + std::to_string(port) + "/", body), 999);
  EXPECT_EQ(client.Response().ResponseText.rfind("HTTP socket error (Socket error in Connect (", 0),
            0u)
      << client.Response().ResponseText;
}

TEST(HTTPClientTest, ChunkedPostWrittenByTheCaller) {
  TtslSyncHTTPServer server;
  server.SetBindings("127.0.0.1");
  server.SetOnCommandGet(
      [](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
        response.ContentText = "got " + request.ContentString();
      });
  server.SetActive(true);
  TtslHTTPClient client;
  auto writer =
      client.BeginPost("http://127.0.0.1:" + std::to_string(server.ListeningPort()) + "/");
  writer->WriteBuffer("part1-", 6);
  writer->WriteBuffer("part2", 5);
  int status = 0;
  auto reader = client.EndPost(status);
  EXPECT_EQ(status, 200);
  char text[64] = {};
  reader->Seek(4, soBeginning);
  const int64_t n = reader->Read(text, sizeof text);
  EXPECT_EQ(std::string(text, static_cast<size_t>(n)), "part1-part2");
  EXPECT_THROW(reader->Seek(0, soBeginning), Exception);
  EXPECT_THROW(writer->Read(text, 1), Exception);
}

TEST(HTTPClientTest, VerboseTraceHidesCredentialsAndCookies) {
  test::TLogCapture log;
  TScriptedHTTPServer server([](int, const std::string&) {
    return Response(200, "ok", "Set-Cookie: sid=cookievalue\r\n");
  });
  TtslHTTPClient client;
  client.SetVerbose(true);
  client.SetUseCookies(true);
  client.Request().SetBasicAuthentication(true);
  client.Request().SetUsername("alice");
  client.Request().SetPassword("hunter2");
  client.Get(server.Url());
  client.Get(server.Url());
  const std::string all = log->All();
  EXPECT_NE(all.find("request hdr = Authorization: Basic ***"), std::string::npos) << all;
  EXPECT_NE(all.find("request hdr = Cookie: sid=***"), std::string::npos) << all;
  EXPECT_NE(all.find("response hdr = Set-Cookie: sid=***"), std::string::npos) << all;
  EXPECT_EQ(all.find("cookievalue"), std::string::npos);
  EXPECT_EQ(all.find("YWxpY2U6aHVudGVyMg"), std::string::npos);  // Base64 of alice:hunter2
}

}  // namespace
}  // namespace kx
