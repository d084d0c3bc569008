// Configuration areas over a real store: heartbeats and their monitors, the
// open LLP listeners, custom modifiers and backup jobs, the HTML display's
// ranges and precedence list, the e-mail addresses, and the settings that hold HL7 values.
#include <gtest/gtest.h>

#include <filesystem>

#include <mutex>
#include <regex>

#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Immutable.h"
#include "hl7/HL7Library.h"
#include "hl7/HL7ValueTexts.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"

namespace kx::test {
namespace {

class TAreaSettingsTest : public TConfigAreaFixture {
 protected:
  // The sender address is built from the HL7 registrar's identities.
  void RegisterLibraries() override {
    TConfigAreaFixture::RegisterLibraries();
    RegisterHL7Once();
  }
  void SetUp() override {
    TConfigAreaFixture::SetUp();
    Start();
  }
  static std::string Lines(const TStrings& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) text += (i ? "," : "") + list[i];
    return text;
  }
};

TEST_F(TAreaSettingsTest, ANewContactPutsTheLastAlertAMonthBack) {
  struct TCase {
    int Month, Day, AlertMonth, AlertDay;
  };
  // 2027 is no leap year; the day is clipped to the shorter month's end.
  const TCase cases[] = {{3, 31, 2, 28}, {3, 15, 2, 15}, {1, 31, 12, 31}, {5, 31, 4, 30}};
  IHeartbeatPtr own = Root()->GetHeartBeat();
  EXPECT_EQ(own->GetSectionName(), "HEARTBEAT");
  EXPECT_EQ(own->LastConnection(), 0.0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Month * 100 + c.Day);
    const TDateTime contact = EncodeDateTime(2027, c.Month, c.Day, 12, 0, 0, 0);
    own->SetLastConnection(contact);
    const int alertYear = c.AlertMonth > c.Month ? 2026 : 2027;
    EXPECT_DOUBLE_EQ(own->LastConnection(), contact);
    EXPECT_DOUBLE_EQ(own->LastEmailTime(),
                     EncodeDateTime(alertYear, c.AlertMonth, c.AlertDay, 12, 0, 0, 0));
  }
  EXPECT_EQ(Sqlite("SELECT count(*) FROM Sections WHERE SectionName = 'HEARTBEAT';"), "1\n");
}

TEST_F(TAreaSettingsTest, MonitorsAreKeysAndEachHasItsOwnSection) {
  IHeartbeatMonitorsPtr monitors = Root()->GetHeartbeatMonitors();
  // Asking for a monitor names its section but does not list it.
  IHeartbeatPtr unlisted = monitors->GetMonitor("X");
  EXPECT_EQ(unlisted->GetSectionName(), "HEARTBEAT-X");
  EXPECT_EQ(Storage()->ReadString("HEARTBEAT-X", "KEY_NAME", ""), "X");
  EXPECT_EQ(monitors->GetCount(), 0);
  monitors->AddMonitor("LabA")->SetHeartbeatInterval(5);
  monitors->AddMonitor("LabB");
  EXPECT_EQ(monitors->GetCount(), 2);
  EXPECT_EQ(monitors->GetList(0)->HeartbeatInterval(), 5);
  EXPECT_EQ(monitors->GetList(1)->GetSectionName(), "HEARTBEAT-LabB");
  EXPECT_THROW(monitors->GetList(2), Exception);
  monitors->DeleteMonitor("LabA");
  EXPECT_EQ(monitors->GetCount(), 1);
  // The settings stay until the heartbeat itself is erased.
  EXPECT_EQ(monitors->GetMonitor("LabA")->HeartbeatInterval(), 5);
  monitors->GetMonitor("LabA")->EraseHeartbeat();
  EXPECT_FALSE(Storage()->SectionExists("HEARTBEAT-LabA"));

  TStringList contacts;
  contacts.Add("ops@example.org");
  contacts.Add("on call@example.org");
  unlisted->SetContactList(contacts);
  TStringList read;
  read.Add("kept");
  unlisted->GetContactList(read);
  EXPECT_EQ(Lines(read), "kept,ops@example.org,on call@example.org");
}

