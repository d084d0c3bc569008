// The configuration root and its areas over a real store in a private main
// folder: defaults of a fresh store, writes read back by the sqlite3 program,
// the computed defaults and conversions, the root's caching, the rate limit
// with an injected clock and the STF flag under contention.
#include "config/FrameworkConfig.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"
#include "config/ConfigObjects.h"
#include "framework/FrameworkTestSupport.h"
#include "hl7/HL7DefaultHD.h"
#include "platform/DateTime.h"

namespace kx::test {
namespace {

class TConfigTest : public TConfigAreaFixture {
 protected:
  void SetUp() override {
    TConfigAreaFixture::SetUp();
    StartDefaultFramework();
  }
  IkxStoragePtr Storage() { return GetFramework()->Storage(); }
};

// A framework stopped without the configuration's shutdown step (nothing
// dropped the cached root) and followed by another on another folder: the
// root answers from the new framework's store, not the old one's.
class TReplacedFrameworkTest : public TFrameworkFixture {};

TEST_F(TReplacedFrameworkTest, TheDefaultRootFollowsAReplacedFramework) {
  StartDefaultFramework();
  EXPECT_EQ(GetFrameworkConfig()->GetServerParameters()->Port(), 9999);
  StopDefaultFramework();

  TTempFolder other;
  const std::string program = ProgramFileName();
  const std::string target = "target=" + other.Path() + "kestrin.ini";
  const char* argv[] = {program.c_str(), target.c_str()};
  SetCommandLine(2, argv);
  StartDefaultFramework();
  GetFramework()->Storage()->WriteInteger("SERVER", "PORT", 4321);
  EXPECT_EQ(GetFrameworkConfig()->GetServerParameters()->Port(), 4321);
  StopDefaultFramework();
  ReleaseDefaultFrameworkConfig();
}

TEST_F(TConfigTest, AFreshStoreAnswersTheDefaults) {
  IFrameworkConfigPtr root = Root();
  IGeneralConfigPtr general = root->GetGeneralConfig();
  IServerParametersPtr server = root->GetServerParameters();
  EXPECT_EQ(general->LogLevel(), 2);
  EXPECT_EQ(general->HTTPClientImplementation(), "INDY");
  EXPECT_EQ(general->ServiceIdentifier(), "KESTRIN");
  EXPECT_EQ(general->ServiceAccount(), "kestrin");
  EXPECT_EQ(general->FileORU(), "ORU");
  EXPECT_EQ(server->Port(), 9999);
  EXPECT_EQ(server->TimeZone(), "+1000");
  EXPECT_EQ(root->GetCommonHL7SettingsConfig()->FTWordWrapMaximumCharacters(), 85);
  EXPECT_EQ(server->Country(), "Australia");
  EXPECT_EQ(server->MessageDir(), FFolder + "ACTIVE/");
  EXPECT_FALSE(server->HasMessageDir());
  EXPECT_EQ(server->UploadDirectory(), FFolder + "UPLOADS/");
  EXPECT_EQ(server->ZentaroOutput(), FFolder + "INCOMING/");
  EXPECT_EQ(root->GetImageHandling()->SavePath(), FFolder + "IMAGES");
  EXPECT_EQ(root->GetDeliveryConfig()->AllApps(), "QUILLET;TARNWELL;ORVANE;WEBCLIENT;");
  // Checks are on and the weaker ones off unless an administrator decides.
  EXPECT_TRUE(root->GetMessageOptionsConfig()->CheckSendingKeyPermissions());
  EXPECT_TRUE(root->GetMessageOptionsConfig()->ValidateMessageAddressing());
  EXPECT_FALSE(general->AllowUnsignedReferrals());
  EXPECT_FALSE(server->SupportOriginalOnlineResults());
  // Reads wrote nothing.
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Keys NATURAL JOIN Sections WHERE SectionName IN "
                   "('SERVER','ROUTING','SENDING_APPS','VOSKEL');"),
            "0\n");
}

