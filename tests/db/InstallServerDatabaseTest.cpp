// Installing the server database: refused over a database that answers,
// DATABASE/PATH written before the creation, errors shown and retried.
#include <gtest/gtest.h>

#include "db/CreateDatabase.h"
#include "db/DBInterface.h"
#include "db/DbSettings.h"
#include "db/FirebirdTestSupport.h"
#include "db/InstallServerDatabase.h"
#include "db/UIBDataIntf.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/PromptIntf.h"
#include "framework/Settings.h"
#include "framework/StoreIntf.h"

namespace kx::test {
namespace {

class TInstallServerDatabaseTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    RegisterDatabaseScripts();
    RegisterUIBDataIntf();
    StartDefaultFramework();
  }
  static bool Logged(const std::string& op, const std::string& text) {
    const auto entries = TRecordingLog::Snapshot();
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
      return e.Op == op && e.Text.find(text) != std::string::npos;
    });
  }
  TTempFolder FDbFolder;
};

TEST_F(TInstallServerDatabaseTest, CreatesTheDatabaseAtTheGivenPathAndStoresItFirst) {
  const std::string folder = ExcludeTrailingPathDelimiter(FDbFolder.Path());
  ASSERT_TRUE(InstallServerDatabase(folder + "/new.fdb"));
  EXPECT_EQ(settings::DatabasePath(), folder + "/new.fdb");
  EXPECT_EQ(IsqlValueOf(folder + "/new.fdb", "SELECT MAX(VERSION) FROM HL7VERSION"), "108");
}

TEST_F(TInstallServerDatabaseTest, RefusesToInstallOverADatabaseThatAnswers) {
  const std::string path = FDbFolder.File("hl7.fdb");
  {
    TdmCreateDatabase module;
    module.CreateDatabase(path, 10, "UTF8", false, "");
  }
  WriteSetting(*GetFramework()->Storage(), settings::DatabaseUserNameSetting,
               std::string("ORVANEAPP"));
  try {
    InstallServerDatabase(path);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().starts_with("Database is already set up. Aborting installation. ("))
        << e.Message();
  }
  EXPECT_EQ(IsqlValueOf(path, "SELECT MAX(VERSION) FROM HL7VERSION"), "10");
}

TEST_F(TInstallServerDatabaseTest, FormValuesJoinToOnePathAndAFailureCanBeRetried) {
  struct TCase {
    const char* Host;
    const char* Folder;
    const char* Stored;
  } const cases[] = {
      {"   ", "/nowhere/at/all", "/nowhere/at/all/x.fdb"},
      {"", "/nowhere/at/all/", "/nowhere/at/all/x.fdb"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Folder);
    TfrmInstallServerDB form;
    form.DBHost = c.Host;
    form.Path = c.Folder;
    form.DBName = "x.fdb";
    EXPECT_FALSE(form.CreateDB());
    // Stored before the creation, also when it then fails.
    EXPECT_EQ(settings::DatabasePath(), c.Stored);
    EXPECT_TRUE(form.StartEnabled);
  }
  EXPECT_TRUE(Logged("Log", "An error occurred creating database.\r\n\r\n "));
  // The operator corrects the folder and tries again.
  TfrmInstallServerDB form;
  EXPECT_EQ(form.Path, "/nowhere/at/all");
  EXPECT_EQ(form.DBName, "x.fdb");
  form.Path = FDbFolder.Path();
  ASSERT_TRUE(form.CreateDB());
  EXPECT_EQ(form.AfterScriptLabel, "Database version: 108");
  EXPECT_EQ(form.Progress, 100);
}

}  // namespace
}  // namespace kx::test
