// The outbound MLLP client against independent MLLP servers: small Python
// socket servers on 127.0.0.1 that answer as real receivers do, including the
// ones that answer late, answer for another message, trickle their answer or
// close the connection after every acknowledgement.
#include <netinet/tcp.h>

#include <chrono>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "transport/Connection.h"
#include "transport/SocketErrors.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

// Prints its port, then "got <MSH-10>" for every frame it receives, and
// answers each as the mode says.
constexpr const char* kServerScript = R"PY(
import socket, sys, threading, time

mode = sys.argv[1]
size = int(sys.argv[2])
lock = threading.Lock()
# "late": the answer to a LATE message is held until the next message has
# arrived, on any connection, and is written before that one is answered.
next_arrived = threading.Event()
late_answered = threading.Event()

def say(text):
    with lock:
        print(text, flush=True)

def control_id(message):
    fields = message.split("\r")[0].split("|")
    return fields[9] if len(fields) > 9 else ""

def ack(cid):
    return "MSH|^~\\&|RCV|X|||20240101||ACK|A" + cid + "|P|2.3\rMSA|AA|" + cid + "\r"

def answer_late(conn, frame):
    next_arrived.wait(10)
    try:
        conn.sendall(frame)
    except OSError:
        pass
    late_answered.set()

def frames(conn):
    buffer = b""
    while True:
        data = conn.recv(65536)
        if not data:
            return
        buffer += data
        while b"\x1c\r" in buffer:
            end = buffer.find(b"\x1c\r")
            yield buffer[buffer.find(b"\x0b") + 1:end].decode("latin-1")
            buffer = buffer[end + 2:]

def serve(conn):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        for message in frames(conn):
            cid = control_id(message)
            say("got " + cid)
            reply = ack(cid)
            if mode == "other-id":
                reply = ack("OTHER-" + cid)
            elif mode == "sized":
                reply += "NTE|1||"
                reply += "x" * (size - len(reply) - 1) + "\r"
            frame = b"\x0b" + reply.encode("latin-1") + b"\x1c\r"
            if mode == "late":
                if cid.startswith("LATE"):
                    threading.Thread(target=answer_late, args=(conn, frame), daemon=True).start()
                    continue
                next_arrived.set()
                late_answered.wait(10)
            if mode == "trickle":
                for byte in frame:
                    conn.sendall(bytes([byte]))
                    time.sleep(0.1)
            else:
                conn.sendall(frame)
            if mode == "close-after-ack":
                break
    except OSError:
        pass
    conn.close()

server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(16)
say(str(server.getsockname()[1]))
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
)PY";

class TMLLPServer {
 public:
  explicit TMLLPServer(const std::string& mode, int size = 0)
      : FOutput(FFolder.File("out")),
        FProcess(test::Python3(),
                 {FFolder.Write("server.py", kServerScript), mode, std::to_string(size)}, FOutput,
                 FFolder.File("err")) {
    if (!test::WaitUntil([&] { return !Lines().empty(); }, 10000))
      throw std::runtime_error("the MLLP server did not start: " +
                               test::ReadFileBytes(FFolder.File("err")));
    FPort = std::stoi(Lines().front());
  }
  int Port() const { return FPort; }
  // The control ids the server received, in order.
  std::vector<std::string> Received() {
    std::vector<std::string> ids;
    for (const std::string& line : Lines())
      if (line.rfind("got ", 0) == 0) ids.push_back(line.substr(4));
    return ids;
  }

 private:
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadFileBytes(FOutput));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  test::TTempFolder FFolder;
  std::string FOutput;
  test::TChildProcess FProcess;
  int FPort = 0;
};

std::string Message(const std::string& controlId) {
  return "MSH|^~\\&|GP|Y|LAB|X|20240101120000||ORU^R01|" + controlId + "|P|2.3\rPID|1||123\r";
}

std::string AcknowledgedId(const std::string& reply) {
  std::string id;
  return HL7AcknowledgedId(reply, id) ? id : "(no MSA)";
}

void Aim(TidHL7& client, const TMLLPServer& server, int timeout) {
  client.SetHost("127.0.0.1");
  client.SetPort(server.Port());
  client.SetTimeout(timeout);
}

// Sends the message, which must time out and leave the client disconnected.
void ExpectTimeOut(TidHL7& client, const std::string& controlId) {
  std::string reply = "untouched";
  try {
    client.SynchronousSend(Message(controlId), reply);
    ADD_FAILURE() << controlId << " must time out";
  } catch (const EtslSocketError& e) {
    EXPECT_EQ(e.ErrorCode(), WSAETIMEDOUT);
  }
  EXPECT_EQ(reply, "untouched");
  EXPECT_FALSE(client.Connected());
}