TEST_F(TConfigTest, TheMDMCompatibleSystemsAreCompletedFromTheDefaults) {
  IGeneralConfigPtr general = Root()->GetGeneralConfig();
  TStringList lines;
  general->GetMDMCompatiblePMS(lines);
  ASSERT_EQ(lines.Count(), 32);
  std::set<std::string> compatible;
  for (int i = 0; i < lines.Count(); ++i)
    if (lines.ValueFromIndex(i) == "1") compatible.insert(lines.Names(i));
  EXPECT_EQ(compatible, (std::set<std::string>{"Medical Director", "Best Practice", "Genie",
                                               "Zedmed v29 Up", "CareRight", "DirectCONTROL"}));
  EXPECT_EQ(lines.IndexOfName("Unknown"), -1);
  EXPECT_EQ(lines.IndexOfName("None"), -1);

  // A partial section keeps its own values; a complete one reads back as written.
  Storage()->WriteString("MDM_COMPATIBLE_PMS", "genie", "0");
  general->GetMDMCompatiblePMS(lines);
  EXPECT_EQ(lines.Values("Genie"), "0");
  EXPECT_EQ(lines.Values("Best Practice"), "1");
  lines.SetValues("Zentaro", "1");
  general->SetMDMCompatiblePMS(lines);
  TStringList again;
  general->GetMDMCompatiblePMS(again);
  EXPECT_TRUE(again.Equals(lines));
  general->ResetMDMCompatiblePMS();
  EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Sections WHERE SectionName = 'MDM_COMPATIBLE_PMS';"),
            "0\n");
}

TEST_F(TConfigTest, WritesGoToTheStoreAndEveryAreaObjectSeesThem) {
  IFrameworkConfigPtr root = Root();
  root->GetServerParameters()->SetPort(8000);
  EXPECT_EQ(Sqlite("SELECT KeyValue FROM Keys NATURAL JOIN Sections WHERE SectionName='SERVER' "
                   "AND KeyName='PORT';"),
            "8000\n");
  // A second object of the class, not the root's, reads the same store.
  TServerParameters other(GetFramework());
  EXPECT_EQ(other.Port(), 8000);
  other.SetMessageDir("/srv/messages");
  EXPECT_TRUE(root->GetServerParameters()->HasMessageDir());
  EXPECT_EQ(root->GetServerParameters()->MessageDir(), "/srv/messages") << "kept as stored";

  IGeneralConfigPtr general = root->GetGeneralConfig();
  general->SetFileORU(" .oru");
  EXPECT_EQ(Storage()->ReadString("GENERAL", "FILE_ORU", ""), "oru");
  // Keys the lower layers read straight from the store are the same keys.
  general->SetLogLevel(4);
  EXPECT_EQ(settings::LogLevel(), 4);
}

TEST_F(TConfigTest, ComputedDefaultsAndOverridesOfSingleKeys) {
  IGeneralConfigPtr general = Root()->GetGeneralConfig();
  IkxStoragePtr storage = Storage();
  storage->WriteString("GENERAL", "HTTP_CLIENT_IMPLEMENTATION", "WININET");
  EXPECT_EQ(general->HTTPClientImplementation(), "WININET");
  general->SetHTTPClientImplementation("POOLED");
  EXPECT_EQ(general->HTTPClientImplementation(), "POOLED");
  EXPECT_EQ(storage->ReadString("GENERAL", "HTTP_CLIENT_IMPLEMENTATION", ""), "WININET");

  EXPECT_TRUE(general->UseRTFDisplay());
  general->SetStripRTFDisplay(true);
  EXPECT_FALSE(general->UseRTFDisplay()) << "stripped RTF is never used";

  general->SetConvertMDMPDF(false);
  EXPECT_FALSE(general->ConvertMDMPDF());
  general->ResetConvertMDMPDF();
  EXPECT_TRUE(general->ConvertMDMPDF());
  EXPECT_FALSE(storage->ValueExists("VOSKEL", "CONVERT_MDM_PDF"));

  EXPECT_EQ(general->MD3RevisedFileSizeLimit(), 4 * 1048576);

  IServerParametersPtr server = Root()->GetServerParameters();
  EXPECT_FALSE(server->MonitorServers());
  server->SetMonitorServers(true);
  EXPECT_EQ(storage->ReadString("SERVER", "MONITOR_SERVERS", ""), "True");
  EXPECT_TRUE(server->MonitorServers());
  storage->WriteString("SERVER", "MONITOR_SERVERS", "perhaps");
  EXPECT_FALSE(server->MonitorServers());

  server->SetServerTypeFlags(0xff);
  EXPECT_EQ(storage->ReadInteger("SERVER", "SERVER_TYPE", 0), 0x7f);
}

