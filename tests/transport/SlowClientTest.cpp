// Slow and idle clients cannot hold the HTTP server: deadlines for the whole
// header block and the whole body, a limit of connections per address, prompt
// accepts, and idle sessions closed first when the sessions run short.
#include <fcntl.h>
#include <poll.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "support/Wait.h"
#include "transport/HTTPServer.h"

namespace kx {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::TRawClient;

// The kernel's count of connection attempts dropped because a listen backlog
// was full (TcpExt ListenOverflows of this network namespace).
long long ListenOverflows() {
  std::ifstream netstat("/proc/net/netstat");
  std::string names, values;
  while (std::getline(netstat, names) && std::getline(netstat, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream nameWords(names), valueWords(values);
    std::string name, value;
    while (nameWords >> name && valueWords >> value)
      if (name == "ListenOverflows") return std::stoll(value);
  }
  return -1;
}

class SlowClientTest : public ::testing::Test {
 protected:
  void Start() {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnCommandGet([this](TtslTCPServerSession&, TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response) {
      ++FServed;
      response.ContentText = "served " + request.Document;
    });
    FServer.SetActive(true);
    ASSERT_TRUE(FServer.Active());
  }
  int Port() const { return FServer.ListeningPort(); }
  // A plain GET on a new connection: whether it is answered 200 within the time.
  bool Answered(int milliseconds, const char* from = nullptr) {
    TRawClient client;
    client.Connect(Port(), 0, from);
    client.Send("GET /probe HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    return client.ReceiveAll(milliseconds).rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
  }

  test::TLogCapture FLog;
  TidHTTPServer FServer;
  std::atomic<int> FServed{0};
};

// Sends the text one byte every 100 ms; how long the server let it go on
// before it closed the connection (or the time it took to send it all).
milliseconds TrickleUntilClosed(int port, const std::string& text) {
  TRawClient client(port);
  const auto start = steady_clock::now();
  for (const char c : text) {
    try {
      client.Send(std::string(1, c));
    } catch (const std::runtime_error&) {
      break;
    }
    if (client.ClosedByPeer(100)) break;
  }
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
}

TEST_F(SlowClientTest, HeaderBlockAndBodyEachHaveADeadlineForTheWhole) {
  FServer.SetHeaderTimeout(500);
  FServer.SetBodyTimeout(500);
  Start();
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const std::string slowHeader = "GET / HTTP/1.1\r\nX-Slow: " + std::string(40, 's');
  const std::string slowBody =
      "POST /b HTTP/1.1\r\nHost: t\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'b');
  std::string slowChunks = "POST /c HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 20; ++i) slowChunks += "1\r\nx\r\n";
  slowChunks += "0\r\n\r\n";
  const TCase cases[] = {
      {"header trickling one byte at a time", slowHeader},
      {"declared body trickling", slowBody},
      {"chunked body trickling", slowChunks},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each byte comes well within the read time-out of 60 seconds.
    const milliseconds took = TrickleUntilClosed(Port(), c.Text);
    EXPECT_LT(took, milliseconds(2500));
  }
  EXPECT_EQ(FServed, 0);
  EXPECT_GE(FLog->Count("duvServer: a session passed its deadline and is closed."), 3);
  // The server still serves a client that sends its request at once.
  EXPECT_TRUE(Answered(5000));
}

// Resident memory of this process in bytes.
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// A declared length alone costs no memory: the body buffer grows with what arrives.
TEST_F(SlowClientTest, BodyBufferGrowsWithTheBytesThatArrive) {
  Start();
  constexpr int kClients = 8;
  const int64_t before = ResidentBytes();
  std::vector<TRawClient> clients(kClients);
  for (TRawClient& client : clients) {
    client.Connect(Port());
    client.Send("POST /big HTTP/1.1\r\nHost: t\r\nContent-Length: " +
                std::to_string(TtslBaseHTTPServer::MaxContentLength) + "\r\n\r\nb");
  }
  // Every session has its headers and waits for the body.
  ASSERT_TRUE(test::WaitUntil(
      [&] { return FServer.SessionCount() == kClients && FServer.IdleSessionCount() == 0; }));
  // Allocated at the declared size, the bodies would take 512 MiB: the
  // memory would show within the time (zero-filling is slow under the sanitizers).
  int64_t grown = 0;
  EXPECT_FALSE(test::WaitUntil(
      [&] {
        grown = std::max(grown, ResidentBytes() - before);
        return grown > (128 << 20);
      },
      3000))
      << grown;
  EXPECT_EQ(FServed, 0);
}

TEST_F(SlowClientTest, ConnectionsPerAddressAreLimited) {
  FServer.SetMaxConnectionsPerAddress(2);
  Start();
  std::vector<TRawClient> held;
  for (int i = 0; i < 2; ++i) {
    held.emplace_back();
    held.back().Connect(Port(), 0, "127.0.0.2");
    held.back().Send("GET /held HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_EQ(held.back().ReceiveSome(5000).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  }
  TRawClient third;
  third.Connect(Port(), 0, "127.0.0.2");
  EXPECT_TRUE(third.ClosedByPeer(5000));
  EXPECT_EQ(FLog->Count("duvServer: connection limit per address reached for 127.0.0.2."), 1);
  // Other addresses are not affected, and a place that frees up is taken again.
  EXPECT_TRUE(Answered(5000, "127.0.0.1"));
  held.front().Close();
  EXPECT_TRUE(test::WaitUntil([&] { return FServer.SessionCount() == 1; }));
  EXPECT_TRUE(Answered(5000, "127.0.0.2"));
}

TEST_F(SlowClientTest, ConnectionsAreAcceptedWithoutMakingClientsRetry) {
  test::RaiseOpenFileLimit();
  FServer.SetMaxConnectionsPerAddress(0);
  Start();
  // A full backlog makes the system drop a connection attempt, and the
  // client tries again only after a second.
  constexpr int kConnections = 600;
  std::vector<TRawClient> clients(kConnections);
  const long long overflowsBefore = ListenOverflows();
  milliseconds slowest{0};
  for (TRawClient& client : clients) {
    const auto start = steady_clock::now();
    client.Connect(Port());
    slowest =
        std::max(slowest, std::chrono::duration_cast<milliseconds>(steady_clock::now() - start));
  }
  // A connect as slow as a retry is a fault only when an attempt was really
  // dropped: on a starved processor a connect can be slow without any drop.
  if (slowest >= milliseconds(900)) {
    EXPECT_EQ(ListenOverflows(), overflowsBefore)
        << "a connection attempt was dropped; the slowest connect took " << slowest.count()
        << " ms";
  }
  EXPECT_TRUE(test::WaitUntil([&] { return FServer.SessionCount() == kConnections; }, 20000));
}

// Non-blocking clients that each send one byte a second and connect again
// whenever the server closes them.
class TTricklers {
 public:
  TTricklers(int port, int count, int addresses) : FPort(port), FFds(count, -1) {
    for (int i = 0; i < count; ++i) FFrom.push_back("127.0.0." + std::to_string(2 + i % addresses));
  }
  TTricklers(const TTricklers&) = delete;
  TTricklers& operator=(const TTricklers&) = delete;
  ~TTricklers() {
    for (int fd : FFds)
      if (fd >= 0) ::close(fd);
  }
  // Opens every connection that is not open.
  void Open() {
    for (size_t i = 0; i < FFds.size(); ++i) {
      if (FFds[i] >= 0) continue;
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      TRawClient::BindTo(fd, FFrom[i].c_str());
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(FPort));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
          errno != EINPROGRESS) {
        ::close(fd);
        continue;
      }
      FFds[i] = fd;
      ++FConnects;
    }
  }
  // One more byte of a request that never ends on every open connection.
  void SendOneByteEach() {
    static const std::string kRequest = "GET /slow HTTP/1.1\r\nX-Slow: ";
    const char byte = FSent < kRequest.size() ? kRequest[FSent] : 's';
    ++FSent;
    for (int& fd : FFds)
      if (fd >= 0 && ::send(fd, &byte, 1, MSG_NOSIGNAL) != 1 && errno != EAGAIN) Drop(fd);
  }
  // Notes the connections the server has closed, for up to the time.
  void WatchFor(milliseconds time) {
    std::vector<pollfd> entries;
    for (int fd : FFds)
      if (fd >= 0) entries.push_back({fd, POLLIN, 0});
    if (::poll(entries.data(), entries.size(), static_cast<int>(time.count())) <= 0) return;
    for (const pollfd& entry : entries) {
      if (!(entry.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char sink[256];
      const ssize_t n = ::recv(entry.fd, sink, sizeof sink, 0);
      if (n > 0 || (n < 0 && errno == EAGAIN)) continue;
      for (int& fd : FFds)
        if (fd == entry.fd) Drop(fd);
    }
  }
  int Connects() const { return FConnects; }

 private:
  static void Drop(int& fd) {
    ::close(fd);
    fd = -1;
  }
  int FPort;
  std::vector<int> FFds;
  std::vector<std::string> FFrom;
  size_t FSent = 0;
  int FConnects = 0;
};

// 1,100 connections trickle one byte a second for 30 seconds: more than the
// sessions the process runs at once. The limit per address stays on (64)
// while the tricklers come from 22 addresses, 50 from each, so that the
// limit does not decide the outcome: the idle tricklers are closed first
// when sessions run short, and a plain GET from 127.0.0.1 is answered within
// 2 seconds all the time.
TEST_F(SlowClientTest, APlainRequestIsServedWhileManyClientsTrickle) {
  test::RaiseOpenFileLimit();
  FServer.SetMaxConnectionsPerAddress(64);
  Start();
  TTricklers tricklers(Port(), 1100, 22);
  tricklers.Open();
  // The server is full before the probing begins.
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        return ServerList()->SessionCount() >=
               TtslServerList::MaxSessions - TtslServerList::EvictionHeadroom;
      },
      30000))
      << ServerList()->SessionCount();

  std::atomic<bool> done{false};
  std::atomic<int> probes{0};
  std::atomic<int> failures{0};
  std::atomic<int64_t> slowest{0};
  std::thread prober([&] {
    while (!done) {
      const auto start = steady_clock::now();
      bool ok = false;
      try {
        ok = Answered(2000);
      } catch (const std::runtime_error&) {
      }
      const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
      slowest = std::max<int64_t>(slowest, took.count());
      ++probes;
      if (!ok || took > milliseconds(2000)) ++failures;
      std::this_thread::sleep_until(start + milliseconds(500));
    }
  });
  int fullest = 0;
  const auto end = steady_clock::now() + std::chrono::seconds(30);
  while (steady_clock::now() < end) {
    const auto tick = steady_clock::now();
    tricklers.SendOneByteEach();
    while (steady_clock::now() < tick + milliseconds(1000)) tricklers.WatchFor(milliseconds(100));
    fullest = std::max(fullest, ServerList()->SessionCount());
    tricklers.Open();
  }
  done = true;
  prober.join();
  EXPECT_EQ(failures, 0) << "slowest answer " << slowest << " ms of " << probes;
  EXPECT_GE(probes, 50);
  EXPECT_GE(fullest, TtslServerList::MaxSessions - 2 * TtslServerList::EvictionHeadroom);
  // The server made room by closing tricklers, who came again. Closed
  // sessions end on their own threads: on a starved processor a few new
  // connections can still arrive before the room is free and are refused,
  // but room is made by closing the idle, not by refusing the new.
  EXPECT_GT(tricklers.Connects(), 1100);
  EXPECT_LT(FLog->Count("duvServer: session limit exceeded.") * 20, tricklers.Connects());
}

}  // namespace
}  // namespace kx
