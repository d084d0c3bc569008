// The operations of the service, clinical and tool areas beyond plain keys,
// over a real store: fallbacks to the keys of earlier releases, per-name
// sections, lists and maps kept in sections of their own, values derived on
// reading, and settings shared with the machine's store.
#include <gtest/gtest.h>

#include <mutex>
#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"

#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Library.h"
#include "hl7/HL7ListsIntf.h"
#include "hl7/HL7ValueTexts.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "sqlite/SharedSQLiteStore.h"

namespace kx::test {
namespace {

class TServiceAreasTest : public TConfigAreaFixture {
 protected:
  void RegisterLibraries() override {
    TConfigAreaFixture::RegisterLibraries();
    RegisterHL7Once();
  }
  void SetUp() override {
    TConfigAreaFixture::SetUp();
    SetCommonDirectory(FFolder + "common/");
    RegisterSharedSQLiteStore();
    Start();
  }
  void TearDown() override {
    TConfigAreaFixture::TearDown();
    SetCommonDirectory(DefaultCommonDirectory);
  }
  static std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "|" : "") + items[i];
    return text;
  }
  IkxStoragePtr Shared() { return GetFramework()->SharedStorage(); }
};

TEST_F(TServiceAreasTest, AnAckSubscriberNeedsItsProcessorClass) {
  IAckSubscribersConfigPtr subscribers = Root()->GetAckSubscribersConfig();
  ASSERT_NE(subscribers->Subscribers(), nullptr);
  EXPECT_EQ(subscribers->Subscribers()->GetCount(), 0);

  auto hd = HL7ValueTexts()->HDListFromText("LAB^1.2.36.1^ISO")->GetItem(0);
  IAckSubscriberConfigPtr lab = subscribers->GetSubscriberConfig(hd);
  EXPECT_EQ(lab->SectionName(), "ACK_SUBSCRIBER_HD_LAB^1.2.36.1^ISO");
  EXPECT_FALSE(lab->Enabled());
  EXPECT_EQ(lab->NSWHealthServiceVersion(), "1");
  EXPECT_EQ(lab->NSWHealthSourceSystem(), "Orvane");
  for (const char* stored : {static_cast<const char*>(nullptr), ""}) {
    if (stored) Storage()->WriteString(lab->SectionName(), "AckProcessorClassname", stored);
    try {
      lab->AckProcessorClassname();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(
          ExceptionMessage(e),
          "No AckProcessorClassname configured for section ACK_SUBSCRIBER_HD_LAB^1.2.36.1^ISO");
    }
  }
  lab->SetAckProcessorClassname("TProxyAckRelay");
  lab->SetOriginalMSHUsernameFilter(" \tlabuser\t ");
  EXPECT_EQ(Storage()->ReadString(lab->SectionName(), "OriginalMSHUsernameFilter", ""),
            " \tlabuser\t ");
  // Another object for an HD of the same text shares the section.
  auto again = subscribers->GetSubscriberConfig(
      HL7ValueTexts()->HDListFromText("LAB^1.2.36.1^ISO")->GetItem(0));
  EXPECT_EQ(again->AckProcessorClassname(), "TProxyAckRelay");
  EXPECT_EQ(again->OriginalMSHUsernameFilter(), "labuser");

  auto bare = subscribers->GetSubscriberConfig(HL7ValueTexts()->HDListFromText("GP")->GetItem(0));
  EXPECT_EQ(bare->SectionName(), "ACK_SUBSCRIBER_HD_GP");

  subscribers->SetSubscribers(HL7ValueTexts()->HDListFromText("LAB^1.2.36.1^ISO~GP"));
  EXPECT_EQ(Storage()->ReadString("ACK_SUBSCRIBERS", "ACK_SUBSCRIBERS", ""), "LAB^1.2.36.1^ISO~GP");
  auto read = subscribers->Subscribers();
  ASSERT_EQ(read->GetCount(), 2);
  EXPECT_EQ(read->GetItem(0)->GetUniversalID(), "1.2.36.1");
  EXPECT_EQ(read->GetItem(0)->GetUniversalIDType(), "ISO");
  EXPECT_EQ(read->GetItem(1)->GetNameSpaceID(), "GP");
}