TEST_F(TConfigTest, CommaListsAndTheOldSingleNameVantorServer) {
  IServerParametersPtr server = Root()->GetServerParameters();
  IkxStoragePtr storage = Storage();
  struct TCase {
    const char* Stored;
    std::vector<std::string> Items;
  };
  const TCase cases[] = {
      {"hub1,hub2", {"hub1,hub2"}},  // written before lists were quoted: one name
      {"\"hub1\",\"hub2\"", {"hub1", "hub2"}},
      {"\"a b\",c", {"a b", "c"}},
  };
  for (const TCase& c : cases) {
    storage->WriteString("SERVER", "VANTOR_SERVER", c.Stored);
    EXPECT_EQ(server->VantorServer(), c.Items) << c.Stored;
  }
  storage->WriteString("WEBACCESS", "ALLOWED_IP", "10.0.0.1, \"10.0.0.2 x\" ,10.0.0.3");
  EXPECT_EQ(server->WebAccessAllowedIPs(),
            (std::vector<std::string>{"10.0.0.1", "10.0.0.2 x", "10.0.0.3"}));
  server->SetWebAccessAllowedIPs({"a", "b c", ""});
  EXPECT_EQ(server->WebAccessAllowedIPs(), (std::vector<std::string>{"a", "b c", ""}));
}

TEST_F(TConfigTest, TaskLimitMeasuresFromTheLastRecordedRun) {
  double now = EncodeDateTime(2026, 3, 1, 10, 0, 0, 0);
  TServerParameters server(GetFramework(), [&] { return now; });
  constexpr double Minute = 1.0 / (24 * 60);
  EXPECT_TRUE(server.TaskLimit("T", 30));
  now += Minute;
  EXPECT_FALSE(server.TaskLimit("T", 30));
  now += 30 * Minute;
  EXPECT_TRUE(server.TaskLimit("T", 30)) << "31 minutes after the first run";
  EXPECT_FALSE(server.TaskLimit("T", 30)) << "the run was recorded";
  // A task never recorded is let through whatever its limit, then measured.
  EXPECT_TRUE(server.TaskLimit("U", 2000));
  EXPECT_FALSE(server.TaskLimit("U", 2000));
  EXPECT_TRUE(Storage()->ValueExists("TASKLIMIT", "U"));
}

TEST_F(TConfigTest, TheRootAndItsAreasAreMadeOnceOrPerCall) {
  IFrameworkConfigPtr root = Root();
  EXPECT_EQ(GetFrameworkConfig(GetFramework()), root);
  EXPECT_FALSE(root->IsServerFrameworkConfig());
  EXPECT_EQ(root->GetGeneralConfig(), root->GetGeneralConfig());
  EXPECT_EQ(root->General(), root->GetGeneralConfig());
  EXPECT_NE(root->GetCAConfig("ca"), root->GetCAConfig("ca"));
  EXPECT_EQ(root->GetELSConfig(), root->GetELSConfig()) << "a first-use area is kept";
  ReleaseDefaultFrameworkConfig();
  EXPECT_NE(GetFrameworkConfig(), root);
  EXPECT_EQ(root->GetServerParameters()->Port(), 9999) << "a dropped root keeps working";
}

