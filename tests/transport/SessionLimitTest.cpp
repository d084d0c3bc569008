#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "support/Files.h"
#include "support/Wait.h"
#include "transport/Connection.h"
#include "transport/TCPServer.h"

namespace kx {
namespace {

using test::TRawClient;
using test::WaitUntil;

// Opens a connection and waits for its session's greeting, so that every
// session counted here is running.
TRawClient OpenRunningSession(int port) {
  TRawClient client(port);
  const std::string greeting = client.ReceiveSome(10000);
  if (greeting != "+") throw std::runtime_error("no greeting: '" + greeting + "'");
  return client;
}

TEST(SessionLimitTest, ServesTheMaximumRefusesOneMoreAndLeavesNothingBehind) {
  test::RaiseOpenFileLimit();
  test::TLogCapture log;
  ASSERT_EQ(ServerList()->SessionCount(), 0);
  const int descriptorsBefore = test::OpenDescriptorCount();
  std::atomic<int> sessionsEnded{0};
  {
    TtslTCPServer server;
    server.SetBindings("127.0.0.1");
    server.SetOnExecute([&](TtslTCPServerSession& session) {
      auto& c = *static_cast<TtslTextConnection*>(session.Connection());
      c.WriteText("+");
      c.flush();
      // Runs until the client closes.
      std::string line;
      while (c.Readable(60000) && c.ReadLn(line) && c.Connected()) {
      }
      ++sessionsEnded;
    });
    server.SetActive(true);
    const int port = server.ListeningPort();

    std::vector<TRawClient> clients;
    clients.reserve(TtslServerList::MaxSessions);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < TtslServerList::MaxSessions; ++i) {
      ASSERT_NO_THROW(clients.push_back(OpenRunningSession(port))) << "session " << i + 1;
      ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
    }
    EXPECT_EQ(server.SessionCount(), TtslServerList::MaxSessions);

    TRawClient refused(port);
    EXPECT_TRUE(refused.ClosedByPeer(10000));
    EXPECT_TRUE(WaitUntil([&] { return log->Count("duvServer: session limit exceeded.") == 1; }));
    EXPECT_EQ(server.SessionCount(), TtslServerList::MaxSessions);

    // After one session ends, a new one is served again.
    clients.front().Close();
    ASSERT_TRUE(
        WaitUntil([&] { return ServerList()->SessionCount() < TtslServerList::MaxSessions; }));
    EXPECT_NO_THROW(clients.front() = OpenRunningSession(port));

    for (auto& client : clients) client.Close();
    ASSERT_TRUE(WaitUntil([&] { return server.SessionCount() == 0; }, 60000));
  }
  EXPECT_EQ(sessionsEnded, TtslServerList::MaxSessions + 1);
  EXPECT_EQ(ServerList()->SessionCount(), 0);
  EXPECT_EQ(test::OpenDescriptorCount(), descriptorsBefore);
}

}  // namespace
}  // namespace kx
