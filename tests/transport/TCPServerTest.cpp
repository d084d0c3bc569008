#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "platform/KernelObjects.h"
#include "support/Wait.h"
#include "transport/Connection.h"
#include "transport/TCPServer.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

using test::TRawClient;
using test::WaitUntil;

// An echo of lines: the session answers each line with "echo:" and the line.
void EchoLines(TtslTCPServerSession& session) {
  auto& connection = *static_cast<TtslTextConnection*>(session.Connection());
  std::string line;
  while (connection.Readable(5000)) {
    (void)connection.ReadLn(line);
    if (line.empty()) return;
    connection.WriteLn("echo:" + line);
    connection.flush();
  }
}

TEST(TCPServerTest, ServesEachConnectionOnItsOwnThread) {
  TtslTCPServer server;
  server.SetBindings("127.0.0.1");
  std::mutex lock;
  std::set<std::thread::id> threads;
  server.SetOnExecute([&](TtslTCPServerSession& session) {
    {
      std::lock_guard guard(lock);
      threads.insert(std::this_thread::get_id());
    }
    EchoLines(session);
  });
  server.SetActive(true);
  ASSERT_TRUE(server.Active());
  TRawClient a(server.ListeningPort()), b(server.ListeningPort());
  a.Send("one\r\n");
  b.Send("two\r\n");
  EXPECT_EQ(a.ReceiveSome(), "echo:one\r\n");
  EXPECT_EQ(b.ReceiveSome(), "echo:two\r\n");
  EXPECT_EQ(threads.size(), 2u);
  EXPECT_NE(threads.count(std::this_thread::get_id()), 1u);
}

TEST(TCPServerTest, BindingsGiveOneListenerEachAndAFailedOneIsSkipped) {
  test::TLogCapture log;
  {
    TtslTCPServer server;
    server.SetBindings("127.0.0.1   127.0.0.2");
    server.SetActive(true);
    EXPECT_TRUE(server.Active());
    EXPECT_EQ(server.Listeners().size(), 2u);
  }
  // A port already listened on at one address fails there only.
  TtslTCPListener taken;
  taken.Bind("127.0.0.1", 0);
  taken.Listen(1);
  const int port = taken.LocalPort();
  TtslTCPServer server;
  server.SetBindings("127.0.0.1 127.0.0.2");
  server.SetDefaultPort(port);
  server.SetActive(true);
  EXPECT_TRUE(server.Active());
  ASSERT_EQ(server.Listeners().size(), 1u);
  EXPECT_EQ(server.Listeners()[0]->LocalIP(), "127.0.0.2");
  EXPECT_EQ(server.Port(), port);
  EXPECT_EQ(log->Count("bind/listen failed for \"127.0.0.1\":" + std::to_string(port) +
                       " : Socket error in bind(v4): 10048"),
            1);
  EXPECT_EQ(log->Count("server listening at 127.0.0."), 3);
}

TEST(TCPServerTest, NoBindableAddressLeavesTheServerInactiveWithoutAnError) {
  TtslTCPListener taken;
  taken.Bind("127.0.0.1", 0);
  taken.Listen(1);
  TtslTCPServer server;
  server.SetBindings("127.0.0.1");
  server.SetDefaultPort(taken.LocalPort());
  EXPECT_NO_THROW(server.SetActive(true));
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(server.Port(), 0);
}

TEST(TCPServerTest, IPv4AndIPv6BindingsOnOnePort) {
  int port;
  {
    TtslTCPListener probe;
    probe.Bind("127.0.0.1", 0);
    port = probe.LocalPort();
  }
  TtslTCPServer server;
  server.SetBindings("127.0.0.1 ::1");
  server.SetDefaultPort(port);
  server.SetOnExecute(EchoLines);
  server.SetActive(true);
  if (server.Listeners().size() < 2) GTEST_SKIP() << "no IPv6 loopback on this machine";
  EXPECT_FALSE(server.Listeners()[0]->IPv6());
  EXPECT_TRUE(server.Listeners()[1]->IPv6());
  EXPECT_EQ(server.Port(), port);
  TtslTextConnection v6;
  v6.Connect("::1", port);
  v6.WriteLn("six");
  v6.flush();
  std::string line;
  ASSERT_TRUE(v6.ReadLn(line));
  EXPECT_EQ(line, "echo:six");
}

