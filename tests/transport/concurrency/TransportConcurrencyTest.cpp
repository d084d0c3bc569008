// Many threads at once on the accept thread, the session pool, the server
// list and shared counters. These also run under ThreadSanitizer.
#include <atomic>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/Streams.h"
#include "support/Wait.h"
#include "transport/Connection.h"
#include "transport/HTTPClient.h"
#include "transport/HTTPServer.h"
#include "transport/TransportErrors.h"
#include "transport/TransportTestSupport.h"

namespace kx {
namespace {

TEST(TransportConcurrencyTest, ManyClientsAtOnceEachGetTheirOwnAnswers) {
  TtslSyncHTTPServer server;
  server.SetBindings("127.0.0.1");
  server.SetOnCommandGet(
      [](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
        response.ContentText = request.Document + ":" + request.ContentString();
      });
  server.SetActive(true);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.ListeningPort());
  constexpr int kThreads = 12, kRequests = 15;
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      TtslHTTPClient client;
      client.SetKeepAlive(t % 2 == 0);
      for (int i = 0; i < kRequests; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        try {
          if (client.Post(base + "/" + id, std::string("body") + id) == "/" + id + ":body" + id)
            ++right;
        } catch (const std::exception&) {
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(right, kThreads * kRequests);
}

TEST(TransportConcurrencyTest, OneClientSharedByThreadsSerialisesItsRequests) {
  TtslSyncHTTPServer server;
  server.SetBindings("127.0.0.1");
  server.SetOnCommandGet(
      [](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
        response.ContentText = request.Document;
      });
  server.SetActive(true);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.ListeningPort());
  TtslHTTPClient client;
  client.SetKeepAlive(true);
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        const std::string path = "/" + std::to_string(t) + "/" + std::to_string(i);
        TStringStream request, response;
        if (client.SendRequest("GET", base + path, response, request) == 200 &&
            response.DataString() == path)
          ++right;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(right, 60);
}

TEST(TransportConcurrencyTest, ServersComeAndGoWhileOthersAccept) {
  TtslTCPServer steady;
  steady.SetBindings("127.0.0.1");
  steady.SetOnExecute([](TtslTCPServerSession& session) {
    auto& c = *static_cast<TtslTextConnection*>(session.Connection());
    c.WriteLn("steady");
    c.flush();
  });
  steady.SetActive(true);
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop) {
      TtslTCPServer transient;
      transient.SetBindings("127.0.0.1");
      transient.SetActive(true);
      transient.SetActive(false);
    }
  });
  int answered = 0;
  for (int i = 0; i < 40; ++i) {
    test::TRawClient client(steady.ListeningPort());
    if (client.ReceiveAll(5000) == "steady\r\n") ++answered;
  }
  stop = true;
  churn.join();
  EXPECT_EQ(answered, 40);
}

TEST(TransportConcurrencyTest, DestroyingAServerWithBusySessionsWaitsForThem) {
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> inside{0}, done{0};
    {
      TtslSyncHTTPServer server;
      server.SetBindings("127.0.0.1");
      server.SetOnCommandGet(
          [&](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo& response) {
            ++inside;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            response.ContentText = "late";
            ++done;
          });
      server.SetActive(true);
      std::vector<test::TRawClient> clients;
      for (int i = 0; i < 4; ++i) {
        clients.emplace_back(server.ListeningPort());
        clients.back().Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
      }
      ASSERT_TRUE(test::WaitUntil([&] { return inside == 4; }));
    }
    EXPECT_EQ(done, 4);
  }
}

// The accept thread closes sessions whose header deadline has passed while
// their own threads read, and frees their places for the next clients.
TEST(TransportConcurrencyTest, DeadlinesCloseSessionsFromTheAcceptThread) {
  TtslSyncHTTPServer server;
  server.SetBindings("127.0.0.1");
  server.SetHeaderTimeout(200);
  std::atomic<int> served{0};
  server.SetOnCommandGet(
      [&](TtslTCPServerSession&, TtslHTTPRequestInfo&, TtslHTTPResponseInfo& response) {
        ++served;
        response.ContentText = "ok";
      });
  server.SetActive(true);
  std::vector<std::thread> tricklers;
  std::atomic<int> closed{0};
  for (int i = 0; i < 8; ++i) {
    tricklers.emplace_back([&] {
      test::TRawClient client(server.ListeningPort());
      // Forty bytes at one per 50 ms: far more than the header deadline allows.
      for (int n = 0; n < 40; ++n) {
        try {
          client.Send(n == 0 ? "GET / HTTP/1.1\r\nX: " : "x");
        } catch (const std::runtime_error&) {
          break;
        }
        if (client.ClosedByPeer(50)) {
          ++closed;
          return;
        }
      }
    });
  }
  test::TRawClient plain(server.ListeningPort());
  plain.Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(plain.ReceiveAll(5000).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  for (std::thread& t : tricklers) t.join();
  EXPECT_EQ(closed, 8);
  EXPECT_EQ(served, 1);
  EXPECT_TRUE(test::WaitUntil([&] { return server.SessionCount() == 0; }));
}

TEST(TransportConcurrencyTest, PoolStartedFromManyThreadsRunsEveryJobOnce) {
  TtslPollThreadPool pool;
  std::atomic<int> runs{0};
  constexpr int kStarters = 8, kJobs = 25;
  std::vector<std::thread> starters;
  for (int s = 0; s < kStarters; ++s)
    starters.emplace_back([&] {
      for (int j = 0; j < kJobs; ++j)
        pool.Start([&] {
          ++runs;
          return true;
        });
    });
  for (auto& s : starters) s.join();
  EXPECT_TRUE(test::WaitUntil([&] { return runs == kStarters * kJobs; }));
}

TEST(TransportConcurrencyTest, TransportLogSharedBySocketsOnTwoThreads) {
  auto counters = std::make_shared<TLogCounters>();
  TtslTCPListener listener;
  listener.Bind("127.0.0.1", 0);
  listener.Listen(5);
  TtslTCPSocket a, b;
  a.Connect("127.0.0.1", listener.LocalPort());
  auto peerA = listener.AcceptSocket();
  b.Connect("127.0.0.1", listener.LocalPort());
  auto peerB = listener.AcceptSocket();
  a.SetTransportLog(counters);
  b.SetTransportLog(counters);
  constexpr int kSends = 2000;
  auto send = [&](TtslTCPSocket& socket, TtslTCPSocket& peer) {
    std::thread drain([&] {
      char buffer[4096];
      int total = 0;
      while (total < kSends && peer.Readable(5000)) total += peer.Recv(buffer, sizeof buffer);
    });
    for (int i = 0; i < kSends; ++i) socket.Send("x", 1);
    drain.join();
  };
  std::thread one([&] { send(a, *peerA); });
  std::thread two([&] { send(b, *peerB); });
  one.join();
  two.join();
  EXPECT_EQ(counters->BytesSent(), 2 * kSends);
}

}  // namespace
}  // namespace kx
