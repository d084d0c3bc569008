#include <netinet/tcp.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "support/Exceptions.h"
#include "transport/HTTPServer.h"
#include "transport/SocketErrors.h"
#include "transport/Transport.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

// A connected pair of real sockets on 127.0.0.1: the client made by Connect,
// the server side taken from a listener.
struct TSocketPair {
  TtslTCPListener Listener;
  TtslTCPSocket Client;
  std::unique_ptr<TtslTCPSocket> Server;

  TSocketPair() {
    Listener.Bind("127.0.0.1", 0);
    Listener.Listen(5);
    Client.Connect("127.0.0.1", Listener.LocalPort());
    Server = Listener.AcceptSocket();
  }
};

int SocketOption(int handle, int level, int option) {
  int value = -1;
  socklen_t size = sizeof value;
  ::getsockopt(handle, level, option, &value, &size);
  return value;
}

TEST(SocketTest, BindToPortZeroGivesTheChosenPortAndBothEndsKnowEachOther) {
  TSocketPair pair;
  EXPECT_GT(pair.Listener.LocalPort(), 0);
  EXPECT_EQ(pair.Client.PeerPort(), pair.Listener.LocalPort());
  EXPECT_EQ(pair.Server->PeerPort(), pair.Client.LocalPort());
  EXPECT_EQ(pair.Server->PeerIP(), "127.0.0.1");
  EXPECT_TRUE(pair.Client.Connected());
  EXPECT_TRUE(pair.Server->Connected());
  EXPECT_FALSE(pair.Listener.IPv6());
}

