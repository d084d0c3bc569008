// The listener's settings as a fresh and a configured main folder give them.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/ConfigAreaFixture.h"
#include "framework/StatusManager.h"
#include "framework/StatusManagerIntf.h"
#include "framework/StoreIntf.h"
#include "program/HttpListenerStart.h"
#include "support/Process.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

using HttpListenerSettingsTest = TConfigAreaFixture;

TEST_F(HttpListenerSettingsTest, FreshFolderListensOn9999AndThenHoldsIt) {
  Start();
  const THttpListenerSettings settings = ReadHttpListenerSettings();
  EXPECT_EQ(settings.Port, 9999);
  EXPECT_EQ(settings.MaxHL7Handlers, 600);
  EXPECT_EQ(settings.Address, "");
  EXPECT_TRUE(settings.Handler.CompressResponses);
  EXPECT_TRUE(settings.Handler.NoKeepAlive);
  EXPECT_FALSE(settings.Handler.LocalNetworks.Contains("127.0.0.1"));
  ASSERT_FALSE(Storage()->ValueExists("SERVER", "PORT"));
  RecordListenerPort(*Storage(), settings.Port);
  EXPECT_TRUE(Storage()->ValueExists("SERVER", "PORT"));
  EXPECT_EQ(Storage()->ReadInteger("SERVER", "PORT", 0), 9999);
}

TEST_F(HttpListenerSettingsTest, ConfiguredValuesAreReadAndAnExistingPortStays) {
  Start();
  Storage()->WriteInteger("SERVER", "PORT", 8080);
  Storage()->WriteInteger("HTTP_SERVER", "MAX_HL7_HANDLERS", 3);
  Storage()->WriteBool("SERVER", "HTTP_COMPRESSION_GZIP", false);
  Storage()->WriteString("SERVER", "IPADDRESS", "127.0.0.1");
  Storage()->WriteString("NETWORK", "LocalIP", "192.168.1.;127.0.0.1");
  const THttpListenerSettings settings = ReadHttpListenerSettings();
  EXPECT_EQ(settings.Port, 8080);
  EXPECT_EQ(settings.MaxHL7Handlers, 3);
  EXPECT_FALSE(settings.Handler.CompressResponses);
  EXPECT_EQ(settings.Address, "127.0.0.1");
  EXPECT_TRUE(settings.Handler.LocalNetworks.Contains("192.168.1.9"));
  EXPECT_TRUE(settings.Handler.LocalNetworks.Contains("127.0.0.1"));
  EXPECT_FALSE(settings.Handler.LocalNetworks.Contains("192.168.10.9"));
  RecordListenerPort(*Storage(), 9999);
  EXPECT_EQ(Storage()->ReadInteger("SERVER", "PORT", 0), 8080);
}

// Status texts and events as a status window would receive them.
class TRecordingStatusClient : public TkxInterfacedObject, public virtual IStatusClient {
 public:
  void StatusGlyph(const std::string&, int32_t, int32_t) override {}
  void StatusText(const std::string& text, bool) override { Record(text); }
  void StatusEvent(int32_t, const std::string& text, int32_t, int32_t) override { Record(text); }
  bool Has(const std::string& part) {
    std::lock_guard lock(FLock);
    for (const std::string& text : FTexts)
      if (text.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  void Record(const std::string& text) {
    std::lock_guard lock(FLock);
    FTexts.push_back(text);
  }
  std::mutex FLock;
  std::vector<std::string> FTexts;
};

// A port on 127.0.0.1 that nothing listens on just now.
int UnusedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

TEST_F(HttpListenerSettingsTest, StartedListenerAnswersOnItsConfiguredAddress) {
  RegisterStatusManager();
  Start();
  const int port = UnusedLoopbackPort();
  ASSERT_NE(port, 0);
  Storage()->WriteString("SERVER", "IPADDRESS", "127.0.0.1");
  Storage()->WriteInteger("SERVER", "PORT", port);
  const auto status = TkxInterfacedObject::Create<TRecordingStatusClient>();
  GetFramework()->StatusManager()->AddClient(status);
  auto listener = StartHttpListener(nullptr);
  EXPECT_EQ(listener->ListeningPort(), port);
  const std::string url =
      "http://127.0.0.1:" + std::to_string(port) + "/hl7/admin?METHOD=Alive&Password=p4ss";
  const auto result = RunProcess({"curl", "-s", "--max-time", "30", url}, {.TimeoutMs = 40000});
  EXPECT_EQ(result.Output, "OK");
  const std::string portText = std::to_string(port);
  EXPECT_TRUE(
      WaitUntil([&] { return status->Has("RO Server Listening on BoundPort " + portText); }));
  EXPECT_TRUE(WaitUntil([&] {
    return status->Has(" :HTTP:127.0.0.1:" + portText + " GET /hl7/admin received from 127.0.0.1:");
  }));
  // A name the hub map knows is looked up; one it does not know is refused.
  Storage()->WriteString("VANTORMAP", "SITEA", "SITEA^1.2.3^ISO");
  const auto relay = [&](const std::string& path) {
    return RunProcess({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "30",
                       "http://127.0.0.1:" + std::to_string(port) + path},
                      {.TimeoutMs = 40000})
        .Output;
  };
  EXPECT_EQ(relay("/vantor/SiteA/hl7/"), "502");
  EXPECT_EQ(relay("/vantor/SiteB/hl7/"), "401");
  // The query, which may carry a password, is not announced.
  EXPECT_FALSE(status->Has("p4ss"));
  listener.reset();
  EXPECT_TRUE(WaitUntil([&] { return status->Has("Server Stopped Listening"); }));
  GetFramework()->StatusManager()->RemoveClient(status);
}

}  // namespace
}  // namespace kx::test