TEST_F(TServiceAreasTest, DocumentFiltersAndViewsKeepTheirOwnDefaults) {
  IMyHealthRecordConfigPtr mhr = Root()->GetMyHealthRecordConfig();
  const std::vector<std::string> filters = mhr->DefaultFilters();
  ASSERT_EQ(filters.size(), 15u);
  EXPECT_EQ(filters.front(), "60591-5");
  EXPECT_EQ(filters[6], "100.16671");
  EXPECT_EQ(filters.back(), "100.16975");
  mhr->SetDefaultFilters({"60591-5"});
  EXPECT_EQ(Joined(mhr->DefaultFilters()), "60591-5");
  mhr->SetDefaultFilters({});
  EXPECT_EQ(mhr->DefaultFilters().size(), 15u);

  EXPECT_EQ(Joined(mhr->DisplayedViews()), "Pathology Report|Diagnostic Imaging");
  mhr->SetDisplayedViews({"Pathology Report", "a, b", "say \"hi\""});
  EXPECT_EQ(Joined(mhr->DisplayedViews()), "Pathology Report|a, b|say \"hi\"");
  mhr->SetDisplayedViews({});
  EXPECT_EQ(mhr->DisplayedViews().size(), 0u);
  Storage()->WriteString("MY_HEALTH_RECORD", "DISPLAYED_VIEWS", "Pathology Report,X");
  EXPECT_EQ(Joined(mhr->DisplayedViews()), "Pathology|Report|X");
}

TEST_F(TServiceAreasTest, CertificateNamesFallBackToTheirOlderKeys) {
  IkxStoragePtr storage = Storage();
  ISMDAgentConfigPtr smd = Root()->GetSMDAgentConfig();
  EXPECT_EQ(smd->AgentCertificate(), "");
  storage->WriteString("SMD", "AgentCertificate", "CN=agent.example.org,O=Lab,C=AU");
  EXPECT_EQ(smd->AgentCertificate(), "agent.example.org");
  storage->WriteString("SMD", "AgentCertificate", "O=Lab without name");
  EXPECT_EQ(smd->AgentCertificate(), "O=Lab without name");
  smd->SetAgentCertificate("new.example.org");
  EXPECT_EQ(smd->AgentCertificate(), "new.example.org");
  EXPECT_EQ(storage->ReadString("SMD", "AgentCertificate", ""), "O=Lab without name");

  // The server CA kept its name in section CA; other instances have no such past.
  storage->WriteString("CA", "CommonName", "Old Server CA");
  EXPECT_EQ(Root()->GetCAConfig("OV_SERVER_CA")->CommonName(), "Old Server CA");
  EXPECT_EQ(Root()->GetCAConfig("ov_server_ca")->CommonName(), "");
  EXPECT_EQ(Root()->GetCAConfig("LAB")->CommonName(), "");
  Root()->GetCAConfig("OV_SERVER_CA")->SetCommonName("Server CA G2");
  EXPECT_EQ(storage->ReadString("CA_OV_SERVER_CA", "CommonName", ""), "Server CA G2");
  EXPECT_EQ(Root()->GetCAConfig("OV_SERVER_CA")->CommonName(), "Server CA G2");

  IUpgradeHistoryPtr history = Root()->GetUpgradeHistory();
  history->SetInstalledAdminCAUser(-1, true);
  EXPECT_TRUE(storage->ReadBool("Upgrade_History", "InstalledAdminCAUser", false));
  EXPECT_TRUE(history->InstalledAdminCAUser(0));
  EXPECT_FALSE(history->InstalledAdminCAUser(2));
  history->SetInstalledAdminCAUser(2, true);
  EXPECT_TRUE(storage->ReadBool("Upgrade_History", "InstalledAdminCAUser2", false));

  IOVServerCAConfigPtr serverCA = Root()->GetOVServerCAConfig();
  serverCA->SetHDsAuthorisedForCommonNamesMap({"lab.example.org=LAB^1.2^ISO", "gp=GP"});
  EXPECT_EQ(Joined(serverCA->HDsAuthorisedForCommonNamesMap()),
            "lab.example.org=LAB^1.2^ISO|gp=GP");
}

