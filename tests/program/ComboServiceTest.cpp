// The service host's pieces: service names, command switches, unit lines and
// their quoting, finishing an installed unit, and the service-mode checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/Files.h"
#include "program/ComboService.h"
#include "servershell/ServiceManager.h"
#include "support/Journal.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

void CommandLine(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "kx_program_tests");
  std::vector<const char*> argv;
  for (const auto& a : arguments) argv.push_back(a.c_str());
  SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(ComboServiceTest, ServiceNamesKeepLettersDigitsAndBlanksAsUnderscores) {
  const std::pair<std::string, std::string> cases[] = {{"KESTRIN", "KESTRIN"},
                                                       {"Kestrin Lab-01;", "Kestrin_Lab01"},
                                                       {"a/../b c", "ab_c"},
                                                       {"Kestrin\xC3\xA9", "Kestrin"},
                                                       {"", ""}};
  for (const auto& [identifier, name] : cases)
    EXPECT_EQ(ServiceNameFromIdentifier(identifier), name) << identifier;
}

TEST(ComboServiceTest, ServiceCommandsTakeAPrefixAndAnyCase) {
  const std::pair<std::vector<std::string>, TServiceCommand> cases[] = {
      {{"-install"}, TServiceCommand::scInstall},
      {{"target=x.ini", "/UNINSTALL"}, TServiceCommand::scUninstall},
      {{"\\StartService"}, TServiceCommand::scStartService},
      {{"-stopservice"}, TServiceCommand::scStopService},
      {{"install"}, TServiceCommand::scNone},
      {{"-installdlls"}, TServiceCommand::scNone},
      {{"install=/opt/kestrin/kestrintray"}, TServiceCommand::scNone},
      {{}, TServiceCommand::scNone}};
  for (const auto& [arguments, command] : cases) {
    CommandLine(arguments);
    EXPECT_EQ(FindServiceCommand(), command) << (arguments.empty() ? "" : arguments.back());
  }
  CommandLine({});
}

TEST(ComboServiceTest, UnitArgumentsAreQuotedOnlyWhenNeeded) {
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/kestrin/kestrintray", "/opt/kestrin/kestrintray"},
      {"/opt/Kestrin Server/kestrintray", "\"/opt/Kestrin Server/kestrintray\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"100%", "100%%"},
      {"$HOME", "$$HOME"},
      {"a;b", "\"a;b\""},
      {"", "\"\""}};
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(QuoteUnitArgument(argument), quoted);
}

TEST(ComboServiceTest, UnitValuesCannotAddLinesOfTheirOwn) {
  TServiceSettings settings;
  settings.ServiceName = "KESTRIN";
  settings.DisplayName = "Lab\nExecStartPre=/bin/false";
  settings.Description = "Orvane Kestrin Service\r\nUser=root";
  settings.AccountName = "kestrin";
  settings.Dependency = "firebird\nExecStartPre=/bin/false";
  TUnitFile unit;
  unit.SetText(ServiceUnitText(settings));
  EXPECT_EQ(unit.Value("Service", "ExecStartPre"), "");
  EXPECT_EQ(unit.Value("Service", "User"), "kestrin");
  EXPECT_EQ(unit.Value("Unit", "Requires"), "firebirdExecStartPrebinfalse.service");
  EXPECT_EQ(unit.Value("Unit", "Description"), "Orvane Kestrin ServiceUser=root");
  EXPECT_EQ(unit.Value("Install", "WantedBy"), "multi-user.target");
}

// systemd joins a line that ends in an odd number of backslashes to the next
// one: a free-text value must never end so, or the account line is lost.
TEST(ComboServiceTest, UnitValuesAreReadAsSystemdReadsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"[Service]\nUser=kestrin\n", "kestrin"},
      {"[Service]\nX=a\\\nUser=root\n", ""},
      {"[Service]\nX=a\\\\\nUser=kestrin\n", "kestrin"},
      {"[Unit]\nDescription=a\\\n[Service]\nUser=kestrin\n", ""},
      {"[Service]\nUser=root\n# note\nUser=kestrin\n", "kestrin"},
      {"[Service]\nX=a\\\n# comment\nUser=root\n", ""},
  };
  for (const auto& [text, user] : cases)
    EXPECT_EQ(SystemdUnitValue(text, "Service", "User"), user) << text;

  TServiceSettings settings;
  settings.ServiceName = "KESTRIN";
  settings.AccountName = "kestrin";
  for (const char* name : {"Lab\\", "Lab\\\\", "a\\b%"}) {
    settings.DisplayName = name;
    settings.Description = name;
    const std::string text = ServiceUnitText(settings);
    EXPECT_EQ(SystemdUnitValue(text, "Service", "User"), "kestrin") << text;
    EXPECT_EQ(SystemdUnitValue(text, "Unit", "Description"),
              SystemdUnitValue(text, "Unit", "X-DisplayName"))
        << "the description swallowed the next line\n"
        << text;
    // The account comes first in its section, before any configured value.
    EXPECT_LT(text.find("User="), text.find("ExecStart=")) << text;
  }
}

