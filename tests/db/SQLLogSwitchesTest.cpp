// The statement log switches at start-up: the command line and the settings
// only ever turn them on.
#include <gtest/gtest.h>

#include "db/DbLibrary.h"
#include "db/SQLQuery.h"
#include "framework/FrameworkTestSupport.h"

namespace kx::test {
namespace {

struct TSwitchCase {
  const char* Name;
  std::vector<std::string> Arguments;
  const char* Settings;  // the [DBMaintenance] lines
  bool Logging;
  bool ResultLogging;
};

const TSwitchCase SwitchCases[] = {
    {"NothingGiven", {}, "", false, false},
    {"SwitchInAnyCase", {"-EnableSQLLogging"}, "", true, false},
    {"CommandLineWinsOverSettingsOff", {"-enablesqllogging"}, "enablesqllogging=0\n", true, false},
    {"ResultSwitchAlone", {"-enablesqlresultlogging"}, "", false, true},
    {"SettingsTurnBothOn", {}, "enablesqllogging=1\nenablesqlresultlogging=1\n", true, true},
    {"SimilarArgumentIsNotTheSwitch",
     {"-enablesqllogging=1", "enablesqllogging"},
     "",
     false,
     false},
};

class TSQLLogSwitchesTest : public TFrameworkFixture,
                            public ::testing::WithParamInterface<TSwitchCase> {
 protected:
  void TearDown() override {
    TkxSQLQuery::SetSQLLoggingEnabled(false);
    TkxSQLQuery::SetSQLResultLoggingEnabled(false);
    TFrameworkFixture::TearDown();
  }
};

TEST_P(TSQLLogSwitchesTest, StartUpStepSetsTheSwitches) {
  const TSwitchCase& c = GetParam();
  TkxSQLQuery::SetSQLLoggingEnabled(false);
  TkxSQLQuery::SetSQLResultLoggingEnabled(false);
  SetArguments(c.Arguments);
  WriteText("kestrin.ini", std::string("[DBMaintenance]\n") + c.Settings);
  RegisterDb();
  StartDefaultFramework();
  EXPECT_EQ(TkxSQLQuery::SQLLoggingEnabled(), c.Logging);
  EXPECT_EQ(TkxSQLQuery::SQLResultLoggingEnabled(), c.ResultLogging);
}

INSTANTIATE_TEST_SUITE_P(Cases, TSQLLogSwitchesTest, ::testing::ValuesIn(SwitchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kx::test