TEST_F(TServiceAreasTest, ThePurgeIntervalHasAKeyOfItsOwn) {
  ISMDAgentConfigPtr smd = Root()->GetSMDAgentConfig();
  smd->SetPurgeUnsuccessfulSIMDTransactionsMinutesAfterExpiry(720);
  EXPECT_EQ(smd->PurgeUnsuccessfulSIMDTransactionsMinutesAfterExpiry(), 720);
  EXPECT_EQ(smd->PurgeUnsuccessfulSIMDTransactionsPeriodMinutes(), 60);
  smd->SetPurgeUnsuccessfulSIMDTransactionsPeriodMinutes(-1);
  EXPECT_EQ(smd->PurgeUnsuccessfulSIMDTransactionsPeriodMinutes(), -1);
  EXPECT_EQ(smd->PurgeUnsuccessfulSIMDTransactionsMinutesAfterExpiry(), 720);

  const TDateTime shrink = EncodeDateTime(2026, 12, 1, 3, 4, 5, 0);
  smd->SetLastShrinkDateTimeAttempted(shrink);
  EXPECT_NEAR(smd->LastShrinkDateTimeAttempted(), shrink, 1.0 / 86400);
  EXPECT_EQ(smd->LastShrinkDateTimeSucceeded(), 0.0);
}

TEST_F(TServiceAreasTest, TheChecklistIsMetOnlyWithEveryItem) {
  ISMDRequirementsChecklistPtr checklist = Root()->GetSMDRequirementsChecklist();
  EXPECT_FALSE(checklist->AllRequirementsMet());
  using TSetter = void (ISMDRequirementsChecklist::*)(bool);
  const TSetter items[] = {&ISMDRequirementsChecklist::SetInstalled,
                           &ISMDRequirementsChecklist::SetUsesPKI,
                           &ISMDRequirementsChecklist::SetSecurePayload,
                           &ISMDRequirementsChecklist::SetUseEndpointLocationService,
                           &ISMDRequirementsChecklist::SetSendReceiveOperational,
                           &ISMDRequirementsChecklist::SetHPIOPublished,
                           &ISMDRequirementsChecklist::SetHISRegistered,
                           &ISMDRequirementsChecklist::SetEndpointOperational,
                           &ISMDRequirementsChecklist::SetSendReceiveConfigured,
                           &ISMDRequirementsChecklist::SetClinicalSystemIntegrated,
                           &ISMDRequirementsChecklist::SetIsDefaultSendMethod,
                           &ISMDRequirementsChecklist::SetEndpointInstanceHandlesPayloads,
                           &ISMDRequirementsChecklist::SetAuditOn};
  ISMDRequirementsChecklist& list = *checklist;
  for (TSetter item : items) {
    EXPECT_FALSE(list.AllRequirementsMet());
    (list.*item)(true);
  }
  EXPECT_TRUE(list.AllRequirementsMet());
  int position = 0;
  for (TSetter item : items) {
    SCOPED_TRACE(position++);
    (list.*item)(false);
    EXPECT_FALSE(list.AllRequirementsMet());
    (list.*item)(true);
  }
  EXPECT_EQ(Sqlite("SELECT count(*) FROM Keys k JOIN Sections s ON s.SectionID = k.SectionID "
                   "WHERE s.SectionName = 'SMD_REQUIREMENTS_CHECKLIST';"),
            "13\n");
}

