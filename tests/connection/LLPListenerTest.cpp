// The MLLP listeners on real sockets on 127.0.0.1: configured from the
// "LLPLISTENER\" sections of a real store, answering on the same connection,
// closing without a reply on errors, and serving only allowed peers.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/ConfigAreaFixture.h"
#include "config/ConfigAreas.h"
#include "connection/LLPListener.h"
#include "connection/MessageModule.h"
#include "connection/PeerNetworks.h"
#include "connection/TrafficMonitor.h"
#include "core/errors/Exceptions.h"
#include "core/object/InterfacedObject.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/StatusManager.h"
#include "platform/StringList.h"
#include "sqlite/DISQLite3IniFile.h"
#include "support/Wait.h"
#include "transport/Connection.h"
#include "transport/MLLPFramer.h"
#include "transport/TCPServer.h"
#include "transport/TransportTestSupport.h"

namespace kx::test {
namespace {

// What the message module (built elsewhere) saw.
struct TSeen {
  std::mutex Lock;
  std::vector<std::string> Users;
  std::vector<std::string> Texts;
  void Clear() {
    std::lock_guard guard(Lock);
    Users.clear();
    Texts.clear();
  }
};
TSeen& Seen() {
  static TSeen seen;
  return seen;
}

// Stands for the message pipeline: logs the user on against one password
// and acknowledges the message's control id.
class TAckModule : public TkxInterfacedObject, public virtual IHL7MessageModule {
 public:
  std::string ProcessMessageAsUser(const std::string& text, const std::string& userName,
                                   TMessageEncryption, const std::string& received,
                                   const std::string& password) override {
    if (text.empty()) return std::string();
    if (password != "right") throw EHL7AccessException("User login failed");
    if (text.rfind("MSH", 0) != 0) throw EHL7Exception("No MSH segment");
    {
      std::lock_guard guard(Seen().Lock);
      Seen().Users.push_back(userName);
      Seen().Texts.push_back(received);
    }
    return "MSH|^~\\&|KESTRIN|||||20240305||ACK|A" + HL7ControlId(text) + "|P|2.3\rMSA|AA|" +
           HL7ControlId(text) + "\r";
  }
};

std::string Message(const std::string& controlId) {
  return "MSH|^~\\&|LAB|FAC|KESTRIN|DEST|20240305||ORU^R01|" + controlId + "|P|2.3\rPID|1||123\r";
}

int FreePort() {
  TtslTCPListener probe;
  probe.Bind("127.0.0.1", 0);
  return probe.LocalPort();
}

class TLLPListenerTest : public TConfigAreaFixture {
 protected:
  void SetUp() override {
    TConfigAreaFixture::SetUp();
    Seen().Clear();
    RegistrarRegister<IHL7MessageModule, TAckModule>("ANY");
    RegisterTrafficMonitor();
    RegisterStatusManager();
    FConfig = Start()->GetOpenLLPConfig();
  }
  void TearDown() override {
    StopOpenLLPListeners();
    FConfig.reset();
    TConfigAreaFixture::TearDown();
  }
  void AddSection(const std::string& name, int port, const std::string& password = "right",
                  int maxConnections = 2) {
    const std::string section = std::string(TLLPListenConfig::SectionPrefix) + name;
    auto listener = TkxInterfacedObject::Create<TLLPListenConfig>(section);
    listener->SetPort(port);
    listener->SetMaxConnections(maxConnections);
    listener->SetUsername("user-" + name);
    listener->SetPassword(password);
    FConfig->SaveListener(section, listener);
  }
  // The open listeners' settings as the server reads them from its store.
  TOpenLLPSettings ReadSettings(const std::string& allowed) {
    TOpenLLPSettings settings;
    settings.Enabled = FConfig->Enabled();
    TStringList names;
    FConfig->GetListenerNames(names);
    for (int i = 0; i < names.Count(); ++i) {
      const auto listener = FConfig->GetListener(names[i]);
      settings.Listeners.push_back({listener->Name(),
                                    listener->Port(),
                                    listener->MaxConnections(),
                                    listener->Username(),
                                    listener->Password(),
                                    {allowed, "127.0.0.1"}});
    }
    return settings;
  }
  void StartListeners(const std::string& allowed = std::string()) {
    FConfig->SetEnabled(true);
    StartOpenLLPListeners(ReadSettings(allowed));
  }
  static int LogCount(const std::string& text) {
    int count = 0;
    for (const TLogEntry& e : TRecordingLog::Snapshot())
      if (e.Op == "Log" && e.Text == text) ++count;
    return count;
  }
  IOpenLLPConfigPtr FConfig;
};

TEST_F(TLLPListenerTest, RepliesOnTheSameConnectionUnderEachListenersUserAndCountsTraffic) {
  const int first = FreePort(), second = FreePort();
  AddSection("A", first);
  AddSection("ZERO", 0);  // unusable: skipped, the next section still listens
  AddSection("B", second);
  StartListeners();
  ASSERT_TRUE(OpenLLPListenersStarted());
  EXPECT_EQ(GetLLPManager()->Count(), 2);
  EXPECT_EQ(LogCount("LLP listener skipped"), 1);
  // A second start makes no second set.
  StartListeners();
  EXPECT_EQ(GetLLPManager()->Count(), 2);

  TidHL7 client;
  client.SetHost("127.0.0.1");
  client.SetPort(first);
  std::string reply;
  client.SynchronousSend(Message("C1"), reply);
  EXPECT_NE(reply.find("MSA|AA|C1"), std::string::npos);
  const std::string firstReply = reply;
  client.SynchronousSend(Message("C2"), reply);
  EXPECT_NE(reply.find("MSA|AA|C2"), std::string::npos);
  const std::string secondReply = reply;
  TidHL7 other;
  other.SetHost("127.0.0.1");
  other.SetPort(second);
  other.SynchronousSend(Message("C3"), reply);
  EXPECT_NE(reply.find("MSA|AA|C3"), std::string::npos);

  {
    std::lock_guard guard(Seen().Lock);
    EXPECT_EQ(Seen().Users, (std::vector<std::string>{"user-A", "user-A", "user-B"}));
    EXPECT_EQ(Seen().Texts[0], Message("C1"));
  }
  // Every byte received and answered reaches the traffic store.
  const auto monitor = std::dynamic_pointer_cast<TTrafficMonitor>(FindTrafficCounter());
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(WaitUntil([&] { return monitor->Processed() == 6; }));
  TDISQLite3IniFile store(GetFramework()->MainDirectory() + TTrafficMonitor::StoreName);
  TStringList users;
  store.ReadSectionValues("INCOMING/USERS", users);
  ASSERT_EQ(users.Count(), 2);
  EXPECT_EQ(users[0].substr(0, 7), "user-A/");
  EXPECT_EQ(users[0].substr(users[0].find('=') + 1),
            std::to_string(Message("C1").size() + Message("C2").size()));
  store.ReadSectionValues("OUTGOING/USERS", users);
  ASSERT_EQ(users.Count(), 2);
  EXPECT_EQ(users[0].substr(users[0].find('=') + 1),
            std::to_string(firstReply.size() + secondReply.size()));
}

TEST_F(TLLPListenerTest, APortInUseIsLoggedAndTheNextSectionStillListens) {
  TtslTCPListener taken;
  taken.Bind("127.0.0.1", 0);
  taken.Listen(1);
  const int busy = taken.LocalPort(), free = FreePort();
  AddSection("A", busy);
  AddSection("B", free);
  StartListeners();
  ASSERT_TRUE(OpenLLPListenersStarted());
  EXPECT_FALSE(GetLLPManager()->Items(0)->Active());
  EXPECT_TRUE(GetLLPManager()->Items(1)->Active());
  // Logged at each attempt (the listener's own start, then the start of all).
  EXPECT_GE(LogCount("LLP Server failed to start! - cannot listen on port " + std::to_string(busy)),
            1);
  TidHL7 client;
  client.SetHost("127.0.0.1");
  client.SetPort(free);
  std::string reply;
  client.SynchronousSend(Message("B1"), reply);
  EXPECT_NE(reply.find("MSA|AA|B1"), std::string::npos);
}

TEST_F(TLLPListenerTest, SeveralFramesInOneWriteAreAnsweredInOrder) {
  const int port = FreePort();
  AddSection("A", port);
  StartListeners();
  TRawClient client(port);
  client.Send(TMLLPFramer::Frame(Message("P1")) + TMLLPFramer::Frame(Message("P2")));
  std::string received;
  ASSERT_TRUE(WaitUntil([&] {
    received += client.ReceiveSome(100);
    return received.find("MSA|AA|P2") != std::string::npos;
  }));
  EXPECT_LT(received.find("MSA|AA|P1"), received.find("MSA|AA|P2"));
  EXPECT_EQ(received.front(), TMLLPFramer::StartBlock);
}

TEST_F(TLLPListenerTest, ErrorsCloseTheConnectionWithoutAReplyAndTheListenerGoesOn) {
  const int good = FreePort(), wrong = FreePort();
  AddSection("GOOD", good);
  AddSection("WRONG", wrong, "wrong password");
  StartListeners();
  const std::string big(TMLLPFramer::MaxContent + 1, 'x');
  struct TCase {
    const char* Name;
    int Port;
    std::string Sent;
    const char* Logged;
  };
  const TCase cases[] = {
      {"a wrong password", wrong, TMLLPFramer::Frame(Message("W1")),
       "Error processing LLP Message"},
      {"text without MSH", good, TMLLPFramer::Frame("PID|1"), "Error processing LLP Message"},
      {"bytes before the start block", good, "HELLO" + TMLLPFramer::Frame(Message("G1")),
       "LLP framing error"},
      {"an empty frame", good, TMLLPFramer::Frame(""), "LLP framing error"},
      {"a frame over 4 MiB", good, "\x0B" + big, "LLP framing error"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int before = LogCount(c.Logged);
    TRawClient client(c.Port);
    try {
      client.Send(c.Sent);
    } catch (const std::runtime_error&) {
      // The listener may close while a large frame is still going out.
    }
    EXPECT_EQ(client.ReceiveAll(), "");
    EXPECT_TRUE(WaitUntil([&] { return LogCount(c.Logged) == before + 1; }));
  }
  // Nothing of the refused messages reached the log: only sizes and ids.
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    EXPECT_EQ(e.Details.find("PID|"), std::string::npos) << e.Text;
  // The listener still serves.
  TidHL7 client;
  client.SetHost("127.0.0.1");
  client.SetPort(good);
  std::string reply;
  client.SynchronousSend(Message("G2"), reply);
  EXPECT_NE(reply.find("MSA|AA|G2"), std::string::npos);
}

TEST_F(TLLPListenerTest, PeersOutsideTheAllowedNetworksAreClosedAtOnce) {
  const int port = FreePort();
  AddSection("A", port);
  StartListeners("10.0.0.0/8");
  TRawClient client(port);
  client.Send(TMLLPFramer::Frame(Message("X1")));
  EXPECT_EQ(client.ReceiveAll(), "");
  EXPECT_TRUE(WaitUntil([] { return LogCount("LLP connection refused") == 1; }));
  std::lock_guard guard(Seen().Lock);
  EXPECT_TRUE(Seen().Users.empty());
}

TEST_F(TLLPListenerTest, ConnectionsBeyondTheLimitAreClosedUntilAPlaceIsFree) {
  const int port = FreePort();
  AddSection("A", port, "right", 1);
  StartListeners();
  auto holder = std::make_unique<TRawClient>(port);
  holder->Send(TMLLPFramer::Frame(Message("H1")));
  ASSERT_NE(holder->ReceiveSome().find("MSA|AA|H1"), std::string::npos);
  TRawClient refused(port);
  refused.Send(TMLLPFramer::Frame(Message("R1")));
  EXPECT_EQ(refused.ReceiveAll(), "");
  EXPECT_EQ(LogCount("LLP connection refused"), 1);
  holder.reset();
  // Once the held connection has ended, a new one is served.
  int attempts = 0;
  EXPECT_TRUE(WaitUntil([&] {
    ++attempts;
    TRawClient next(port);
    next.Send(TMLLPFramer::Frame(Message("N1")));
    return next.ReceiveSome(1000).find("MSA|AA|N1") != std::string::npos;
  }));
  EXPECT_LE(attempts, 50);
}

TEST_F(TLLPListenerTest, NothingListensWhenDisabledOrWithoutSections) {
  const int port = FreePort();
  StartListeners();  // enabled, no section
  EXPECT_FALSE(OpenLLPListenersStarted());
  AddSection("A", port);
  FConfig->SetEnabled(false);
  StartOpenLLPListeners(ReadSettings(""));
  EXPECT_FALSE(OpenLLPListenersStarted());
  EXPECT_THROW(TRawClient{port}, std::runtime_error);
  // A later start tries again.
  StartListeners();
  EXPECT_TRUE(OpenLLPListenersStarted());
  TRawClient client(port);
  client.Send(TMLLPFramer::Frame(Message("L1")));
  EXPECT_NE(client.ReceiveAll(1000).find("MSA|AA|L1"), std::string::npos);
}

TEST(PeerNetworksTest, AddressesAreComparedAsNumbers) {
  const TPeerNetworks networks("127.0.0.0/8 10.1.2.3 192.168.0.0/23 ::1 fd00::/8");
  struct TCase {
    const char* Address;
    bool Allowed;
  };
  const TCase cases[] = {
      {"127.0.0.1", true},
      {"127.255.1.2", true},
      {"128.0.0.1", false},
      {"10.1.2.3", true},
      {"10.1.2.30", false},
      {"10.1.2.", false},
      {"192.168.1.200", true},
      {"192.168.2.1", false},
      {"::1", true},
      {"::ffff:127.0.0.1", true},
      {"fd12::5", true},
      {"fe80::1", false},
      {"", false},
      {"localhost", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(networks.Contains(c.Address), c.Allowed) << c.Address;
  for (const char* bad : {"10.0.0.0/33", "::/129", "10.0.0/8", "host", "1.2.3.4/", "1.2.3.4/x"})
    EXPECT_THROW(TPeerNetworks{bad}, EConvertError) << bad;
  EXPECT_FALSE(TPeerNetworks("").Contains("127.0.0.1"));
}

}  // namespace
}  // namespace kx::test
