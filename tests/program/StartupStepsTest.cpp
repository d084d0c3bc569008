// The built-in start-up steps: the one-time task that records the server's
// country and the counted registration of the standard models.
#include <gtest/gtest.h>

#include "ProgramFixture.h"
#include "decisionsupport/StandardModels.h"
#include "framework/StoreIntf.h"
#include "program/StartupSteps.h"
#include "servershell/OneTimeStartupTasks.h"
#include "servershell/ServerHelm.h"

namespace kx::test {
namespace {

class TStartupStepsTest : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    RegisterStartupSteps();
  }
  void TearDown() override {
    ReleaseUpgradeOnStartup();
    TProgramFixture::TearDown();
  }
};

TEST_F(TStartupStepsTest, TheCountryTaskWritesWhatTheLocaleNamesOnce) {
  StartDefaultFramework();
  // The C library's own answer for the same environment.
  const std::string expected = Trim(RunProcess({"locale", "country_name"}).Output);
  std::string country = "unset";
  GetOSCountryName(country);
  EXPECT_EQ(country, expected);

  auto helm = TkxInterfacedObject::Create<TServerHelm>();
  std::string text;
  helm->StartServerServices(text);
  ASSERT_TRUE(helm->IsStarted());
  helm->StopServerServices();
  IkxStoragePtr storage = GetFramework()->Storage();
  EXPECT_TRUE(storage->ValueExists("SERVER", "COUNTRY")) << "written even when empty";
  EXPECT_EQ(storage->ReadString("SERVER", "COUNTRY", "missing"), expected);
  EXPECT_NE(storage->ReadDateTime("UPGRADE_TASK_HISTORY", "CALCULATE_SERVER_COUNTRY", 0), 0);
}

TEST_F(TStartupStepsTest, TheStandardModelsAreRegisteredWhileTheFrameworkRuns) {
  static int registered = 0;
  static std::once_flag once;
  std::call_once(once, [] {
    AddStandardModelPackage({"vmr", [] { ++registered; }, [] { --registered; }});
  });
  EXPECT_EQ(StandardModelsRegistrationCount(), 0);
  StartDefaultFramework();
  EXPECT_EQ(StandardModelsRegistrationCount(), 1);
  EXPECT_EQ(registered, 1);
  StopDefaultFramework();
  EXPECT_EQ(StandardModelsRegistrationCount(), 0);
  EXPECT_EQ(registered, 0);
}

}  // namespace
}  // namespace kx::test