TEST_F(TServiceAreasTest, LocationServiceListsAndMapsReplaceTheirSections) {
  IELSConfigPtr els = Root()->GetELSConfig();
  els->SetLookupURL(ELSRetiredLookupURL);
  EXPECT_EQ(els->LookupURL(), "");
  const std::string upper = UpperCase(ELSRetiredLookupURL);
  els->SetLookupURL(upper);
  EXPECT_EQ(els->LookupURL(), upper);
  els->SetPublishURL(ELSRetiredPublishURL);
  EXPECT_EQ(els->PublishURL(), "");
  EXPECT_EQ(els->ExternalLookupURL(), ELSExternalLookupURL);

  IELSInternalConfigPtr internal = Root()->GetELSInternalConfig();
  internal->SetInternalElsUrls({"a", "b", "c"});
  EXPECT_EQ(
      Storage()->ReadString("Internal_ELS_InternalElsUrls", "Internal_ELS_InternalElsUrls_2", ""),
      "c");
  internal->SetInternalElsUrls({"d"});
  EXPECT_EQ(Joined(internal->InternalElsUrls()), "d");
  EXPECT_FALSE(
      Storage()->ValueExists("Internal_ELS_InternalElsUrls", "Internal_ELS_InternalElsUrls_1"));
  internal->SetInternalElsUrls({});
  EXPECT_FALSE(Storage()->SectionExists("Internal_ELS_InternalElsUrls"));
  EXPECT_TRUE(internal->InternalElsUrls().empty());

  internal->SetNextHopMapOutbound({"sp1=https://hop.example.org/a?x=1", "sp2="});
  EXPECT_EQ(Joined(internal->NextHopMapOutbound()), "sp1=https://hop.example.org/a?x=1|sp2=");
  EXPECT_EQ(Storage()->ReadString("Internal_ELS_NextHopMapOutbound", "sp1", ""),
            "https://hop.example.org/a?x=1");
}

TEST_F(TServiceAreasTest, TwoFactorRequirementsComeFromEitherStore) {
  IOnlineConfigPtr online = Root()->GetOnlineConfig();
  constexpr const char* key = "MFA_Require2FAForAllOnlineUserAuthentication";
  struct TCase {
    bool Shared, Own, Required;
  };
  for (const TCase& c : {TCase{false, false, false}, TCase{true, false, true},
                         TCase{false, true, true}, TCase{true, true, true}}) {
    SCOPED_TRACE(std::to_string(c.Shared) + std::to_string(c.Own));
    Shared()->WriteBool("SERVER_ONLINE", key, c.Shared);
    online->SetMFARequire2FAForAllOnlineUserAuthentication(c.Own);
    EXPECT_EQ(online->MFARequire2FAForAllOnlineUserAuthentication(), c.Required);
  }
  EXPECT_FALSE(Storage()->ReadBool("SERVER_ONLINE", key, true) &&
               !Shared()->ReadBool("SERVER_ONLINE", key, false))
      << "the setter writes the installation's store";

  const TDateTime machine = EncodeDateTime(2027, 1, 1, 0, 0, 0, 0);
  const TDateTime own = EncodeDateTime(2027, 6, 1, 0, 0, 0, 0);
  EXPECT_EQ(online->MFARequire2FAAfterDate(), 0.0);
  Shared()->WriteDateTime("SERVER_ONLINE", "MFA_Require2FAAfterDate", machine);
  EXPECT_NEAR(online->MFARequire2FAAfterDate(), machine, 1.0 / 86400);
  online->SetMFARequire2FAAfterDate(own);
  EXPECT_NEAR(online->MFARequire2FAAfterDate(), own, 1.0 / 86400);
  online->SetMFARequire2FAAfterDate(0.0);
  EXPECT_NEAR(online->MFARequire2FAAfterDate(), machine, 1.0 / 86400);
}

TEST_F(TServiceAreasTest, TheDisclaimerIsKeptAsLinesAndBlankBringsTheDefaultBack) {
  IBreakGlassConfigPtr glass = Root()->GetBreakGlassConfig();
  const std::string standard = glass->DisclaimerText();
  EXPECT_EQ(standard.rfind("  I understand that I am about to access information", 0), 0u);
  EXPECT_NE(standard.find("on record.\r\n\r\n  I acknowledge"), std::string::npos);
  const std::string ending = "requested by other medical practitioners.";
  ASSERT_GT(standard.size(), ending.size());
  EXPECT_EQ(standard.substr(standard.size() - ending.size()), ending);

  // The single key of earlier releases, until the first write.
  Storage()->WriteString("BREAK_GLASS_SECTION", "BREAK_GLASS_DISCLAIMER_TEXT", "Older text");
  EXPECT_EQ(glass->DisclaimerText(), "Older text");
  glass->SetDisclaimerText("First line\r\nSecond line");
  EXPECT_FALSE(Storage()->ValueExists("BREAK_GLASS_SECTION", "BREAK_GLASS_DISCLAIMER_TEXT"));
  EXPECT_EQ(Storage()->ReadString("BREAK_GLASS_DISCLAIMER_TEXT", "1", ""), "Second line");
  EXPECT_EQ(glass->DisclaimerText(), "First line\r\nSecond line\r\n");
  glass->SetDisclaimerText(" \r\n\t ");
  EXPECT_EQ(glass->DisclaimerText(), standard);
}