TEST(MLLPClientTest, ControlIdsAreReadFromMSHAndMSA) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::string ControlId;
    bool HasMSA;
    std::string Acknowledged;
  };
  const TCase cases[] = {
      {"message", Message("C-1"), "C-1", false, ""},
      {"other separator", "MSH#^~\\&#A#B#C#D#2024##ACK#ID9#P#2.3\nMSA#AA#ID7\n", "ID9", true,
       "ID7"},
      {"acknowledgement", "MSH|^~\\&|R|X|||2024||ACK|A1|P|2.3\rMSA|AE|C-1|failed\r", "A1", true,
       "C-1"},
      {"MSH too short", "MSH|^~\\&|A\rMSA|AA\r", "", true, ""},
      {"no segments", "plain text", "", false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(HL7ControlId(c.Text), c.ControlId);
    std::string acknowledged = "untouched";
    EXPECT_EQ(HL7AcknowledgedId(c.Text, acknowledged), c.HasMSA);
    if (c.HasMSA) {
      EXPECT_EQ(acknowledged, c.Acknowledged);
    }
  }
}

TEST(MLLPClientTest, AReplyForAnotherMessageIsAnErrorAndTheConnectionIsDropped) {
  TMLLPServer server("other-id");
  TidHL7 client;
  Aim(client, server, 5000);
  std::string reply = "untouched";
  try {
    client.SynchronousSend(Message("C-1"), reply);
    FAIL() << "a reply acknowledging another message must not count";
  } catch (const EtslException& e) {
    EXPECT_NE(e.Message().find("OTHER-C-1"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(reply, "untouched");
  EXPECT_FALSE(client.Connected());
}

TEST(MLLPClientTest, ALateAnswerIsNeverCreditedToTheNextMessage) {
  TMLLPServer server("late");
  TidHL7 client;
  Aim(client, server, 500);
  ExpectTimeOut(client, "LATE-1");
  // The acknowledgement of LATE-1 comes while the next message waits.
  client.SetTimeout(5000);
  std::string reply;
  client.SynchronousSend(Message("NEXT-2"), reply);
  EXPECT_EQ(AcknowledgedId(reply), "NEXT-2");
  EXPECT_EQ(server.Received(), (std::vector<std::string>{"LATE-1", "NEXT-2"}));
}

TEST(MLLPClientTest, AServerThatClosesAfterEachAckLosesNoMessage) {
  TMLLPServer server("close-after-ack");
  TidHL7 client;
  Aim(client, server, 5000);
  std::vector<std::string> sent;
  for (int i = 1; i <= 20; ++i) {
    const std::string id = "M" + std::to_string(i);
    std::string reply;
    ASSERT_NO_THROW(client.SynchronousSend(Message(id), reply)) << id;
    EXPECT_EQ(AcknowledgedId(reply), id);
    sent.push_back(id);
  }
  EXPECT_TRUE(test::WaitUntil([&] { return server.Received() == sent; }));
}

TEST(MLLPClientTest, TheTimeOutBoundsTheWholeReplyNotEachRead) {
  // A whole acknowledgement at one byte per 100 ms takes about 8 seconds.
  TMLLPServer server("trickle");
  TidHL7 client;
  Aim(client, server, 1000);
  const auto start = std::chrono::steady_clock::now();
  ExpectTimeOut(client, "SLOW-1");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

TEST(MLLPClientTest, TheFrameLimitCountsTheReplysContent) {
  struct TCase {
    int Size;
    bool Accepted;
  };
  for (const TCase c :
       {TCase{TidHL7::MaxFrameLength, true}, TCase{TidHL7::MaxFrameLength + 1, false}}) {
    SCOPED_TRACE(c.Size);
    TMLLPServer server("sized", c.Size);
    TidHL7 client;
    Aim(client, server, 20000);
    std::string reply;
    if (c.Accepted) {
      ASSERT_NO_THROW(client.SynchronousSend(Message("BIG-1"), reply));
      EXPECT_EQ(reply.size(), static_cast<size_t>(c.Size));
      EXPECT_EQ(AcknowledgedId(reply), "BIG-1");
    } else {
      EXPECT_THROW(client.SynchronousSend(Message("BIG-1"), reply), EtslException);
      EXPECT_FALSE(client.Connected());
    }
  }
}

TEST(MLLPClientTest, FramesGoOutWithoutWaitingForDelayedAcknowledgements) {
  TMLLPServer server("ack");
  TidHL7 client;
  Aim(client, server, 5000);
  std::string reply;
  client.SynchronousSend(Message("N-1"), reply);
  int noDelay = 0;
  socklen_t size = sizeof noDelay;
  ASSERT_EQ(
      ::getsockopt(client.Connection().GetHandle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
  EXPECT_NE(noDelay, 0);
}

}  // namespace
}  // namespace kx
