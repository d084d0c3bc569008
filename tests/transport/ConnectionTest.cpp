#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "platform/KernelObjects.h"
#include "platform/Streams.h"
#include "support/Wait.h"
#include "transport/Connection.h"
#include "transport/TCPServer.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

using test::TRawClient;

// A text connection on the accepting side of a real loopback connection and
// a plain client as its peer.
struct TTextPair {
  TtslTCPListener Listener;
  TRawClient Peer;
  TtslTextConnection Connection;

  TTextPair() {
    Listener.Bind("127.0.0.1", 0);
    Listener.Listen(5);
    Peer.Connect(Listener.LocalPort());
    EXPECT_TRUE(Connection.Accept(Listener));
  }
};

TEST(TextConnectionTest, ReadLnSplitsAtLineFeedsAndDropsCarriageReturns) {
  TTextPair pair;
  pair.Peer.Send("AB\r\nCD\nEF");
  pair.Peer.Close();
  std::string line;
  EXPECT_TRUE(pair.Connection.ReadLn(line));
  EXPECT_EQ(line, "AB");
  EXPECT_TRUE(pair.Connection.ReadLn(line));
  EXPECT_EQ(line, "CD");
  EXPECT_TRUE(pair.Connection.ReadLn(line));
  EXPECT_EQ(line, "EF");
  EXPECT_TRUE(pair.Connection.ReadLn(line));
  EXPECT_EQ(line, "");
}

TEST(TextConnectionTest, ReadLnCutsAtMaxLengthAndGoesOnAfterThatLine) {
  TTextPair pair;
  pair.Peer.Send("0123456789\nnext\n");
  std::string line;
  EXPECT_FALSE(pair.Connection.ReadLn(line, 4));
  EXPECT_EQ(line, "0123");
  EXPECT_TRUE(pair.Connection.ReadLn(line, 4));
  EXPECT_EQ(line, "next");
}