TEST_F(TServiceAreasTest, OnlineApplicationsHaveSectionsOfTheirOwn) {
  IOnlineApplicationConfigPtr apps = Root()->GetOnlineApplicationConfig();
  EXPECT_EQ(apps->ApplicationsFolder(), GetFramework()->MainDirectory() + "html/");
  EXPECT_FALSE(apps->Exists("lumivo"));
  EXPECT_TRUE(apps->Enabled("lumivo", true));
  EXPECT_FALSE(apps->Enabled("lumivo", false));
  apps->SetEnabled("lumivo", false);
  EXPECT_TRUE(apps->Exists("lumivo"));
  EXPECT_FALSE(apps->Enabled("lumivo", true));
  EXPECT_TRUE(apps->Settings("lumivo", "zip").empty());
  apps->SetSettings("lumivo", "zip", {"path=/srv/app.zip", "cache=1"});
  EXPECT_EQ(Joined(apps->Settings("lumivo", "zip")), "path=/srv/app.zip|cache=1");
  EXPECT_EQ(Storage()->ReadString("online_app_lumivo_zip", "path", ""), "/srv/app.zip");
  apps->SetSettings("lumivo", "zip", {"cache=0"});
  EXPECT_EQ(Joined(apps->Settings("lumivo", "zip")), "cache=0");
}

TEST_F(TServiceAreasTest, RepositoryTablesIntervalsAndClearing) {
  IDataRepositoryConfigPtr repository = Root()->GetDataRepositoryConfig();
  repository->SetTableVersion("a", "5");
  repository->SetLastUpdated(EncodeDateTime(2026, 1, 2, 0, 0, 0, 0));
  repository->SetEnabled(false);
  repository->SetTableVersion("b", "7");
  repository->SetUpdateIntervalMinutes(0);
  EXPECT_EQ(Storage()->ReadInteger("DATA_REPOSITORY", "updateIntervalMinutes", 0), 1);
  EXPECT_EQ(Joined(repository->TableNames()), "a|b");
  repository->ResetAllTableVersions();
  EXPECT_EQ(repository->TableVersion("a"), "0");
  EXPECT_EQ(repository->TableVersion("b"), "0");
  repository->ResetUpdateIntervalMinutes();
  EXPECT_EQ(Storage()->ReadInteger("DATA_REPOSITORY", "updateIntervalMinutes", 0), 30);
  repository->ResetLastUpdated();
  EXPECT_EQ(repository->LastUpdated(), 0.0);
  repository->Clear();
  EXPECT_TRUE(repository->Enabled());
  EXPECT_EQ(repository->UpdateIntervalMinutes(), 30);
  EXPECT_TRUE(repository->TableNames().empty());

  // Until the first pass, the index's deletion check reads as now.
  const TDateTime before = Now();
  const TDateTime read = HL7TSToTDateTime(Root()->GetIndexConfig()->DeleteCheckDate());
  EXPECT_GE(read, before - 2.0 / 86400);
  EXPECT_LE(read, Now() + 2.0 / 86400);
}