TEST(TCPServerTest, ActivatingTwiceDoesNothingAndDeactivatingLeavesSessionsRunning) {
  TtslTCPServer server;
  server.SetBindings("127.0.0.1");
  server.SetOnExecute(EchoLines);
  server.SetActive(true);
  const int port = server.ListeningPort();
  server.SetActive(true);
  EXPECT_EQ(server.Listeners().size(), 1u);
  TRawClient client(port);
  client.Send("before\n");
  EXPECT_EQ(client.ReceiveSome(), "echo:before\r\n");
  server.SetActive(false);
  EXPECT_FALSE(server.Active());
  EXPECT_EQ(server.Port(), 0);
  // The running session goes on; new connections are refused.
  client.Send("after\n");
  EXPECT_EQ(client.ReceiveSome(), "echo:after\r\n");
  EXPECT_THROW(TRawClient{port}, std::runtime_error);
}

TEST(TCPServerTest, OnConnectRunsFirstAndItsExceptionSkipsTheSession) {
  test::TLogCapture log;
  TtslTCPServer server;
  server.SetBindings("127.0.0.1");
  std::atomic<int> executed{0};
  server.SetOnConnect([](TtslTCPServerSession&) { throw EtslException("refused by OnConnect"); });
  server.SetOnExecute([&](TtslTCPServerSession&) { ++executed; });
  server.SetActive(true);
  TRawClient client(server.ListeningPort());
  EXPECT_TRUE(client.ClosedByPeer());
  EXPECT_TRUE(WaitUntil([&] { return server.SessionCount() == 0; }));
  EXPECT_EQ(executed, 0);
  EXPECT_EQ(log->Count("duvServer: session failed with EtslException refused by OnConnect"), 1);
}

TEST(TCPServerTest, SessionErrorsAreLoggedAndTheConnectionClosed) {
  test::TLogCapture log;
  TtslTCPServer server;
  server.SetBindings("127.0.0.1");
  server.SetOnExecute([](TtslTCPServerSession& session) {
    auto& c = *static_cast<TtslTextConnection*>(session.Connection());
    std::string line;
    (void)c.ReadLn(line);
    if (line == "socket") throw EtslSocketError("sendsocket", 10054);
    throw std::runtime_error("handler broke");
  });
  server.SetActive(true);
  for (const char* kind : {"socket", "other"}) {
    TRawClient client(server.ListeningPort());
    client.Send(std::string(kind) + "\n");
    EXPECT_TRUE(client.ClosedByPeer());
  }
  EXPECT_TRUE(WaitUntil([&] { return server.SessionCount() == 0; }));
  EXPECT_EQ(
      log->Count(
          "duvServer: session socket error EtslSocketError Socket error in sendsocket: 10054"),
      1);
  EXPECT_EQ(log->Count("duvServer: session failed with runtime_error handler broke"), 1);
}

TEST(TCPServerTest, DestructorWaitsForEverySessionToEnd) {
  // The sessions use the server after they were told to stop; the server must
  // still be there for them.
  std::atomic<int> finished{0};
  std::atomic<int> started{0};
  {
    TtslTCPServer server;
    server.SetBindings("127.0.0.1");
    server.SetOnExecute([&](TtslTCPServerSession& session) {
      ++started;
      auto& c = *static_cast<TtslTextConnection*>(session.Connection());
      c.Readable(20000);  // woken by the server's shutdown
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_EQ(session.Server().SessionCount() > 0, true);
      ++finished;
    });
    server.SetActive(true);
    TRawClient a(server.ListeningPort()), b(server.ListeningPort());
    ASSERT_TRUE(WaitUntil([&] { return started == 2; }));
    // ~TtslTCPServer runs here with both sessions still at work.
  }
  EXPECT_EQ(finished, 2);
}

TEST(PollThreadPoolTest, AJobWithinTheIdleTimeReusesTheSameThread) {
  TtslPollThreadPool pool;
  std::promise<std::thread::id> first, second;
  pool.Start([&] {
    first.set_value(std::this_thread::get_id());
    return true;
  });
  const auto firstId = first.get_future().get();
  ASSERT_TRUE(WaitUntil([&] { return pool.IdleCount() == 1; }));
  pool.Start([&] {
    second.set_value(std::this_thread::get_id());
    return true;
  });
  EXPECT_EQ(second.get_future().get(), firstId);
}

