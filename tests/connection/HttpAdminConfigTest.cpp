// Administration methods that read and change the server's configuration:
// only a local user with the configuration right reaches them, and
// protected keys neither leave nor enter the store.
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "config/ConfigAreaFixture.h"
#include "connection/ROIndy.h"
#include "framework/StoreIntf.h"
#include "users/HL7Security.h"

namespace kx::test {
namespace {

class HttpAdminConfigTest : public TConfigAreaFixture {
 protected:
  void StartListener(const std::string& localNetworks = "127.0.0.1") {
    Start();
    FUsers->AddUser("admin", "secret", THL7Security::MaskOf({hpEditServerConfiguration}));
    FUsers->AddUser("reader", "secret", THL7Security::MaskOf({hpViewOwnResults}));
    THttpListenerSettings settings;
    settings.Address = "127.0.0.1";
    settings.Port = 0;
    settings.Handler.LocalNetworks = TPeerNetworks(localNetworks);
    FListener = std::make_unique<TdmROIndy>(settings, FUsers);
    FListener->SetActive(true);
    ASSERT_TRUE(FListener->Active());
  }
  void TearDown() override {
    FListener.reset();
    TConfigAreaFixture::TearDown();
  }
  std::string Url(const std::string& query) const {
    return "http://127.0.0.1:" + std::to_string(FListener->ListeningPort()) + "/hl7/admin?" + query;
  }

  std::shared_ptr<TTestUsers> FUsers = TkxInterfacedObject::Create<TTestUsers>();
  std::unique_ptr<TdmROIndy> FListener;
};

TEST_F(HttpAdminConfigTest, SectionsAreReadAndWrittenOnlyWithTheRight) {
  StartListener();
  Storage()->WriteString("ROUTING", "HUB", "hub.example");
  Storage()->WriteString("CLIENTS", "Viewer", "4.2.1");

  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Query;
    int Status;
    std::string BodyPart;
  };
  const TCase cases[] = {
      {"admin reads a section",
       {"-u", "admin:secret"},
       "METHOD=GET_CONFIG_SECTION&SECTION_NAME=ROUTING",
       200,
       "HUB=hub.example"},
      {"client version needs no user", {}, "METHOD=CLIENT_VERSION&ClientName=Viewer", 200, "4.2.1"},
      {"unknown client", {}, "METHOD=CLIENT_VERSION&ClientName=Other", 400, "Unknown Client"},
      // security
      {"no credentials",
       {},
       "METHOD=GET_CONFIG_SECTION&SECTION_NAME=ROUTING",
       401,
       "Your Username, signature or password are incorrect"},
      {"wrong password",
       {"-u", "admin:guess"},
       "METHOD=GET_CONFIG_SECTION&SECTION_NAME=ROUTING",
       401,
       "Your Username, signature or password are incorrect"},
      {"user without the right",
       {"-u", "reader:secret"},
       "METHOD=GET_CONFIG_SECTION&SECTION_NAME=ROUTING",
       400,
       "Access Denied"},
      {"writer without the right",
       {"-u", "reader:secret", "--data-binary", "HUB=evil"},
       "METHOD=SET_CONFIG_SECTION&SECTION_NAME=ROUTING",
       400,
       "Access Denied"},
      {"everything cannot be written at once",
       {"-u", "admin:secret", "--data-binary", "A=1"},
       "METHOD=SET_CONFIG_SECTION&SECTION_NAME=ALL",
       400,
       "Access Denied"},
      {"a line without a key",
       {"-u", "admin:secret", "--data-binary", "HUB=ok\n=x"},
       "METHOD=SET_CONFIG_SECTION&SECTION_NAME=ROUTING",
       400,
       "Invalid configuration line 2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = c.Args;
    args.push_back(Url(c.Query));
    const TAnswer answer = CurlAnswer(args);
    EXPECT_EQ(answer.Status, c.Status);
    EXPECT_NE(answer.Body.find(c.BodyPart), std::string::npos) << answer.Body;
  }
  // The refused writes changed nothing.
  EXPECT_EQ(Storage()->ReadString("ROUTING", "HUB", ""), "hub.example");

  const TAnswer written =
      CurlAnswer({"-u", "admin:secret", "--data-binary", "HUB=new.example\nPORT=2575",
                  Url("METHOD=SET_CONFIG_SECTION&SECTION_NAME=ROUTING")});
  EXPECT_EQ(written.Status, 200);
  EXPECT_EQ(written.Body, "OK");
  EXPECT_EQ(Storage()->ReadString("ROUTING", "HUB", ""), "new.example");
  EXPECT_EQ(Storage()->ReadString("ROUTING", "PORT", ""), "2575");
}

TEST_F(HttpAdminConfigTest, AUserOutsideTheLocalNetworksHasNoPasswordLogOn) {
  StartListener("10.0.0.0/8");
  Storage()->WriteString("ROUTING", "HUB", "hub.example");
  const TAnswer answer =
      CurlAnswer({"-u", "admin:secret", Url("METHOD=GET_CONFIG_SECTION&SECTION_NAME=ROUTING")});
  EXPECT_EQ(answer.Status, 401);
  EXPECT_EQ(answer.Body.find("hub.example"), std::string::npos);
  // A password sent in clear from outside is never even checked.
  EXPECT_EQ(FUsers->Entered(), 0);
}

}  // namespace
}  // namespace kx::test