TEST(SocketTest, BytesTravelBothWaysAndAreCountedByTheTransportLog) {
  TSocketPair pair;
  auto log = std::make_shared<TLogCounters>();
  pair.Client.SetTransportLog(log);
  ASSERT_EQ(pair.Client.Send("hello", 5), 5);
  char buffer[16] = {};
  ASSERT_TRUE(pair.Server->Readable(2000));
  ASSERT_EQ(pair.Server->Peek(buffer, 5), 5);
  ASSERT_EQ(pair.Server->Recv(buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  pair.Server->Send("abc", 3);
  ASSERT_EQ(pair.Client.Recv(buffer, sizeof buffer), 3);
  EXPECT_EQ(log->BytesSent(), 5);
  EXPECT_EQ(log->BytesReceived(), 3);
}

TEST(SocketTest, PeerCloseGivesZeroThenTheClosedHandleRaises) {
  TSocketPair pair;
  pair.Server->Close();
  char buffer[8];
  EXPECT_EQ(pair.Client.Recv(buffer, sizeof buffer), 0);
  EXPECT_FALSE(pair.Client.Connected());
  EXPECT_EQ(pair.Client.GetHandle(), -1);
  try {
    pair.Client.Recv(buffer, sizeof buffer);
    FAIL() << "a read on the closed handle must raise";
  } catch (const EtslSocketError& e) {
    EXPECT_EQ(e.ErrorCode(), WSAEBADF);
    EXPECT_EQ(e.Message().rfind("Socket error in recvsocket 127.0.0.1:", 0), 0u) << e.Message();
  }
}

TEST(SocketTest, CloseTwiceAndDisconnectWithoutConnectionAreHarmless) {
  TSocketPair pair;
  pair.Client.Close();
  EXPECT_NO_THROW(pair.Client.Close());
  TtslTCPSocket unconnected;
  unconnected.Bind("127.0.0.1", 0);
  ASSERT_NE(unconnected.GetHandle(), -1);
  unconnected.Disconnect();
  EXPECT_EQ(unconnected.GetHandle(), -1);
}

TEST(SocketTest, DisconnectResetsThePeerWithoutTheOrderlyClose) {
  TSocketPair pair;
  pair.Client.Disconnect();
  EXPECT_FALSE(pair.Client.Connected());
  char buffer[8];
  ASSERT_TRUE(pair.Server->Readable(2000));
  // The peer sees the orderly end (shutdown) or the reset; either way it is
  // not connected afterwards.
  try {
    EXPECT_EQ(pair.Server->Recv(buffer, sizeof buffer), 0);
  } catch (const EtslSocketError& e) {
    EXPECT_EQ(e.ErrorCode(), WSAECONNRESET);
  }
  EXPECT_FALSE(pair.Server->Connected());
}

TEST(SocketTest, ReadTimeoutOfABlockingSocketRaisesTimedOut) {
  TSocketPair pair;
  pair.Client.SetReadTimeout(100);
  char buffer[8];
  const auto start = std::chrono::steady_clock::now();
  try {
    pair.Client.Recv(buffer, sizeof buffer);
    FAIL() << "no data, the read must time out";
  } catch (const EtslSocketError& e) {
    EXPECT_EQ(e.ErrorCode(), WSAETIMEDOUT);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(SocketTest, NonBlockingSocketWithNothingToReadAnswersMinusOne) {
  TSocketPair pair;
  pair.Client.SetNonBlocking(true);
  char buffer[8];
  EXPECT_EQ(pair.Client.Recv(buffer, sizeof buffer), -1);
  EXPECT_TRUE(pair.Client.Connected());
}

TEST(SocketTest, RefusedConnectRaisesWithTheRefusedCodeInBothConnectModes) {
  int port;
  {
    TtslTCPListener probe;
    probe.Bind("127.0.0.1", 0);
    port = probe.LocalPort();
  }
  for (const int timeout : {0, 2000}) {
    TtslTCPSocket socket;
    socket.SetConnectTimeout(timeout);
    try {
      socket.Connect("127.0.0.1", port);
      FAIL() << "nothing listens there";
    } catch (const EtslSocketError& e) {
      EXPECT_EQ(e.ErrorCode(), WSAECONNREFUSED) << timeout;
      EXPECT_EQ(e.Message(), "Socket error in Connect (127.0.0.1," + std::to_string(port) +
                                 "): " + std::to_string(WSAECONNREFUSED));
    }
    EXPECT_FALSE(socket.Connected());
    EXPECT_FALSE(socket.NonBlocking());
  }
}

TEST(SocketTest, ConnectToAPeerThatDoesNotAnswerTimesOutAndRestoresBlockingMode) {
  // A listener whose accept queue is full drops new connection requests, so
  // a connect to it waits for an answer that never comes.
  TtslTCPListener listener;
  listener.Bind("127.0.0.1", 0);
  listener.Listen(0);
  std::vector<std::unique_ptr<TtslTCPSocket>> fillers;
  bool full = false;
  for (int i = 0; i < 16 && !full; ++i) {
    auto filler = std::make_unique<TtslTCPSocket>();
    filler->SetConnectTimeout(200);
    try {
      filler->Connect("127.0.0.1", listener.LocalPort());
      fillers.push_back(std::move(filler));
    } catch (const EtslSocketError& e) {
      ASSERT_EQ(e.ErrorCode(), WSAETIMEDOUT);
      full = true;
    }
  }
  ASSERT_TRUE(full) << "the accept queue never filled";
  TtslTCPSocket socket;
  socket.SetConnectTimeout(300);
  const auto start = std::chrono::steady_clock::now();
  try {
    socket.Connect("127.0.0.1", listener.LocalPort());
    FAIL() << "the connect must time out";
  } catch (const EtslSocketError& e) {
    EXPECT_EQ(e.ErrorCode(), WSAETIMEDOUT);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_FALSE(socket.NonBlocking());
}

TEST(SocketTest, IPv6LoopbackWorksForBindAndConnect) {
  TtslTCPListener listener;
  try {
    listener.Bind("::1", 0);
  } catch (const EtslSocketError&) {
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  listener.Listen(5);
  EXPECT_TRUE(listener.IPv6());
  TtslTCPSocket client;
  client.Connect("::1", listener.LocalPort());
  auto server = listener.AcceptSocket();
  EXPECT_TRUE(client.IPv6());
  EXPECT_TRUE(server->IPv6());
  EXPECT_EQ(server->PeerIP(), "::1");
  EXPECT_EQ(client.PeerIP(), "::1");
}

TEST(SocketTest, KeepAliveSwitchesOnWithItsTimeAndOff) {
  TSocketPair pair;
  pair.Client.SetKeepAlive(60);
  EXPECT_EQ(SocketOption(pair.Client.GetHandle(), SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(SocketOption(pair.Client.GetHandle(), IPPROTO_TCP, TCP_KEEPIDLE), 60);
  EXPECT_EQ(SocketOption(pair.Client.GetHandle(), IPPROTO_TCP, TCP_KEEPINTVL), 1);
  pair.Client.SetKeepAlive(0);
  EXPECT_EQ(SocketOption(pair.Client.GetHandle(), SOL_SOCKET, SO_KEEPALIVE), 0);
  EXPECT_EQ(pair.Client.KeepAlive(), 0);
}

TEST(SocketTest, SetIPv6AfterTheSocketExistsRaises) {
  TtslTCPSocket socket;
  socket.Bind("127.0.0.1", 0);
  ASSERT_EQ(test::MessageOf<EtslSocketError>([&] { socket.SetIPv6(true); }),
            "Socket error in Socket handle already exists: 0");
}

TEST(SocketTest, UnknownHostRaisesTheNameLookUpError) {
  TtslTCPSocket socket;
  try {
    socket.Connect("no-such-host.invalid", 80);
    FAIL();
  } catch (const EtslSocketError& e) {
    EXPECT_EQ(e.Message().rfind("Socket error in HostNameToAddr (no-such-host.invalid): ", 0), 0u)
        << e.Message();
  }
}

TEST(VirtualTransportTest, WithoutAnInnerTransportAnswersDefaultsAndRaisesForIO) {
  TtslVirtualTransport transport;
  EXPECT_FALSE(transport.Connected());
  EXPECT_EQ(transport.GetHandle(), -1);
  EXPECT_EQ(transport.GetTransportLog(), nullptr);
  EXPECT_NO_THROW(transport.Close());
  char buffer[4];
  ASSERT_EQ(test::MessageOf<EtslException>([&] { transport.Recv(buffer, 4); }),
            "TtslVirtualTransport.Transport is unassigned - not connected");
  EXPECT_THROW(transport.Send(buffer, 4), EtslException);
}

TEST(VirtualTransportTest, AcceptTakesTheConnectionAndOwnsIt) {
  TtslTCPListener listener;
  listener.Bind("127.0.0.1", 0);
  listener.Listen(5);
  TtslTCPSocket client;
  client.Connect("127.0.0.1", listener.LocalPort());
  TtslVirtualTransport transport;
  ASSERT_TRUE(transport.Accept(listener));
  EXPECT_TRUE(transport.OwnsTransport());
  EXPECT_TRUE(transport.Connected());
  EXPECT_EQ(transport.PeerPort(), client.LocalPort());
  client.Send("x", 1);
  char c = 0;
  ASSERT_EQ(transport.Recv(&c, 1), 1);
  EXPECT_EQ(c, 'x');
}

TEST(SocketErrorsTest, ErrnoValuesMapToTheWindowsSocketCodes) {
  const std::pair<int, int> table[] = {
      {EAGAIN, WSAEWOULDBLOCK}, {ECONNRESET, WSAECONNRESET}, {EPIPE, WSAECONNRESET},
      {ENOTCONN, WSAENOTCONN},  {ETIMEDOUT, WSAETIMEDOUT},   {ECONNREFUSED, WSAECONNREFUSED},
      {EBADF, WSAEBADF},        {EADDRINUSE, WSAEADDRINUSE}, {EINPROGRESS, WSAEINPROGRESS},
  };
  for (const auto& [errnoValue, code] : table) EXPECT_EQ(SocketErrorFromErrno(errnoValue), code);
  EXPECT_EQ(SocketErrorName(WSAECONNRESET), "WSAECONNRESET");
}

TEST(AddressRoutinesTest, TextChecksAndIPv6Classes) {
  EXPECT_TRUE(IsIPv4Text("10.1.2.3"));
  EXPECT_FALSE(IsIPv4Text(""));
  EXPECT_FALSE(IsIPv4Text("host.example"));
  EXPECT_TRUE(IsIPv6Text("fe80::1"));
  EXPECT_TRUE(IsIPv6Text("::1"));
  EXPECT_FALSE(IsIPv6Text("::ffff:1.2.3.4"));
  EXPECT_TRUE(IsIPv6Loopback(str_ip6("::1")));
  EXPECT_FALSE(IsIPv6Loopback(str_ip6("::2")));
  in_addr v4{};
  ASSERT_TRUE(IPv4FromMappedIPv6(str_ip6("::ffff:10.1.2.3"), v4));
  EXPECT_EQ(ntohl(v4.s_addr), 0x0A010203u);
  EXPECT_FALSE(IPv4FromMappedIPv6(str_ip6("2001:db8::1"), v4));
  EXPECT_TRUE(IsIPv6LinkLocal(str_ip6("fe80::1")));
  EXPECT_TRUE(IsIPv6LinkLocal(str_ip6("febf::1")));
  EXPECT_FALSE(IsIPv6LinkLocal(str_ip6("fec0::1")));
  EXPECT_EQ(ip_str6(str_ip6("2001:DB8:0:0::1")), "2001:db8::1");
  EXPECT_THROW(str_ip6("not-an-address"), EtslException);
  EXPECT_EQ(ResolveIPv4Text("localhost"), "127.0.0.1");
}

TEST(AddressRoutinesTest, RFC822NowUTCHasTheFixedLayout) {
  const std::string text = RFC822NowUTC();
  ASSERT_EQ(text.size(), 31u) << text;
  EXPECT_EQ(text.substr(3, 2), ", ");
  EXPECT_EQ(text.substr(25), " -0000");
}

TEST(TransportLogTest, SharedCountersLoseNoUpdateUnderConcurrentUse) {
  TLogCounters counters;
  std::vector<std::thread> threads;
  constexpr int kThreads = 8, kAdds = 20000;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kAdds; ++i) {
        counters.AddSent(3);
        counters.AddReceived(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counters.BytesSent(), int64_t{3} * kThreads * kAdds);
  EXPECT_EQ(counters.BytesReceived(), int64_t{1} * kThreads * kAdds);
}

}  // namespace
}  // namespace kx