TEST_F(TConfigTest, TheShutdownStepDropsTheRootOfTheStoppedFramework) {
  IFrameworkConfigPtr first = Root();
  StopDefaultFramework();
  StartDefaultFramework();
  IFrameworkConfigPtr second = Root();
  EXPECT_NE(second, first);
  second->GetServerParameters()->SetPort(7000);
  EXPECT_EQ(Storage()->ReadInteger("SERVER", "PORT", 0), 7000) << "bound to the running framework";
}

TEST_F(TConfigTest, ListsAreWrittenAsOneKeyPerLineAndReadBackInOrder) {
  TGeneralConfig area(GetFramework());
  TStringList lines;
  lines.Add("first");
  lines.Add("a=b=c");
  lines.Add("");
  area.WriteList("External_ELS_AllowedServiceCategories", lines);
  EXPECT_EQ(Sqlite("SELECT KeyName || '=' || KeyValue FROM Keys NATURAL JOIN Sections WHERE "
                   "SectionName = 'External_ELS_AllowedServiceCategories' ORDER BY KeyID;"),
            "External_ELS_AllowedServiceCategories_0=first\n"
            "External_ELS_AllowedServiceCategories_1=a=b=c\n"
            "External_ELS_AllowedServiceCategories_2=\n");
  TStringList read;
  read.Add("kept");
  area.ReadSection("External_ELS_AllowedServiceCategories", read);
  ASSERT_EQ(read.Count(), 4);
  EXPECT_EQ(read[0], "kept");
  EXPECT_EQ(read[2], "a=b=c");
  area.WriteList("External_ELS_AllowedServiceCategories", TStringList());
  EXPECT_FALSE(Storage()->SectionExists("External_ELS_AllowedServiceCategories"));
}

TEST_F(TConfigTest, TheIdentityReadsItsHDsOnlyWhenStored) {
  IHL7IdentityPtr identity = Root()->GetHL7Identity();
  IHL7HDPtr empty = identity->GetAssigningAuthority();
  EXPECT_EQ(empty->GetNameSpaceID() + empty->GetUniversalID() + empty->GetUniversalIDType(), "");
  auto callers = TkxInterfacedObject::Create<TDefaultHD>("KEEP", "1.2", "ISO");
  identity->LoadAssigningAuthority(callers);
  EXPECT_EQ(callers->GetNameSpaceID(), "KEEP") << "an unset identity leaves the caller's HD";

  Storage()->WriteString("MASTER IDENTIFIERS", "AA_NAMESPACEID", "LAB");
  identity->LoadAssigningAuthority(callers);
  EXPECT_EQ(callers->GetNameSpaceID(), "LAB");
  EXPECT_EQ(callers->GetUniversalID(), "");

  identity->SetAssigningFacility(TkxInterfacedObject::Create<TDefaultHD>("FAC", "2.3", "ISO"));
  EXPECT_EQ(Sqlite("SELECT KeyName || '=' || KeyValue FROM Keys NATURAL JOIN Sections WHERE "
                   "SectionName = 'MASTER IDENTIFIERS' AND KeyName LIKE 'AF%' ORDER BY KeyID;"),
            "AF_NAMESPACEID=FAC\nAF_UNIVERSALID=2.3\nAF_UNIVERSALID_TYPE=ISO\n");
  EXPECT_EQ(settings::AFNamespaceID(), "FAC") << "the log's name reads the same key";
  // The referral HD falls back to the server's facility.
  EXPECT_EQ(Root()->GetGeneralConfig()->PIDEntityIdentifierHD()->GetUniversalID(), "2.3");
}

TEST(CommonNameFromDN, TakesTheTextAfterTheFirstCN) {
  const std::pair<const char*, const char*> cases[] = {
      {"CN=abc,O=x", "abc"},        {"O=x,CN=abc", "abc"}, {"CN=abc", "abc"},
      {"cn=abc,O=x", "cn=abc,O=x"}, {"O=x", "O=x"},        {"CN=,O=x", ""},
      {"CN=a,CN=b", "a"},
  };
  for (const auto& [dn, name] : cases) EXPECT_EQ(CommonNameFromDN(dn), name) << dn;
}

}  // namespace
}  // namespace kx::test
