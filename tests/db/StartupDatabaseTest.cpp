// The start-up check of the stored database: automatic upgrade only when it
// is switched on, and switched off again after a failed upgrade.
#include <gtest/gtest.h>

#include "db/CreateDatabase.h"
#include "db/DbSettings.h"
#include "db/FirebirdTestSupport.h"
#include "db/UIBDataIntf.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/Settings.h"
#include "framework/StoreIntf.h"
#include "platform/Resources.h"

namespace kx::test {
namespace {

class TStartupDatabaseTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    RegisterDatabaseScripts();
    StartDefaultFramework();
  }
  std::string StoreDatabase(int32_t version, bool autoUpgrade) {
    const std::string path = FDbFolder.File("hl7.fdb");
    TdmCreateDatabase module;
    module.CreateDatabase(path, version, "UTF8", false, "");
    IkxStorage& storage = *GetFramework()->Storage();
    WriteSetting(storage, settings::DatabasePathSetting, path);
    WriteSetting(storage, settings::DatabaseUserNameSetting, std::string("ORVANEAPP"));
    WriteSetting(storage, settings::DisableDBAutoUpgradeSetting, !autoUpgrade);
    return path;
  }
  int32_t Startup() {
    const auto intf = TkxInterfacedObject::Create<TUIBDataIntf>();
    int32_t version = 0;
    EXPECT_TRUE(intf->StartupDatabase(version));
    return version;
  }
  TTempFolder FDbFolder;
};

TEST_F(TStartupDatabaseTest, UpgradesOnlyWhenAutomaticUpgradeIsOn) {
  const std::string path = StoreDatabase(104, false);
  EXPECT_EQ(Startup(), 104);
  EXPECT_EQ(IsqlValueOf(path, "SELECT MAX(VERSION) FROM HL7VERSION"), "104");
  WriteSetting(*GetFramework()->Storage(), settings::DisableDBAutoUpgradeSetting, false);
  EXPECT_EQ(Startup(), 108);
  EXPECT_EQ(IsqlValueOf(path, "SELECT MAX(VERSION) FROM HL7VERSION"), "108");
  EXPECT_EQ(TkxInterfacedObject::Create<TUIBDataIntf>()->LatestDatabaseVersion(), 108);
}

TEST_F(TStartupDatabaseTest, AFailedUpgradeSwitchesAutomaticUpgradeOff) {
  StoreDatabase(106, true);
  const std::string broken = "CREATE TABLE HL7VERSION (ID INTEGER);";
  RegisterResource("DBSCRIPT", "V108_Create_UserAccessLogPatient_Tables_20210716",
                   reinterpret_cast<const unsigned char*>(broken.data()), broken.size());
  const auto intf = TkxInterfacedObject::Create<TUIBDataIntf>();
  int32_t version = 0;
  EXPECT_THROW(intf->StartupDatabase(version), EUIBError);
  RegisterDatabaseScripts();
  EXPECT_TRUE(settings::DisableDBAutoUpgrade());
  // The next start leaves the database alone.
  EXPECT_EQ(Startup(), 106);
}

}  // namespace
}  // namespace kx::test