TEST_F(TServiceAreasTest, HiddenColumnsAndWidthsOfTheBulkEditor) {
  IProviderBulkEditorConfigPtr bulk = Root()->GetProviderBulkEditorConfig();
  bulk->SetColumnVisible("Given Name", false);
  EXPECT_FALSE(bulk->IsColumnVisible("GIVEN NAME"));
  bulk->SetColumnVisible("Given Name", false);
  EXPECT_EQ(Storage()->ReadString("PROVIDER_BULK_EDITOR_CONFIG", "HiddenColumns", ""),
            "\"given name\"");
  bulk->SetColumnVisible("family", false);
  bulk->SetColumnVisible("given name", true);
  EXPECT_TRUE(bulk->IsColumnVisible("Given Name"));
  EXPECT_EQ(Joined(bulk->HiddenColumns()), "family");

  bulk->SetColumnWidth("Name", 80);
  bulk->SetColumnWidth("Address", 90);
  bulk->SetUndoLimit(7);
  bulk->SetProfile("nz");
  Storage()->WriteString("PROVIDER_BULK_EDITOR_CONFIG", "columnwidth_lower", "5");
  bulk->ResetColumnWidths();
  EXPECT_EQ(bulk->ColumnWidth("Name"), 100);
  EXPECT_FALSE(Storage()->ValueExists("PROVIDER_BULK_EDITOR_CONFIG", "ColumnWidth_Address"));
  EXPECT_TRUE(Storage()->ValueExists("PROVIDER_BULK_EDITOR_CONFIG", "columnwidth_lower"));
  EXPECT_EQ(bulk->UndoLimit(), 7);
  EXPECT_EQ(bulk->Profile(), "nz");
  EXPECT_EQ(Joined(bulk->HiddenColumns()), "family");
  bulk->ClearHiddenColumns();
  EXPECT_TRUE(bulk->IsColumnVisible("family"));

  struct TCase {
    const char* Name;
    bool Default;
  };
  for (const TCase& c :
       {TCase{"Default Printer", true}, TCase{"default printer", false},
        TCase{"Windows Default Printer", true}, TCase{"Default Session Printer", true},
        TCase{"Default Windows Printer", true}, TCase{"HP LaserJet", false}, TCase{"", false}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsDefaultPrinterName(c.Name), c.Default);
  }
}

TEST_F(TServiceAreasTest, ProvidersLabelsAndThePrintingMap) {
  IProviderPrintPtr print = Root()->GetProviderPrint();
  print->SetID(0, "A");
  print->SetID(1, "B");
  EXPECT_EQ(print->FindOrAddProvider("B"), 1);
  EXPECT_EQ(print->FindOrAddProvider("b"), 2);
  EXPECT_EQ(print->ID(2), "b");
  EXPECT_EQ(print->FindOrAddProvider("C"), 3);
  EXPECT_EQ(print->FindOrAddProvider(""), 4);
  EXPECT_FALSE(Storage()->SectionExists("PROVIDER4"));

  IPrinterLabelsPtr labels = Root()->GetPrinterLabels();
  EXPECT_EQ(labels->LabelSet(), 0);
  labels->SetLabelSet(3);
  labels->SetPrinter("Zebra");
  labels->SetLandscape(true);
  EXPECT_EQ(Storage()->ReadString("LABELS3", "PRINTER", ""), "Zebra");
  EXPECT_EQ(Storage()->ReadInteger("LABELS3", "ORIENTATION", 0), 2);
  labels->SetLandscape(false);
  EXPECT_EQ(Storage()->ReadInteger("LABELS3", "ORIENTATION", 0), 1);
  EXPECT_FALSE(Storage()->SectionExists("LABELS0"));

  IServerPrintingPtr printing = Root()->GetServerPrinting();
  printing->UpdateServerPrintingMap({"GP1=Printer A", "GP2=Printer=B"});
  EXPECT_EQ(Joined(printing->ServerPrintingMap()), "GP1=Printer A|GP2=Printer=B");
  printing->UpdateServerPrintingMap({});
  EXPECT_FALSE(Storage()->SectionExists("SERVER_PRINTING"));
  EXPECT_TRUE(printing->ServerPrintingMap().empty());
}

TEST_F(TServiceAreasTest, TheEHRListIgnoresCaseWhenSelecting) {
  IEHRArchetypesConfigPtr ehr = Root()->GetEHRArchetypesConfig();
  EXPECT_FALSE(ehr->HasArchetypes());
  ehr->SetArchetypeSelected("openEHR-EHR-OBSERVATION.bp.v1", true);
  ehr->SetArchetypeSelected("openEHR-EHR-OBSERVATION.pulse.v1", true);
  ehr->SetArchetypeSelected("OPENEHR-EHR-OBSERVATION.BP.V1", true);
  EXPECT_EQ(ehr->ArchetypesText(),
            "openEHR-EHR-OBSERVATION.bp.v1|||openEHR-EHR-OBSERVATION.pulse.v1");
  EXPECT_TRUE(ehr->IsArchetypeSelected("openehr-ehr-observation.PULSE.v1"));
  ehr->SetArchetypesText("a|||B|||A");
  ehr->SetArchetypeSelected("a", false);
  EXPECT_EQ(Joined(ehr->LoadArchetypes()), "B");
  ehr->SetArchetypeSelected("b", false);
  EXPECT_EQ(ehr->ArchetypesText(), "");
  EXPECT_FALSE(ehr->HasArchetypes());
  EXPECT_TRUE(ehr->LoadArchetypes().empty());
}