TEST(ComboServiceTest, TheUnitFileKeepsItsLinesAndReplacesAKeyEverywhere) {
  TUnitFile unit;
  unit.SetText("# note\n[Unit]\nAfter=a.service\nAfter=b.service\n\n[Install]\nWantedBy=x\n");
  unit.SetValue("Unit", "After", "c.service");
  unit.SetValue("Service", "Restart", "on-failure");
  EXPECT_EQ(unit.Text(),
            "# note\n\n[Unit]\nAfter=c.service\n\n[Service]\nRestart=on-failure\n\n[Install]\n"
            "WantedBy=x\n");
}

class TInstalledServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { FSystemdRoot.emplace("KX_SYSTEMD_ROOT", FRoot.Path()); }
  void TearDown() override { FSystemdRoot.reset(); }
  TTempFolder FRoot;
  std::optional<TScopedEnvironmentVariable> FSystemdRoot;
};

TEST_F(TInstalledServiceTest, FinishingAnInstalledUnitSetsItsCommandLineAndFailureRestart) {
  ConfigureInstalledService("KESTRIN", "-x", "Description");
  EXPECT_FALSE(FileExists(ServiceUnitFileName("KESTRIN"))) << "no unit, nothing to finish";

  ForceDirectories(SystemdUnitFolder());
  WriteStringToFileAtomic(ServiceUnitFileName("KESTRIN"),
                          "[Unit]\nDescription=old\n[Service]\nExecStart=/bin/true\n");
  ConfigureInstalledService("KESTRIN", "-x \"Lab One\"", "Orvane Kestrin Service");
  TUnitFile unit;
  unit.Load(ServiceUnitFileName("KESTRIN"));
  EXPECT_EQ(unit.Value("Service", "ExecStart"),
            QuoteUnitArgument(ExpandFileName(ProgramFileName())) + " -x \"Lab One\"");
  EXPECT_EQ(unit.Value("Unit", "Description"), "Orvane Kestrin Service");
  EXPECT_EQ(unit.Value("Service", "Restart"), "on-failure");
  EXPECT_EQ(unit.Value("Service", "RestartSec"), std::to_string(ServiceRestartDelayMs / 1000));
  EXPECT_EQ(unit.Value("Unit", "After"), "network-online.target");

  ConfigureInstalledService("KESTRIN", "", "Orvane Kestrin Service");
  unit.Load(ServiceUnitFileName("KESTRIN"));
  EXPECT_NE(unit.Value("Service", "ExecStart").find("Lab One"), std::string::npos)
      << "no start parameters: the command line stays";
  EXPECT_EQ(FindServiceNameByExe("KESTRIN"), "KESTRIN");
}

TEST(ComboServiceTest, SystemdIsToldTheServiceIsReady) {
  TTempFolder folder;
  TTestJournal systemd(folder.File("notify"));
  {
    TScopedEnvironmentVariable socket("NOTIFY_SOCKET", folder.File("notify"));
    EXPECT_TRUE(NotifyServiceManager("READY=1\nSTATUS=Server is going!"));
    auto message = systemd.Next();
    ASSERT_TRUE(message);
    EXPECT_EQ(FieldValue(*message, "READY"), "1");
    EXPECT_EQ(FieldValue(*message, "STATUS"), "Server is going!");
    // A notification socket alone does not make a service: the parent must be systemd.
    EXPECT_FALSE(StartedBySystemd());
  }
  TScopedEnvironmentVariable noSocket("NOTIFY_SOCKET", std::nullopt);
  EXPECT_FALSE(NotifyServiceManager("READY=1"));
}

}  // namespace
}  // namespace kx::test