TEST(TextConnectionTest, LinesSplitAcrossManyReadsAreReassembledExactly) {
  TTextPair pair;
  std::vector<std::string> sent;
  std::string wire;
  for (int i = 0; i < 40; ++i) {
    sent.push_back("MSH|^~\\&|LINE" + std::to_string(i) + "|" + std::string(i * 7, 'x'));
    wire += sent.back() + "\r\n";
  }
  std::thread writer([&] {
    // Small pieces with pauses, so that the reader meets them in many reads.
    for (size_t at = 0; at < wire.size(); at += 5) {
      pair.Peer.Send(wire.substr(at, 5));
      if (at % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::string line;
  for (const std::string& expected : sent) {
    ASSERT_TRUE(pair.Connection.ReadLn(line));
    EXPECT_EQ(line, expected);
  }
  writer.join();
}

TEST(TextConnectionTest, SeveralLinesInOneReadAreEachHandedOutWhole) {
  TTextPair pair;
  pair.Peer.Send("one\r\ntwo\r\nthree\r\n");
  ASSERT_TRUE(pair.Connection.Readable(2000));
  std::string line;
  ASSERT_TRUE(pair.Connection.ReadLn(line));
  EXPECT_EQ(line, "one");
  // The rest waits in the read buffer: the connection says so at once.
  EXPECT_GT(pair.Connection.Buffered(), 0);
  EXPECT_TRUE(pair.Connection.Readable(0));
  ASSERT_TRUE(pair.Connection.ReadLn(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(pair.Connection.ReadLn(line));
  EXPECT_EQ(line, "three");
}

// ReadLine stops at the limit without reading on, keeps a bare CR, and tells
// the end of the data from an empty line.
TEST(TextConnectionTest, ReadLineStopsAtTheLimit) {
  TTextPair pair;
  TtslTextConnection& connection = pair.Connection;
  pair.Peer.Send("abcd\r\nabcde\r\nab\rc\n\nabcdefgh\nrest\r\ntail");
  pair.Peer.ShutdownWrite();
  using R = TtslTextConnection::TLineRead;
  // What a line too long holds is of no use: only what is read after it counts.
  struct TStep {
    R Result;
    const char* Line;
  };
  const TStep steps[] = {{R::Line, "abcd"},  {R::TooLong, nullptr}, {R::Line, ""},
                         {R::Line, "ab\rc"}, {R::Line, ""},         {R::TooLong, nullptr},
                         {R::Line, "gh"},    {R::Line, "rest"},     {R::End, "tail"},
                         {R::End, ""}};
  std::string line;
  for (const TStep& step : steps) {
    EXPECT_EQ(connection.ReadLine(line, 4), step.Result) << line;
    if (step.Line) {
      EXPECT_EQ(line, step.Line);
    }
  }
}

TEST(TextConnectionTest, WriteFoldedCutsBeforeABlankAndContinuesWithIt) {
  TTextPair pair;
  std::string header = "X-Long:";
  while (header.size() < 1200) header += " word" + std::to_string(header.size());
  pair.Connection.WriteFolded(header, true, 998);
  pair.Connection.flush();
  pair.Connection.Close();
  const std::string wire = pair.Peer.ReceiveAll();
  const size_t first = wire.find("\r\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LE(first, 998u);
  EXPECT_NE(wire[first - 1], ' ');
  EXPECT_EQ(wire[first + 2], ' ');
  // Unfolding gives back the header.
  std::string unfolded = wire;
  for (size_t at; (at = unfolded.find("\r\n")) != std::string::npos;) unfolded.erase(at, 2);
  EXPECT_EQ(unfolded, header);
}

TEST(TextConnectionTest, WriteFoldedWithoutBlankCutsAtTheWidth) {
  TTextPair pair;
  pair.Connection.WriteFolded(std::string(25, 'a'), false, 10);
  pair.Connection.flush();
  pair.Connection.Close();
  EXPECT_EQ(pair.Peer.ReceiveAll(), std::string(10, 'a') + "\r\n" + std::string(10, 'a') + "\r\n" +
                                        std::string(5, 'a') + "\r\n");
}

TEST(TextConnectionTest, StreamsWithASizePrefixRoundTrip) {
  TTextPair pair;
  const std::string payload = std::string(40000, 'z') + "end";
  TStringStream source(payload);
  source.SetPosition(7);
  pair.Connection.WriteStream(source, true, 0, true);
  pair.Connection.flush();
  const std::string wire = pair.Peer.ReceiveAll(1000);
  ASSERT_EQ(wire.size(), payload.size() + 4);
  EXPECT_EQ(static_cast<uint8_t>(wire[2]), (payload.size() >> 8) & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(wire[3]), payload.size() & 0xFF);
  EXPECT_EQ(wire.substr(4), payload);

  pair.Peer.Send(wire);
  TMemoryStream target;
  target.WriteBuffer("keep", 4);
  pair.Connection.ReadStream(target, -1, false);
  EXPECT_EQ(target.DataString(), "keep" + payload);
}

TEST(TextConnectionTest, ShortStreamReadRaisesTheTextEOF) {
  TTextPair pair;
  pair.Peer.Send("abc");
  pair.Peer.Close();
  TMemoryStream target;
  EXPECT_THROW(pair.Connection.ReadStreamData(target, 10), EtslTextSocketEOF);
}

TEST(TextConnectionTest, LargeWriteOnANonBlockingSocketIsSentWhole) {
  // The socket takes the data in parts; every part after the first must
  // follow, in order, however many partial sends it takes.
  TTextPair pair;
  pair.Connection.SetNonBlocking(true);
  std::string payload(8 * 1024 * 1024, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 131) >> 3);
  std::string received;
  const uint32_t writer = GetCurrentThreadId();
  std::thread reader([&] {
    // Reads only once the writer waits for room: the socket has taken a part.
    EXPECT_TRUE(test::WaitUntilBlocked(writer)) << "the writer meets a full socket";
    received = pair.Peer.ReceiveAll(10000);
  });
  pair.Connection.WriteBuffer(payload.data(), static_cast<int>(payload.size()));
  pair.Connection.flush();
  pair.Connection.SetNonBlocking(false);
  pair.Connection.Close();
  reader.join();
  EXPECT_TRUE(received == payload) << "received " << received.size() << " bytes";
}

class TIdleCountingConnection : public TtslTextConnection {
 public:
  void Idle() override {
    ++IdleCalls;
    TtslTextConnection::Idle();
  }
  int IdleCalls = 0;
};

TEST(TextConnectionTest, LongWaitCallsIdleOnceAfterFiveSeconds) {
  TtslTCPListener listener;
  listener.Bind("127.0.0.1", 0);
  listener.Listen(5);
  TRawClient peer(listener.LocalPort());
  TIdleCountingConnection connection;
  ASSERT_TRUE(connection.Accept(listener));
  EXPECT_EQ(connection.IdleAfter(), 5000);
  // The same rule on a shorter idle time, so that the test does not wait 5 s.
  connection.SetIdleAfter(100);
  EXPECT_FALSE(connection.Readable(100));
  EXPECT_EQ(connection.IdleCalls, 0) << "a wait up to the idle time is not idle";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connection.Readable(160));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(connection.IdleCalls, 1);
  EXPECT_GE(took, std::chrono::milliseconds(155));
  // After the idle release the buffers come back on the next use.
  peer.Send("after idle\n");
  std::string line;
  ASSERT_TRUE(connection.ReadLn(line));
  EXPECT_EQ(line, "after idle");
}

// ---------------------------------------------------------------------------
// Client sessions and the MLLP client

// A TCP server whose sessions run the given function on their text connection.
class TScriptedServer {
 public:
  explicit TScriptedServer(std::function<void(TtslTextConnection&)> script) {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnExecute([script](TtslTCPServerSession& session) {
      script(*static_cast<TtslTextConnection*>(session.Connection()));
    });
    FServer.SetActive(true);
  }
  int Port() const { return FServer.ListeningPort(); }
  TtslTCPServer& Server() { return FServer; }

 private:
  TtslTCPServer FServer;
};

// Reads one MLLP frame from the connection (test side).
std::string ReadFrame(TtslTextConnection& connection) {
  std::string frame;
  char c;
  do {
    connection.ReadBuffer(&c, 1);
  } while (c != '\x0B');
  for (;;) {
    connection.ReadBuffer(&c, 1);
    if (c == '\x0D' && !frame.empty() && frame.back() == '\x1C') {
      frame.pop_back();
      return frame;
    }
    frame.push_back(c);
  }
}

TEST(TCPClientSessionTest, TimeoutSetsReadAndWriteTimeoutsAndKeepAliveOnConnect) {
  TScriptedServer server([](TtslTextConnection& c) {
    std::string line;
    (void)c.ReadLn(line);
  });
  TtslTCPClientSession session;
  session.SetHost("127.0.0.1");
  session.SetPort(server.Port());
  session.SetTimeout(60000);
  int connectedEvents = 0;
  session.SetOnConnected([&](TObject* sender) {
    EXPECT_EQ(sender, &session);
    ++connectedEvents;
  });
  session.Connect(2000);
  EXPECT_TRUE(session.Connected());
  EXPECT_EQ(connectedEvents, 1);
  const int handle = session.Connection().GetHandle();
  timeval tv{};
  socklen_t size = sizeof tv;
  ::getsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &tv, &size);
  EXPECT_EQ(tv.tv_sec, 60);
  ::getsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &tv, &size);
  EXPECT_EQ(tv.tv_sec, 60);
  int idle = 0;
  size = sizeof idle;
  ::getsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size);
  EXPECT_EQ(idle, 30);
  session.Connection().WriteLn("bye");
  session.Connection().flush();
  session.Disconnect();
  EXPECT_FALSE(session.Connected());
}

TEST(HL7ClientTest, SendsTheMessageFramedAndReturnsTheReplyReassembledFromPieces) {
  std::string received;
  const std::string ack = "MSH|^~\\&|LAB|X|||20240101||ACK|1|P|2.3\rMSA|AA|MSG0001\r";
  TScriptedServer server([&](TtslTextConnection& c) {
    received = ReadFrame(c);
    // The reply leaves in many small writes.
    const std::string frame = "\x0B" + ack + "\x1C\x0D";
    for (char ch : frame) {
      c.WriteBuffer(&ch, 1);
      c.flush();
    }
    std::string rest;
    (void)c.ReadLn(rest);
  });
  TidHL7 client;
  client.SetAddress("127.0.0.1");
  client.SetPort(server.Port());
  const std::string message = "MSH|^~\\&|GP|Y|||20240101||ORU^R01|MSG0001|P|2.3\rPID|1||123\r";
  std::string reply = "left over";
  client.SynchronousSend(message, reply);
  EXPECT_EQ(reply, ack);
  EXPECT_EQ(received, message);
  EXPECT_EQ(client.Status(), TtslHL7TCPSession::StatusConnected);
  client.Stop();
  EXPECT_FALSE(client.Active());
}

TEST(HL7ClientTest, TwoRepliesArrivingInOneReadGoToTwoSendsExactly) {
  TScriptedServer server([](TtslTextConnection& c) {
    ReadFrame(c);
    // Noise before a frame is skipped; both frames go in one write.
    c.WriteText("noise\x0BREPLY-ONE\r\x1C\x0D\x0BREPLY-\x1CTWO\r\x1C\x0D");
    c.flush();
    ReadFrame(c);
    std::string rest;
    (void)c.ReadLn(rest);
  });
  TidHL7 client;
  client.SetHost("127.0.0.1");
  client.SetPort(server.Port());
  client.Start();
  std::string first, second;
  client.SynchronousSend("ONE", first);
  client.SynchronousSend("TWO", second);
  EXPECT_EQ(first, "REPLY-ONE\r");
  EXPECT_EQ(second, "REPLY-\x1CTWO\r");
  client.Stop();
}

TEST(HL7ClientTest, MissingOrBrokenRepliesRaiseInsteadOfReportingSuccess) {
  struct TCase {
    const char* Name;
    std::function<void(TtslTextConnection&)> Script;
    std::function<void(const std::exception&)> Check;
  };
  const TCase cases[] = {
      {"no reply within the time-out",
       [](TtslTextConnection& c) {
         ReadFrame(c);
         std::string rest;
         (void)c.ReadLn(rest);
       },
       [](const std::exception& e) {
         auto* error = dynamic_cast<const EtslSocketError*>(&e);
         ASSERT_NE(error, nullptr) << e.what();
         EXPECT_EQ(error->ErrorCode(), 10060);
       }},
      {"closed in the middle of the reply",
       [](TtslTextConnection& c) {
         ReadFrame(c);
         c.WriteText("\x0BMSH|half");
         c.flush();
       },
       [](const std::exception& e) {
         EXPECT_NE(dynamic_cast<const EtslSocketEOF*>(&e), nullptr) << e.what();
       }},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    TScriptedServer server(tc.Script);
    TidHL7 client;
    client.SetHost("127.0.0.1");
    client.SetPort(server.Port());
    client.SetTimeout(300);
    std::string reply = "untouched";
    try {
      client.SynchronousSend("MSG", reply);
      ADD_FAILURE() << "SynchronousSend must raise";
    } catch (const std::exception& e) {
      tc.Check(e);
    }
    client.Stop();
  }
}

TEST(HL7ClientTest, RefusedConnectionRaises) {
  int port;
  {
    TtslTCPListener probe;
    probe.Bind("127.0.0.1", 0);
    port = probe.LocalPort();
  }
  TidHL7 client;
  client.SetHost("127.0.0.1");
  client.SetPort(port);
  std::string reply;
  EXPECT_THROW(client.SynchronousSend("MSG", reply), EtslSocketError);
  EXPECT_FALSE(client.Active());
}

TEST(HL7ClientTest, ReplyThatNeverEndsIsRefusedAtTheFrameLimit) {
  TScriptedServer server([](TtslTextConnection& c) {
    ReadFrame(c);
    const std::string block(64 * 1024, 'A');
    c.WriteText("\x0B");
    try {
      for (int i = 0; i < 80; ++i) c.WriteText(block);
      c.flush();
    } catch (const EtslException&) {
      // The client has given up and closed.
    }
  });
  TidHL7 client;
  client.SetHost("127.0.0.1");
  client.SetPort(server.Port());
  client.SetTimeout(5000);
  std::string reply;
  try {
    client.SynchronousSend("MSG", reply);
    FAIL();
  } catch (const EtslException& e) {
    EXPECT_NE(std::string(e.Message()).find("4194304"), std::string::npos) << e.Message();
  }
  client.Stop();
}

}  // namespace
}  // namespace kx