TEST(PollThreadPoolTest, AJobIsCalledUntilItAnswersTrueAndExceptionsDoNotStopIt) {
  test::TLogCapture log;
  TtslPollThreadPool pool;
  std::atomic<int> calls{0};
  std::promise<void> done;
  pool.Start([&] {
    const int n = ++calls;
    if (n == 2) throw EtslException("second call fails");
    if (n < 4) return false;
    done.set_value();
    return true;
  });
  done.get_future().get();
  EXPECT_EQ(calls, 4);
  EXPECT_TRUE(WaitUntil(
      [&] { return log->Count("ClassName: EtslException, Message: second call fails") == 1; }));
}

namespace {
// Stands for a TLS library's per-thread state, freed by the thread's exit.
std::atomic<int> GPerThreadStatesFreed{0};
struct TPerThreadState {
  bool Used = false;
  ~TPerThreadState() {
    if (Used) ++GPerThreadStatesFreed;
  }
};
thread_local TPerThreadState GPerThreadState;

bool ThreadAlive(uint32_t threadId) {
  return std::filesystem::exists("/proc/self/task/" + std::to_string(threadId));
}
}  // namespace

TEST(PollThreadPoolTest, ThePoolsEndIsTheEndOfItsThreadsAndTheirThreadExitCleanUp) {
  constexpr int Threads = 4;
  GPerThreadStatesFreed = 0;
  // Held by the jobs too: a job may outlive this scope if the pool lets it.
  struct TJobState {
    std::mutex Lock;
    std::vector<uint32_t> ThreadIds;
    std::atomic<bool> Release{false};
  };
  auto state = std::make_shared<TJobState>();
  std::vector<uint32_t> threadIds;
  {
    TtslPollThreadPool pool;
    for (int i = 0; i < Threads; ++i)
      pool.Start([state] {
        GPerThreadState.Used = true;
        {
          std::lock_guard guard(state->Lock);
          state->ThreadIds.push_back(GetCurrentThreadId());
        }
        while (!state->Release) std::this_thread::yield();
        return true;
      });
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard guard(state->Lock);
      return state->ThreadIds.size() == Threads;
    }));
    threadIds = state->ThreadIds;
    state->Release = true;
    // The jobs may still be running as the pool ends: it waits for them and
    // for their threads to finish.
  }
  // Checked at once: a pool that merely lets its threads run out would leave
  // them (and their clean-up) still going here.
  for (uint32_t id : threadIds) EXPECT_FALSE(ThreadAlive(id)) << id;
  EXPECT_EQ(GPerThreadStatesFreed, Threads);
}

TEST(ServerListTest, SessionCountStopsAtTheLimitAndComesBack) {
  TtslServerList list;
  for (int i = 0; i < TtslServerList::MaxSessions; ++i) ASSERT_TRUE(list.AcquireSession());
  EXPECT_FALSE(list.AcquireSession());
  EXPECT_EQ(list.SessionCount(), TtslServerList::MaxSessions + 1);
  list.ReleaseSession();  // the refused one
  list.ReleaseSession();  // one that ended
  EXPECT_TRUE(list.AcquireSession());
}

TEST(TCPServerTest, ManyListenersAreAllWatched) {
  // More listeners than one select() set could watch.
  constexpr int kServers = 20, kBindings = 4;
  std::vector<std::unique_ptr<TtslTCPServer>> servers;
  for (int s = 0; s < kServers; ++s) {
    auto server = std::make_unique<TtslTCPServer>();
    server->SetBindings("127.0.0.1 127.0.0.1 127.0.0.1 127.0.0.1");
    server->SetOnExecute(EchoLines);
    server->SetActive(true);
    ASSERT_EQ(server->Listeners().size(), static_cast<size_t>(kBindings));
    servers.push_back(std::move(server));
  }
  // The listeners registered last are those a limited set would miss.
  for (int s = kServers - 3; s < kServers; ++s)
    for (const auto& listener : servers[s]->Listeners()) {
      TRawClient client(listener->LocalPort());
      client.Send("hi\n");
      EXPECT_EQ(client.ReceiveSome(3000), "echo:hi\r\n") << "server " << s;
    }
}

}  // namespace
}  // namespace kx