TEST_F(TAreaSettingsTest, ListenersAreTheSectionsWithTheirPrefix) {
  IkxStoragePtr storage = Storage();
  for (const char* section : {"LLPLISTENER\\A", "OTHER", "LLPLISTENER\\B", "llplistener\\C"})
    storage->WriteString(section, "PORT", "1");
  storage->WriteString("GENERAL", "X", "1");
  IOpenLLPConfigPtr llp = Root()->GetOpenLLPConfig();
  EXPECT_EQ(llp->GetListenerCount(), 2);
  TStringList names;
  names.Add("kept");
  llp->GetListenerNames(names);
  EXPECT_EQ(Lines(names), "kept,LLPLISTENER\\A,LLPLISTENER\\B");

  auto missing = llp->GetListener("LLPLISTENER\\NONE");
  EXPECT_EQ(missing->Port(), 0);
  EXPECT_EQ(missing->MaxConnections(), 2);
  EXPECT_EQ(missing->Username(), "");
  EXPECT_EQ(missing->Password(), "");

  try {
    llp->DeleteListener("GENERAL");
    ADD_FAILURE() << "deleted";
  } catch (const Exception& e) {
    EXPECT_EQ(ExceptionMessage(e), "Invalid key");
  }
  EXPECT_TRUE(storage->SectionExists("GENERAL"));
  EXPECT_THROW(llp->SaveListener("OTHER", TkxInterfacedObject::Create<TLLPListenConfig>("OTHER")),
               EAssertionFailed);
  EXPECT_THROW(llp->SaveListener("LLPLISTENER\\D", nullptr), EAssertionFailed);
  EXPECT_FALSE(storage->SectionExists("LLPLISTENER\\D"));
  EXPECT_EQ(storage->ReadString("OTHER", "PASSWORD", "none"), "none");
  llp->DeleteListener("LLPLISTENER\\A");
  EXPECT_EQ(llp->GetListenerCount(), 1);
}

TEST_F(TAreaSettingsTest, CustomModifiersAndBackupJobs) {
  IModifierConfigPtr modifiers = Root()->GetModifierConfig();
  modifiers->SetCustomModifier("LabFix", "A,B,\"C D\"");
  modifiers->SetCustomModifier("Other", "X");
  TStringList names;
  modifiers->GetCustomModifierNames(names);
  EXPECT_EQ(Lines(names), "LabFix,Other");
  EXPECT_EQ(modifiers->GetCustomModifier("LabFix"), "A,B,\"C D\"");
  modifiers->DeleteCustomModifier("LabFix");
  EXPECT_EQ(modifiers->GetCustomModifier("LabFix"), "");

  Storage()->WriteString("nightly/DBBACKUP", "TargetServerName", "db2");
  IDBBackupConfigPtr nightly = Root()->GetDBBackupConfig("nightly");
  EXPECT_EQ(nightly->TargetServerName(), "db2");
  EXPECT_EQ(nightly->SourceBackupFileName(), "");
  EXPECT_EQ(Root()->GetDBBackupConfig("weekly")->TargetServerName(), "");
}

TEST_F(TAreaSettingsTest, DisplayRangesKeepOutOfRangeValuesOut) {
  IHTMLConfigPtr html = Root()->GetHTMLConfig();
  struct TCase {
    int32_t Value;
    bool Stored;
  };
  const TCase percents[] = {{10, true}, {9, false}, {100, true}, {101, false}, {-1, false}};
  for (const TCase& c : percents) {
    SCOPED_TRACE(c.Value);
    const int32_t before = html->ImagePercent();
    html->SetImagePercent(c.Value);
    EXPECT_EQ(html->ImagePercent(), c.Stored ? c.Value : before);
  }
  const TCase widths[] = {{300, true}, {299, false}, {4096, true}, {4097, false}};
  for (const TCase& c : widths) {
    SCOPED_TRACE(c.Value);
    const int32_t before = html->RenderWidth();
    html->SetRenderWidth(c.Value);
    EXPECT_EQ(html->RenderWidth(), c.Stored ? c.Value : before);
  }
}