TEST_F(TServiceAreasTest, UserChoicesStayWithTheUserAndSharedOnesWithTheServer) {
  IPrescriptionScriptPtr script = Root()->GetPrescriptionScript();
  script->SetVirtualPrinter("Script printer");
  script->SetPrescriptionState("NSW");
  IkxStoragePtr user = GetFramework()->Store()->UserStorage();
  EXPECT_EQ(user->ReadString("PERSCRIPTION_SCRIPT_SETUP", "VIRTUALPRINTER", ""), "Script printer");
  EXPECT_FALSE(Storage()->ValueExists("PERSCRIPTION_SCRIPT_SETUP", "VIRTUALPRINTER"));
  EXPECT_EQ(Storage()->ReadString("PERSCRIPTION_SCRIPT_SETUP", "PERSCRIPTION_STATE", ""), "NSW");
  EXPECT_FALSE(user->ValueExists("PERSCRIPTION_SCRIPT_SETUP", "PERSCRIPTION_STATE"));
  EXPECT_NE(user->GetFileName(), Storage()->GetFileName());

  Root()->GetImageClientConfig()->SetServerPort(11112);
  EXPECT_EQ(user->ReadInteger("IMAGECLIENT", "ServerPort", 0), 11112);
  EXPECT_FALSE(Storage()->SectionExists("IMAGECLIENT"));
}

TEST_F(TServiceAreasTest, CancellationRecipientsAndImportedSettingsRoundTrip) {
  IApptConfigPtr appointments = Root()->GetApptConfig();
  ASSERT_NE(appointments->UsersForSMSCancellationMsg(), nullptr);
  EXPECT_EQ(appointments->UsersForSMSCancellationMsg()->GetCount(), 0);
  appointments->SetUsersForSMSCancellationMsg(
      HL7ValueTexts()->XCNListFromText("11^Smith^Ann^B^^Dr~22^Doe^J\\S\\K"));
  EXPECT_EQ(Storage()->ReadString("APPOINTMENTS", "USERS_FOR_SMS_CANCELLATION_MSG", ""),
            "11^Smith^Ann^B^^Dr~22^Doe^J\\S\\K");
  auto users = appointments->UsersForSMSCancellationMsg();
  ASSERT_EQ(users->GetCount(), 2);
  EXPECT_EQ(users->GetItem(0)->GetIDNumber(), "11");
  EXPECT_EQ(users->GetItem(1)->GetGivenName(), "J^K");
  appointments->SetUsersForSMSCancellationMsg(HL7ValueTexts()->XCNListFromText(""));
  EXPECT_EQ(Storage()->ReadString("APPOINTMENTS", "USERS_FOR_SMS_CANCELLATION_MSG", "unset"), "");
  EXPECT_EQ(appointments->UsersForSMSCancellationMsg()->GetCount(), 0);

  IePITConfigPtr epit = Root()->GetePITConfig();
  EXPECT_EQ(epit->ReadImportedSetting("never"), "");
  epit->WriteImportedSetting("Name", "value with = sign");
  epit->WriteImportedBool("Flag", true);
  epit->WriteImportedFloat("Ratio", 0.5);
  EXPECT_EQ(epit->ReadImportedSetting("Name"), "value with = sign");
  EXPECT_EQ(epit->ReadImportedSetting("Flag"), "1");
  EXPECT_EQ(epit->ReadImportedSetting("Ratio"),
            Storage()->ReadString("EPIT_IMPORTED_SETTINGS", "Ratio", "none"));
  EXPECT_DOUBLE_EQ(Storage()->ReadFloat("EPIT_IMPORTED_SETTINGS", "Ratio", 0), 0.5);
}

}  // namespace
}  // namespace kx::test