TEST_F(TAreaSettingsTest, DisplayPrecedenceKeepsKnownTypesInTheCallersOrder) {
  IHTMLConfigPtr html = Root()->GetHTMLConfig();
  struct TCase {
    const char* Stored;
    const char* Read;
  };
  const TCase cases[] = {
      {"", "ATOMIC,HTML,HTML_FULL,IMAGE,PDF,RTF,TXT,OTHER"},
      {"PDF,NOTATYPE", "PDF,ATOMIC,HTML,HTML_FULL,IMAGE,RTF,TXT,OTHER"},
      {"pdf,txt", "pdf,txt,ATOMIC,HTML,HTML_FULL,IMAGE,RTF,OTHER"},
      {"RTF,RTF", "RTF,RTF,ATOMIC,HTML,HTML_FULL,IMAGE,PDF,TXT,OTHER"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    Storage()->WriteString("HTML", "DISPLAY_SEGMENT_TYPE_PRECEDENCE", c.Stored);
    TStringList list;
    list.Add("dropped");
    html->GetDisplaySegmentTypePrecedence(list, false);
    EXPECT_EQ(Lines(list), c.Read);
    html->GetDisplaySegmentTypePrecedence(list, true);
    EXPECT_EQ(Lines(list), "ATOMIC,HTML,HTML_FULL,IMAGE,PDF,RTF,TXT,OTHER");
  }
  TStringList set;
  set.Add("TXT");
  set.Add("junk");
  html->SetDisplaySegmentTypePrecedence(set);
  EXPECT_EQ(Lines(set), "TXT,ATOMIC,HTML,HTML_FULL,IMAGE,PDF,RTF,OTHER");
  EXPECT_EQ(Storage()->ReadString("HTML", "DISPLAY_SEGMENT_TYPE_PRECEDENCE", ""),
            "TXT,ATOMIC,HTML,HTML_FULL,IMAGE,PDF,RTF,OTHER");
}

// Nothing points at an outside address, relay, domain list or program until
// an administrator configures it.
TEST_F(TAreaSettingsTest, AFreshStoreNamesNoOutsideDefaults) {
  IEmailConfigPtr mail = Root()->GetEMailConfig();
  IHTMLConfigPtr html = Root()->GetHTMLConfig();
  EXPECT_EQ(mail->Admin(), "");
  EXPECT_EQ(mail->SMTPHost(), "");
  EXPECT_EQ(mail->AllowedSourceIPNetworks(), "");
  EXPECT_EQ(html->TrustedInsecureDomains(), "");
  EXPECT_EQ(html->FDFToPDFMergerInstallationDir(), "");
  EXPECT_EQ(html->ImagePercent(), 50);
  EXPECT_EQ(html->RenderWidth(), 850);
  EXPECT_EQ(html->MonospacedFont(), "Consolas");
}

TEST_F(TAreaSettingsTest, OnlyValidMailAddressesAreAnswered) {
  IEmailConfigPtr mail = Root()->GetEMailConfig();
  struct TCase {
    const char* Stored;
    const char* Admin;
  };
  const TCase cases[] = {
      {"admin@lab.example.org", "admin@lab.example.org"},
      {"no-at-sign", ""},
      {"a@nodot", ""},
      {"a b@lab.example.org", ""},
      {"first.last_1@x-y.example", "first.last_1@x-y.example"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    mail->SetAdmin(c.Stored);
    EXPECT_EQ(mail->Admin(), c.Admin);
  }
  mail->SetMailDomain("mail.example.org");
  mail->SetFrom("server@lab.example.org");
  EXPECT_EQ(mail->From(), "server@lab.example.org");
  mail->SetFrom("not valid");
  const std::string built = mail->From();
  EXPECT_NE(built, "not valid");
  // Namespaces reduced to the characters an address allows, then the domain.
  EXPECT_TRUE(std::regex_match(
                  built, std::regex(R"([-._A-Za-z0-9]+@[-._A-Za-z0-9]+\.mail\.example\.org)")) ||
              built == "unknown@mail.example.org")
      << built;
}

TEST_F(TAreaSettingsTest, CaptureUpgradeServersAndOrders) {
  ICaptureMessagePtr capture = Root()->GetCaptureMessage();
  Storage()->WriteString("CAPTURE SETTINGS", "SEARCH_STRING", "RE:Report");
  EXPECT_EQ(capture->SearchString(), "re:report");
  capture->SetSearchString("FW:");
  EXPECT_EQ(Storage()->ReadString("CAPTURE SETTINGS", "SEARCH_STRING", ""), "fw:");
  capture->SetIgnoredProvIDs({"A", "B C"});
  EXPECT_EQ(Storage()->ReadString("CAPTURE_MESSAGE", "IGNORED_PROV_IDs", ""), "A,\"B C\"");
  EXPECT_EQ(capture->IgnoredProvIDs(), (std::vector<std::string>{"A", "B C"}));
  EXPECT_EQ(capture->HotKey(), "F11");

  EXPECT_EQ(Root()->GetUpgradeConfig()->Frequency(), 1);
  EXPECT_TRUE(Root()->GetUpgradeConfig()->Enabled());

  ISpecificServerConfigPtr servers = Root()->GetSpecificServerConfig();
  std::shared_ptr<IHL7HD> master = servers->GetMasterFilesServerHD();
  EXPECT_EQ(master->GetNameSpaceID(), "Master Repository Service");
  EXPECT_EQ(master->GetUniversalID(), "F7DCADA8-AB2F-4058-BC5A-9A13ECDB594F");
  EXPECT_EQ(master->GetUniversalIDType(), "GUID");
  servers->SetMasterFiles("MASTER^1.2.3^ISO");
  master = servers->GetMasterFilesServerHD();
  EXPECT_EQ(master->GetNameSpaceID(), "MASTER");
  EXPECT_EQ(master->GetUniversalID(), "1.2.3");

  IOrderConfigPtr orders = Root()->GetOrderConfig();
  EXPECT_EQ(orders->OrderDefaultSpecimenSite(), "BLDV");
  EXPECT_EQ(orders->OldCount(), 10);
  EXPECT_EQ(orders->PathLab(), nullptr);
  TStringList groups;
  groups.Add("Renal=UEC,\"Urine MCS\"");
  groups.Add("Liver=LFT");
  orders->SetOrderGroups(groups);
  TStringList members;
  members.Add("dropped");
  orders->GetOrderGroup("Renal", members);
  EXPECT_EQ(Lines(members), "UEC,Urine MCS");
  TStringList read;
  orders->GetOrderGroups(read);
  EXPECT_EQ(Lines(read), "Renal=UEC,\"Urine MCS\",Liver=LFT");
  orders->SetOrderGroups(TStringList());
  EXPECT_FALSE(Storage()->SectionExists("ORDER_GROUPS"));
}

TEST_F(TAreaSettingsTest, TelephoneDefaultsFollowTheCountry) {
  IEditingDefaultsPtr defaults = Root()->GetEditingDefaults();
  struct TCase {
    const char* Country;
    const char* Area;
    const char* CountryCode;
    const char* Mobile;
  };
  const TCase cases[] = {{"AUS", "07", "61", "04"},
                         {"NZL", "09", "64", "2"},
                         {"GBR", "09", "", ""},
                         {"aus", "09", "", ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Country);
    defaults->SetCountryISO3166_1(c.Country);
    EXPECT_EQ(defaults->AreaCode(), c.Area);
    EXPECT_EQ(defaults->CountryCode(), c.CountryCode);
    EXPECT_EQ(defaults->MobileAreaCode(), c.Mobile);
  }
  defaults->SetAreaCode("03");
  EXPECT_EQ(defaults->AreaCode(), "03");
}

TEST_F(TAreaSettingsTest, ScanFoldersFallBackOnTheLegacyFileThenTheMainFolder) {
  IScanReportsConfigPtr scan = Root()->GetScanReportsConfig();
  const std::string main = GetFramework()->MainDirectory();
  // Nothing stored and no legacy file: SCAN and SCAN/OLD of the main folder, made.
  EXPECT_EQ(scan->ScanSavePath(), main + "SCAN/");
  EXPECT_EQ(scan->ScanArchivePath(), main + "SCAN/OLD/");
  EXPECT_TRUE(std::filesystem::is_directory(main + "SCAN/OLD"));
  // The legacy scanner file in the main folder comes before the built folder.
  WriteText("OV_Twain", "[TWAIN]\nIN DIRECTORY=/srv/scans/in\n");
  EXPECT_EQ(scan->ScanSavePath(), "/srv/scans/in");
  EXPECT_EQ(scan->ScanArchivePath(), main + "SCAN/OLD/");
  // A stored folder wins, and its setter keeps the legacy file in step.
  scan->SetScanArchivePath("/srv/scans/old");
  EXPECT_EQ(scan->ScanArchivePath(), "/srv/scans/old");
  TMemIniFile legacy(main + "OV_Twain");
  EXPECT_EQ(legacy.ReadString("TWAIN", "ARCHIVE DIRECTORY", ""), "/srv/scans/old");
  EXPECT_EQ(legacy.ReadString("TWAIN", "IN DIRECTORY", ""), "/srv/scans/in");
}

TEST_F(TAreaSettingsTest, ScanFormatsKindsAndConformanceAsStored) {
  IScanReportsConfigPtr scan = Root()->GetScanReportsConfig();
  const struct {
    const char* written;
    const char* stored;
  } formats[] = {{"tfPDF", "tfPDF"}, {"tfHTML", "tfHTML"}, {"tfMHTML", "tfMHTML"},
                 {"tfJPG", "tfPDF"}, {"tfTiff", "tfPDF"},  {"tfScannedImage", "tfPDF"}};
  for (const auto& f : formats) {
    scan->SetScanTargetType(f.written);
    EXPECT_EQ(Storage()->ReadString("SCAN_SECTION", "SCAN_TARGET_TYPE", ""), f.stored);
    Storage()->WriteString("SCAN_SECTION", "SCAN_TARGET_TYPE", f.written);
    EXPECT_EQ(scan->ScanTargetType(), f.stored) << f.written;
  }
  EXPECT_EQ(scan->ScanReportType(), "srtImagesLink");
  scan->SetScanReportType("srtAllReports");
  EXPECT_EQ(scan->ScanReportType(), "srtAllReports");
  Storage()->WriteString("SCAN_SECTION", "SCAN_REPORT_TYPES", "srtEverything");
  EXPECT_EQ(scan->ScanReportType(), "srtImagesLink");
  scan->ResetScanReportType();
  EXPECT_FALSE(Storage()->ValueExists("SCAN_SECTION", "SCAN_REPORT_TYPES"));

  EXPECT_TRUE(scan->ReportScanningPDFConformance());
  scan->SetReportScanningPDFConformance(false);
  EXPECT_EQ(Storage()->ReadString("GENERAL", "REPORT_SCANNING_PDF_CONFORMANCE", ""), "NONE");
  EXPECT_FALSE(scan->ReportScanningPDFConformance());
  Storage()->WriteString("GENERAL", "REPORT_SCANNING_PDF_CONFORMANCE", "pdfa-level_a");
  EXPECT_FALSE(scan->ReportScanningPDFConformance());
  scan->SetReportScanningPDFConformance(true);
  EXPECT_EQ(Storage()->ReadString("GENERAL", "REPORT_SCANNING_PDF_CONFORMANCE", ""),
            "PDFA-LEVEL_A");
  EXPECT_EQ(scan->ScanCDAStyleSheet(), "ssNehta");
  EXPECT_EQ(scan->ScanMaxImageSize(), 100);
}

TEST_F(TAreaSettingsTest, EditingModelAreasAndDefaults) {
  IHL7EditingConfigPtr editing = Root()->GetEditingModelConfig();
  EXPECT_EQ(editing->AreasOfInterest(), (std::vector<std::string>{"raPhysician", "raSurgical"}));
  // Unknown names drop out; areas are written once each, in their order.
  editing->SetAreasOfInterest({"raPsychiatry", "raNope", "raPhysician", "raPsychiatry"});
  EXPECT_EQ(Storage()->ReadString("COMSERVER", "AREAS_OF_INTEREST", ""),
            "raPhysician,raPsychiatry");
  Storage()->WriteString("COMSERVER", "AREAS_OF_INTEREST", "raNursing,bogus,raEndoscopy");
  EXPECT_EQ(editing->AreasOfInterest(), (std::vector<std::string>{"raEndoscopy", "raNursing"}));
  editing->SetAreasOfInterest({});
  EXPECT_TRUE(editing->AreasOfInterest().empty());

  const auto areas = editing->GetClinicalAreaList();
  ASSERT_EQ(areas.size(), 16u);
  EXPECT_EQ(areas[13], (std::pair<std::string, int32_t>{"Gynaecology", 14}));
  EXPECT_EQ(areas[14], (std::pair<std::string, int32_t>{"Allied Health", 13}));

  EXPECT_EQ(editing->ClinicalArea(), "PHY");
  EXPECT_EQ(editing->ReportName(), "11488-4");
  EXPECT_EQ(editing->RTFMaximumSize(), 4096000);
  EXPECT_TRUE(editing->ImportInstrumentOBXWithObservResultStatusX());
  editing->SetUseMedicationCapableEMREditor(true);
  EXPECT_TRUE(Storage()->ReadBool("EMR_EDITOR", "USE_MEDICATION_CAPABLE_EMR_EDITOR", false));
  editing->SetReportsForEditing({"Consult", "Discharge"});
  EXPECT_EQ(editing->ReportsForEditing(), (std::vector<std::string>{"Consult", "Discharge"}));
}

// The ticker is each user's own: it lives in the user storage, not the main one.
TEST_F(TAreaSettingsTest, TheTickerIsKeptPerUser) {
  ITickerConfigPtr ticker = Root()->GetTickerConfig();
  EXPECT_EQ(ticker->Speed(), 20);
  ticker->SetSpeed(35);
  EXPECT_EQ(ticker->Speed(), 35);
  EXPECT_EQ(GetFramework()->Store()->UserStorage()->ReadInteger("TICKER", "SPEED", 0), 35);
  EXPECT_FALSE(Storage()->ValueExists("TICKER", "SPEED"));
}

TEST_F(TAreaSettingsTest, NotificationUsersAreKeptAsRecordsOfKeys) {
  IDocumentNotificationConfigPtr notification = Root()->GetDocumentNotificationConfig();
  EXPECT_EQ(notification->RunIntervalSeconds(), 60);
  EXPECT_EQ(notification->SendIntervalMinutes(), 10);
  EXPECT_FALSE(notification->NotificationUserExists(""));
  notification->SetSenderEmail("results@lab.example.org");
  TNotificationUser ann;
  ann.Enabled = true;
  ann.Address = "ann@example.org";
  ann.DocumentCount = 3;
  ann.Salt = "s1";
  notification->SetNotificationUser("Ann", ann, false);
  ann.Salt = "changed";
  ann.DocumentCount = 4;
  notification->SetNotificationUser("Ann", ann, true);
  Storage()->WriteString("DocumentNotification", "user_Bob", "0");
  Storage()->WriteString("DocumentNotification", "user_Cy", "1");

  TStringList names;
  names.Add("dropped");
  notification->ListNotificationUsers(names);
  EXPECT_EQ(Lines(names), "Ann,Bob,Cy");
  TNotificationUser read;
  ASSERT_TRUE(notification->GetNotificationUser("Ann", read));
  EXPECT_TRUE(read.Enabled);
  EXPECT_EQ(read.Address, "ann@example.org");
  EXPECT_EQ(read.DocumentCount, 4);
  EXPECT_EQ(read.Salt, "s1");
  // A user whose only key is user_<name> exists with an empty record.
  ASSERT_TRUE(notification->GetNotificationUser("Bob", read));
  EXPECT_EQ(read.Address, "");
  EXPECT_EQ(read.DocumentCount, 0);
  EXPECT_FALSE(notification->GetNotificationUser("Nobody", read));

  TStringList keep;
  keep.Add("ann");
  keep.Add("CY");
  notification->RemoveNotificationUsersExcept(keep);
  names.Clear();
  notification->ListNotificationUsers(names);
  EXPECT_EQ(Lines(names), "Ann,Cy");
  notification->DeleteNotificationUser("Ann");
  EXPECT_EQ(Sqlite("SELECT count(*) FROM Keys WHERE KeyName LIKE '%Ann';"), "0\n");
  EXPECT_EQ(notification->SenderEmail(), "results@lab.example.org");
}

// Settings that hold HL7 values as text (HD lists, XCN values and lists), read
// and written through the HL7 value conversions.
TEST_F(TAreaSettingsTest, HDListSettingsKeepEveryHDAndTheirText) {
  Storage()->WriteString("SERVER", "ADTSUBSCRIBERS", "LAB^1.2.3^ISO~GP");
  const auto subscribers = Root()->GetServerParameters()->ADTSubscribers();
  ASSERT_NE(subscribers, nullptr);
  ASSERT_EQ(subscribers->GetCount(), 2);
  EXPECT_EQ(subscribers->GetItem(0)->GetUniversalID(), "1.2.3");
  EXPECT_EQ(subscribers->GetItem(1)->GetNameSpaceID(), "GP");

  subscribers->Add(TextToHD("NEW^9.9^ISO"));
  Root()->GetServerParameters()->SetADTSubscribers(subscribers);
  EXPECT_EQ(Storage()->ReadString("SERVER", "ADTSUBSCRIBERS", ""), "LAB^1.2.3^ISO~GP~NEW^9.9^ISO");
  EXPECT_EQ(Root()->GetServerParameters()->ADTSubscribers()->GetCount(), 3);
}

TEST_F(TAreaSettingsTest, DeliveryReportUsersTakeEachProviderOnce) {
  const auto delivery = Root()->GetDeliveryConfig();
  const IHL7XCNPtr provider = TextToXCN("2123456Y^Smith^Ann");
  delivery->AddDeliveryReportUser(provider);
  delivery->AddDeliveryReportUser(TextToXCN("2123456y^Smith^Ann"));
  delivery->AddDeliveryReportUser(TextToXCN("not-a-provider^Jones"));
  EXPECT_EQ(Storage()->ReadString("DELIVERY_REPORTS", "USERSFORREPORT", ""), "2123456Y^Smith^Ann");
  const auto users = delivery->UsersForReport();
  ASSERT_EQ(users->GetCount(), 1);
  EXPECT_EQ(users->GetItem(0)->GetFamilyName(), "Smith");
}

TEST_F(TAreaSettingsTest, XCNSettingsRoundTripAndAnEmptyOneIsNone) {
  const auto delivery = Root()->GetDeliveryConfig();
  EXPECT_EQ(delivery->NonRoutableXCN(), nullptr);
  delivery->SetNonRoutableXCN(TextToXCN("77^Doe^J\\S\\K"));
  EXPECT_EQ(Storage()->ReadString("NON_ROUTABLE", "NON_ROUTABLE_XCN", ""), "77^Doe^J\\S\\K");
  EXPECT_EQ(delivery->NonRoutableXCN()->GetGivenName(), "J^K");
}

TEST_F(TAreaSettingsTest, CancerRegistryHDAndProvidersKeepTheirHL7Text) {
  const auto servers = Root()->GetSpecificServerConfig();
  // Nothing stored: empty decoders, never none.
  ASSERT_NE(servers->CancerRegHD(), nullptr);
  EXPECT_EQ(servers->CancerRegHD()->GetCount(), 0);
  ASSERT_NE(servers->CancerRegXCN(), nullptr);
  EXPECT_EQ(servers->CancerRegXCN()->GetCount(), 0);

  const auto registry = HL7ValueTexts()->HDListFromText("REG^1.2.36.1^ISO~ALT");
  servers->SetCancerRegHD(registry);
  EXPECT_EQ(Storage()->ReadString("SERVER", "CANCER_REG_HD", ""), "REG^1.2.36.1^ISO~ALT");
  const auto read = servers->CancerRegHD();
  ASSERT_EQ(read->GetCount(), 2);
  EXPECT_EQ(read->GetItem(0)->GetUniversalIDType(), "ISO");
  EXPECT_EQ(read->GetItem(1)->GetNameSpaceID(), "ALT");
  // A list of another kind keeps its items rather than clearing the registry.
  servers->SetCancerRegHD(
      TkxInterfacedObject::Create<THDImmutableList>(*HL7ValueTexts()->HDListFromText("ONLY^9^L")));
  EXPECT_EQ(Storage()->ReadString("SERVER", "CANCER_REG_HD", "unset"), "ONLY^9^L");
  servers->SetCancerRegHD(nullptr);
  EXPECT_EQ(Storage()->ReadString("SERVER", "CANCER_REG_HD", "unset"), "");

  // Escapes survive: the separator inside a given name is stored escaped.
  const auto contacts = HL7ValueTexts()->XCNListFromText("11^Smith^Ann~22^Doe^J\\S\\K");
  servers->SetCancerRegXCN(contacts);
  EXPECT_EQ(Storage()->ReadString("SERVER", "CANCER_REG_XCN", ""), "11^Smith^Ann~22^Doe^J\\S\\K");
  const auto providers = servers->CancerRegXCN();
  ASSERT_EQ(providers->GetCount(), 2);
  EXPECT_EQ(providers->GetItem(0)->GetIDNumber(), "11");
  EXPECT_EQ(providers->GetItem(1)->GetGivenName(), "J^K");
  servers->SetCancerRegXCN(nullptr);
  EXPECT_EQ(servers->CancerRegXCN()->GetCount(), 0);
}

TEST_F(TAreaSettingsTest, SendOutReportsMatchAnyStoredCodeOfTheirName) {
  const auto orders = Root()->GetOrderConfig();
  TStringList reports;
  reports.Add("Histology=88304^Surgical pathology^LN~H1^Histo^L");
  reports.Add("Empty=");
  orders->SetSendOutReports(reports);
  struct TCase {
    const char* Name;
    const char* Report;
    const char* Code;
    bool Expected;
  };
  const TCase cases[] = {
      {"first code, other text", "Histology", "88304^Histopathology^LN", true},
      {"second code", "Histology", "H1^^L", true},
      {"code through its alternate", "Histology", "Z9^^99X^H1^^L", true},
      {"same code, other system", "Histology", "88304^^SNM", false},
      {"coding system differs in case", "Histology", "H1^^l", false},
      {"name not stored", "Cytology", "88304^^LN", false},
      {"name stored empty", "Empty", "88304^^LN", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(orders->IsSendOutReport(c.Report, TextToCE(c.Code)), c.Expected);
  }
  EXPECT_FALSE(orders->IsSendOutReport("Histology", nullptr));
}

TEST_F(TAreaSettingsTest, UserListsAreBuiltFromNameValueLines) {
  Storage()->WriteString("REPORT_USERS", "11", "Smith^Ann");
  Storage()->WriteString("REPORT_USERS", "22", "Jones");
  const auto users = Root()->GetDeliveryConfig()->GetUserList("REPORT_USERS");
  ASSERT_EQ(users->GetCount(), 2);
  EXPECT_EQ(XCNToText(users->GetItem(0)), "11^Smith^Ann");
  EXPECT_EQ(XCNToText(users->GetItem(1)), "22^Jones");
}

}  // namespace
}  // namespace kx::test
