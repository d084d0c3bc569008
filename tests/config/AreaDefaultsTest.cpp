// The settings of the listener, imaging, printing, clinical, service and tool
// areas, as one table: each row's getter answers its default on an empty
// store, and a value stored by hand under the row's section and key (in the
// main or the user's store) is what the getter reads, so that a wrong
// section, key, default or store shows.
#include <gtest/gtest.h>

#include <functional>

#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"
#include "sqlite/SharedSQLiteStore.h"

namespace kx::test {
namespace {

std::string AsText(const std::string& value) {
  return value;
}
std::string AsText(bool value) {
  return value ? "true" : "false";
}
std::string AsText(int32_t value) {
  return std::to_string(value);
}
std::string AsText(double value) {
  return std::to_string(value);
}
std::string AsText(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? "|" : "") + items[i];
  return text;
}

enum class TWhere { Main, User };

struct TRow {
  const char* Getter;
  std::function<std::string()> Read;
  const char* Section;
  const char* Key;
  std::string Default;
  const char* Stored;
  std::string ReadBack;
  TWhere Where = TWhere::Main;
};

class TAreaDefaultsTest : public TConfigAreaFixture {
 protected:
  void SetUp() override {
    TConfigAreaFixture::SetUp();
    SetCommonDirectory(FFolder + "common/");
  }
  void TearDown() override {
    TConfigAreaFixture::TearDown();
    SetCommonDirectory(DefaultCommonDirectory);
  }
};

#define KX_ROW(Expression, Section, Key, Default, Stored, ReadBack, ...)                      \
  TRow {                                                                                      \
#Expression, [&] { return AsText(Expression); }, Section, Key, Default, Stored, ReadBack, \
                                                  ##__VA_ARGS__                               \
  }

TEST_F(TAreaDefaultsTest, EveryRowReadsItsDefaultThenItsStoredValue) {
  IFrameworkConfigPtr root = Start();
  const std::string main = GetFramework()->MainDirectory();
  const auto images = root->GetImageServerConfig();
  const auto imageUsers = root->GetImageServerUsersConfig();
  const auto client = root->GetImageClientConfig();
  const auto sizes = root->GetImageSizes();
  const auto printers = root->GetVirtualPrinters();
  const auto printing = root->GetServerPrinting();
  const auto providerPrint = root->GetProviderPrint();
  const auto labels = root->GetPrinterLabels();
  const auto mailMerge = root->GetProviderMailMerge();
  const auto workList = root->GetWorkList();
  const auto workLists = root->GetWorkLists();
  const auto events = root->GetServerEventsConfig();
  const auto gynae = root->GetGynaeRegisterReporting();
  const auto zentaro = root->GetDefaultZentaroConfig();
  const auto archetypes = root->GetArchetypeConfig();
  const auto ehr = root->GetEHRArchetypesConfig();
  const auto snomed = root->GetSnomedLite();
  const auto orders = root->GetOrderConfig();
  const auto script = root->GetPrescriptionScript();
  const auto appointments = root->GetApptConfig();
  const auto smd = root->GetSMDAgentConfig();
  const auto checklist = root->GetSMDRequirementsChecklist();
  const auto els = root->GetELSConfig();
  const auto external = root->GetELSExternalConfig();
  const auto internal = root->GetELSInternalConfig();
  const auto hi = root->GetHIServiceConfig();
  const auto pcehr = root->GetPCEHRServiceConfig();
  const auto mhr = root->GetMyHealthRecordConfig();
  const auto ca = root->GetCAConfig("LAB");
  const auto serverCA = root->GetOVServerCAConfig();
  const auto orgCA = root->GetOVOrgCAConfig();
  const auto userMessage = root->GetUserMessageConfig();
  const auto zentaroManager = root->GetZentaroManagerConfig();
  const auto onlineApps = root->GetOnlineApplicationConfig();
  const auto online = root->GetOnlineConfig();
  const auto breakGlass = root->GetBreakGlassConfig();
  const auto repository = root->GetDataRepositoryConfig();
  const auto index = root->GetIndexConfig();
  const auto cds = root->GetCDSConfig();
  const auto gello = root->GetGelloSQLConfig();
  const auto orderServer = root->GetOrderServerConfig();
  const auto recent = root->GetRecentInboundOrderConfig();
  const auto prescribable = root->GetPrescribableConfig();
  const auto fax = root->GetFaxConfig();
  const auto lint = root->GetHL7LintConfig();
  const auto common = root->GetCommonHL7SettingsConfig();
  const auto bulk = root->GetProviderBulkEditorConfig();
  const auto splash = root->GetSplashScreen();
  const auto tls = root->GetServerTransportTLS(TTLSTransportKind::OVS);

  const TRow rows[] = {
      KX_ROW(tls->ACMEEnabled(), "SERVER_TRANSPORT_TLS_OVS", "ACME_Enabled", "false", "1", "true"),
      KX_ROW(tls->ACMERenewalWindowDays(), "SERVER_TRANSPORT_TLS_OVS", "ACME_RenewalWindowDays",
             "30", "7", "7"),
      KX_ROW(tls->ACMEProductionServer(), "SERVER_TRANSPORT_TLS_OVS", "ACME_ProductionServer",
             "true", "0", "false"),
      KX_ROW(tls->DisableOVCertAutoRenewal(), "SERVER_TRANSPORT_TLS_OVS",
             "DisableOVCertAutoRenewal", "false", "1", "true"),
      KX_ROW(tls->SendOptionalRootCAInServerChain(), "SERVER_TRANSPORT_TLS_OVS",
             "SendOptionalRootCAInServerChain", "false", "1", "true"),
      KX_ROW(tls->OVPHosts(), "SERVER_TRANSPORT_TLS_OVS", "OVPHosts", "", "p.example.org",
             "p.example.org"),
      KX_ROW(images->DBFile(), "IMAGESERVER", "DBFile", "c:\\ImageServer\\db\\ImageServer.db",
             "/srv/img.db", "/srv/img.db"),
      KX_ROW(images->BackupImages(), "IMAGESERVER", "BackupImages", "true", "0", "false"),
      KX_ROW(images->CompressImages(), "IMAGESERVER", "CompressImages", "50", "5", "5"),
      KX_ROW(images->CompressionInitialQuality(), "IMAGESERVER", "CompressionInitialQuality", "90",
             "80", "80"),
      KX_ROW(images->InputFolderWaitTime(), "IMAGESERVER", "InputFolderWaitTime", "20", "2", "2"),
      KX_ROW(images->CompressionMinQuality(), "IMAGESERVER", "CompressionMinQuality", "30", "3",
             "3"),
      KX_ROW(images->CompressionStep(), "IMAGESERVER", "CompressionStep", "5", "6", "6"),
      KX_ROW(images->DefaultDataPort(), "IMAGESERVER", "DefaultDataPort", "20", "2020", "2020"),
      KX_ROW(images->DefaultPort(), "IMAGESERVER", "DefaultPort", "21", "2121", "2121"),
      KX_ROW(images->FTPBaseDir(), "IMAGESERVER", "FTPBaseDir", "c:\\ImageServer\\ftp", "/srv",
             "/srv"),
      KX_ROW(images->ImageQ(), "IMAGESERVER", "ImageQDir", "ImageQ/", "Q2", "Q2"),
      KX_ROW(images->ServerName(), "IMAGESERVER", "SERVERNAME", "", "img", "img"),
      KX_ROW(images->DBVerbose(), "IMAGESERVER", "DBVerbose", "false", "1", "true"),
      KX_ROW(images->FTPVerbose(), "IMAGESERVER", "FTPVerbose", "false", "1", "true"),
      KX_ROW(imageUsers->AllowAllConnections(), "IMAGESERVER", "AllowAllConnections", "false", "1",
             "true"),
      KX_ROW(imageUsers->UserList(), "IMAGESERVER", "UserList", "", "ann,bob", "ann,bob"),
      KX_ROW(client->Doctors(), "IMAGECLIENT", "Doctors", "ALL", "Dr A", "Dr A", TWhere::User),
      KX_ROW(client->ColumnVisibility(), "IMAGECLIENT", "ColumnVisibility",
             "False,False,False,False,True,True,False,False,False,True", "True", "True",
             TWhere::User),
      KX_ROW(client->ColumnWidths(), "IMAGECLIENT", "ColumnWidths", "6,6,6,11,14,12,35,15,18,30",
             "1,2", "1,2", TWhere::User),
      KX_ROW(client->ExamDate(), "IMAGECLIENT", "ExamDate", "TODAY", "WEEK", "WEEK", TWhere::User),
      KX_ROW(client->Height(), "IMAGECLIENT", "Height", "0", "480", "480", TWhere::User),
      KX_ROW(client->ImageWidth(), "IMAGECLIENT", "ImageWidth", "250", "300", "300", TWhere::User),
      KX_ROW(client->Left(), "IMAGECLIENT", "Left", "10", "11", "11", TWhere::User),
      KX_ROW(client->MedicalProcedure(), "IMAGECLIENT", "MedicalProcedure", "ALL", "CT", "CT",
             TWhere::User),
      KX_ROW(client->PatientName(), "IMAGECLIENT", "PatientName", "ALL", "Doe", "Doe",
             TWhere::User),
      KX_ROW(client->RememberServer(), "IMAGECLIENT", "RememberServer", "true", "0", "false",
             TWhere::User),
      KX_ROW(client->Room(), "IMAGECLIENT", "Room", "ALL", "R1", "R1", TWhere::User),
      KX_ROW(client->Status(), "IMAGECLIENT", "Status", "ALL", "NEW", "NEW", TWhere::User),
      KX_ROW(client->ServerIP(), "IMAGECLIENT", "ServerIP", "", "127.0.0.1", "127.0.0.1",
             TWhere::User),
      KX_ROW(client->ServerPort(), "IMAGECLIENT", "ServerPort", "-1", "104", "104", TWhere::User),
      KX_ROW(client->Top(), "IMAGECLIENT", "Top", "10", "12", "12", TWhere::User),
      KX_ROW(client->Width(), "IMAGECLIENT", "Width", "0", "640", "640", TWhere::User),
      KX_ROW(sizes->ImageSizes(), "IMAGESIZES", "IMAGESIZES",
             "50000,60000,70000,80000,90000,100000,110000, 200000, 500000", "1,2", "1,2"),
      KX_ROW(sizes->Index(), "IMAGESIZES", "Index", "0", "3", "3"),
      KX_ROW(printers->A4Landscape(), "VIRTUALPRINTER", "A4Landscape", "Default Windows Printer",
             "P1", "P1"),
      KX_ROW(printers->OrdersPrinter(), "VIRTUALPRINTER", "OrdersPrinter",
             "Default Windows Printer", "P2", "P2"),
      KX_ROW(printers->EHRPrinter(), "VIRTUALPRINTER", "EHRPrinter", "Default Windows Printer",
             "P3", "P3"),
      KX_ROW(printers->ApptLabelFileName(), "VIRTUALPRINTER", "ApptLabelFileName", "appt_label.lbl",
             "a.lbl", "a.lbl"),
      KX_ROW(printing->ServerDefaultPrintQueue(), "SERVER", "SERVER_DEFAULT_PRINT_QUEUE", "", "q1",
             "q1"),
      KX_ROW(printing->DontAutoPrintWhenAddACopyToAnotherDoctor(), "SERVER",
             "DontAutoPrintWhenAddACopyToAnotherDoctor", "false", "1", "true"),
      KX_ROW(printing->ServerFaxingActive(), "SERVER", "SERVER_FAXING_ACTIVE", "false", "1",
             "true"),
      KX_ROW(printing->ServerFaxUser(), "SERVER", "SERVER_FAX_USER", "", "fax", "fax"),
      KX_ROW(printing->ServerPrintingActive(), "SERVER", "SERVER_PRINTING_ACTIVE", "false", "1",
             "true"),
      KX_ROW(providerPrint->AutoPrinterActive(), "PRINTER_OPTIONS", "AUTOPRINTER_ACTIVE", "false",
             "1", "true"),
      KX_ROW(providerPrint->StyleSheet(2), "PROVIDER2", "STYLESHEET", "", "s.xsl", "s.xsl"),
      KX_ROW(providerPrint->Fax(1), "PROVIDER1", "FAX", "false", "1", "true"),
      KX_ROW(labels->PageLayout(), "LABELS0", "PAGELAYOUT", "", "A4", "A4"),
      KX_ROW(labels->Landscape(), "LABELS0", "ORIENTATION", "false", "0", "true"),
      KX_ROW(mailMerge->SearchStrings(), "PROVIDERMAILMERGE", "SEARCHSTRINGS", "", "x", "x"),
      KX_ROW(mailMerge->CurrentProcessPage(), "PROVIDERMAILMERGE", "CURRENTPROCESSPAGE", "0", "4",
             "4"),
      KX_ROW(workList->UsePrefix(), "WORKLIST", "USEPREFIX", "true", "0", "false"),
      KX_ROW(workList->BarcodeLength(), "WORKLIST", "BARCODELENGTH", "5", "8", "8"),
      KX_ROW(workList->EOL(), "WORKLIST", "EOL", "9", "13", "13"),
      KX_ROW(workList->Prefix(), "WORKLIST", "PREFIX", "M2008", "M2027", "M2027"),
      KX_ROW(workList->Printer(), "WORKLIST", "PRINTER", "WorkList_Printer", "P", "P"),
      KX_ROW(workList->Title(), "WORKLIST", "TITLE", "WORK LIST", "T", "T"),
      KX_ROW(workList->UseLineFeed(), "WORKLIST", "USELINEFEED", "true", "0", "false"),
      KX_ROW(workLists->Count(), "WORKLISTS", "Count", "0", "2", "2"),
      KX_ROW(workLists->Columns(1), "WORKLISTS1", "Columns", "\"Lab No.\",\"Patient Name\"", "A",
             "A"),
      KX_ROW(events->ExportNewAsXML(), "SERVER_EVENTS", "EXPORT_NEW_AS_XML", "false", "1", "true"),
      KX_ROW(events->FaxNonRoutable(), "SERVER_EVENTS", "FAX_NON_ROUTABLE", "false", "1", "true"),
      KX_ROW(events->PrintNonRoutable(), "SERVER_EVENTS", "PRINT_NON_ROUTABLE", "true", "0",
             "false"),
      KX_ROW(events->SaveZDLAsORU(), "SERVER_EVENTS", "SAVE_ZDL_AS_ORU", "false", "1", "true"),
      KX_ROW(events->SaveREFAsORU(), "SERVER_EVENTS", "SAVE_REF_AS_ORU", "false", "1", "true"),
      KX_ROW(events->SaveMDMAsORU(), "SERVER_EVENTS", "SAVE_MDM_AS_ORU", "false", "1", "true"),
      KX_ROW(events->SaveMDMAsORUPDF(), "SERVER_EVENTS", "SAVE_MDM_AS_ORUPDF", "false", "1",
             "true"),
      KX_ROW(events->XMLExportFolder(), "SERVER_EVENTS", "XML_EXPORT_FOLDER", "", "/x", "/x"),
      KX_ROW(gynae->BatchNumber(), "GYNAE_REGISTER", "BATCH_NUMBER", "0", "12", "12"),
      KX_ROW(gynae->DaySerial(), "GYNAE_REGISTER", "DAY_SERIAL", "0", "3", "3"),
      KX_ROW(gynae->LabCode(), "GYNAE_REGISTER", "LAB_CODE", "", "L1", "L1"),
      KX_ROW(gynae->LastDateTime(), "GYNAE_REGISTER", "LAST_DATE_TIME", AsText(0.0), nullptr, ""),
      KX_ROW(zentaro->DefaultZentaro(), "TarnwellDefaultZentaro", "Zentaro", "", "Z1", "Z1"),
      KX_ROW(archetypes->DefaultOntology(), "ARCHETYPE_SETUP", "DEFAULT_ONTOLOGY", "SNOMED-CT",
             "LOINC", "LOINC"),
      KX_ROW(archetypes->AddPITDisplay(), "ARCHETYPE_SETUP", "ADD_PIT_DISPLAY", "true", "0",
             "false"),
      KX_ROW(archetypes->DefaultLanguage(), "ARCHETYPE_SETUP", "DEFAULT_LANGUAGE", "en", "de",
             "de"),
      KX_ROW(archetypes->HL7Style() == THl7Style::hsOpenEHR, "ARCHETYPE_SETUP", "HL7_STYLE",
             "false", "hsOpenEHR", "true"),
      KX_ROW(archetypes->LevelOfDetail(), "ARCHETYPE_SETUP", "LEVEL_OF_DETAIL", "2", "3", "3"),
      KX_ROW(archetypes->UseArchetypeHash(), "ARCHETYPE_SETUP", "USE_ARCHETYPE_HASH", "true", "0",
             "false"),
      KX_ROW(archetypes->UseATCodes(), "ARCHETYPE_SETUP", "USE_AT_CODES", "false", "1", "true"),
      KX_ROW(archetypes->UseFullPath(), "ARCHETYPE_SETUP", "USE_FULL_PATH", "false", "1", "true"),
      KX_ROW(archetypes->UseRemoteRepository(), "ARCHETYPE_SETUP", "USE_REMOTE_REPOSITORY", "true",
             "0", "false"),
      KX_ROW(archetypes->UseRepository(), "ARCHETYPE_SETUP", "USE_REPOSITORY", "true", "0",
             "false"),
      KX_ROW(archetypes->UseRPSegment(), "ARCHETYPE_SETUP", "USE_RP_SEGMENT", "true", "0", "false"),
      KX_ROW(archetypes->UseV1Parser(), "ARCHETYPE_SETUP", "USE_V1_PARSER", "false", "1", "true"),
      KX_ROW(ehr->ArchetypesText(), "EHR", "ARCHETYPES", "", "a|||b", "a|||b"),
      KX_ROW(snomed->ServerSnomedLite(), "SNOMED", "SERVER_SNOMEDLITE", "true", "0", "false"),
      KX_ROW(snomed->TablePath(), "SNOMED", "TablePath", main + "SMLOCAL/", "/sm/", "/sm/"),
      KX_ROW(snomed->UseEmbedded(), "SNOMED", "USE_EMBEDDED", "false", "1", "true"),
      KX_ROW(orders->AddMyHealthRecordProviderToReport(), "ORDER_SETUP",
             "ADD_MYHEALTHRECORD_PROVIDER_TO_REPORT", "true", "0", "false"),
      KX_ROW(orders->DefaultDoNotSendMyHR(), "ORDER_SETUP", "DEFAULT_DONOTSEND_MYHR", "true", "0",
             "false"),
      KX_ROW(orders->OrderComposite(), "ORDER_SETUP", "ORDER_COMPOSITE", "", "C", "C"),
      KX_ROW(orders->OrderShowOrderImageFirst(), "ORDER_SETUP", "ORDER_SHOWORDERIMAGEFIRST",
             "false", "1", "true"),
      KX_ROW(orders->OrderShowOrderGroupNumber(), "ORDER_SETUP", "ORDER_SHOWORDERGROUPNUMBER",
             "true", "0", "false"),
      KX_ROW(orders->AllowPreviewOrderBeforeSending(), "ORDER_SETUP",
             "ALLOW_PREVIEWORDER_BEFORESENDING", "false", "1", "true"),
      KX_ROW(orders->DefaultHubUpload(), "ORDER_SETUP", "DEFAULT_HUB_UPLOAD", "true", "0", "false"),
      KX_ROW(orders->DefaultSendEmail(), "ORDER_SETUP", "DEFAULT_SEND_EMAIL", "0", "2", "2"),
      KX_ROW(orders->DefaultSendSMS(), "ORDER_SETUP", "DEFAULT_SEND_SMS", "0", "1", "1"),
      KX_ROW(script->PrescriptionState(), "PERSCRIPTION_SCRIPT_SETUP", "PERSCRIPTION_STATE", "",
             "NSW", "NSW"),
      KX_ROW(script->PrescriberState(), "PERSCRIPTION_SCRIPT_SETUP", "PERSCRIBER_STATE", "", "VIC",
             "VIC", TWhere::User),
      KX_ROW(script->PrePrintAddress(), "PERSCRIPTION_SCRIPT_SETUP", "PREPRINT_ADDRESS", "false",
             "1", "true", TWhere::User),
      KX_ROW(script->PrePrintName(), "PERSCRIPTION_SCRIPT_SETUP", "PREPRINT_NAME", "false", "1",
             "true", TWhere::User),
      KX_ROW(script->PrePrintedPrescriberNumber(), "PERSCRIPTION_SCRIPT_SETUP", "PREPRINT_NUMBER",
             "false", "1", "true", TWhere::User),
      KX_ROW(script->PrePrintPhoneNumber(), "PERSCRIPTION_SCRIPT_SETUP", "cPREPRINT_PHONENUMBER",
             "false", "1", "true", TWhere::User),
      KX_ROW(script->VirtualPrinter(), "PERSCRIPTION_SCRIPT_SETUP", "VIRTUALPRINTER",
             "Default Windows Printer", "Rx", "Rx", TWhere::User),
      KX_ROW(script->ProvideLines(), "PERSCRIPTION_SCRIPT_SETUP", "PROVIDE_LINES", "true", "0",
             "false", TWhere::User),
      KX_ROW(appointments->ApptsEnabled(), "APPOINTMENTS", "APPTSENABLED", "false", "1", "true"),
      KX_ROW(appointments->DefaultLockoutDays(), "APPOINTMENTS", "DEFAULTLOCKOUTDAYS", "7", "9",
             "9"),
      KX_ROW(appointments->QuickApptsEnabled(), "APPOINTMENTS", "QUICKAPPTSENABLED", "false", "1",
             "true"),
      KX_ROW(appointments->PreloadAppts(), "APPOINTMENTS", "PRELOADAPPTS", "false", "1", "true"),
      KX_ROW(appointments->MaxAvailAppts(), "APPOINTMENTS", "MAXAVAILAPPTS", "200", "20", "20"),
      KX_ROW(appointments->DoNotShrinkOverlappingAppointment(), "APPOINTMENTS",
             "DONOTSHRINKOVERLAPPINGAPPOINTMENT", "false", "1", "true"),
      KX_ROW(appointments->SMSAccountID(), "APPOINTMENTS", "SMSACCOUNTID", "", "acc", "acc"),
      KX_ROW(appointments->SMSEmail(), "APPOINTMENTS", "SMSEMAIL", "", "s@example.org",
             "s@example.org"),
      KX_ROW(appointments->SMSReminder(), "APPOINTMENTS", "SMSREMINDER", "", "tomorrow",
             "tomorrow"),
      KX_ROW(smd->AgentEnabled(), "SMD", "AgentEnabled", "false", "1", "true"),
      KX_ROW(smd->AgentIsIntermediary(), "SMD", "AgentIsIntermediary", "false", "1", "true"),
      KX_ROW(smd->PurgeUnsuccessfulSIMDTransactionsMinutesAfterExpiry(), "SMD",
             "PurgeUnsucessfulSIMDTransactions_Minutes_After_Expiry", "360", "30", "30"),
      KX_ROW(smd->PurgeUnsuccessfulSIMDTransactionsPeriodMinutes(), "SMD",
             "PurgeUnsucessfulSIMDTransactions_Period_Minutes", "60", "-1", "-1"),
      KX_ROW(smd->PurgeArchiveEventsAfterXMins(), "SMD", "Purge_Archive_Events_After_X_Mins",
             "43200", "60", "60"),
      KX_ROW(smd->PurgeArchiveEventsPeriodMins(), "SMD", "Purge_Archive_Events_Period_Mins", "120",
             "-5", "-5"),
      KX_ROW(smd->LastShrinkDateTimeAttempted(), "SMD", "Last_Shrink_DateTime_Attempted",
             AsText(0.0), nullptr, ""),
      KX_ROW(smd->LastShrinkDateTimeSucceeded(), "SMD", "Last_Shrink_DateTime_Succeeded",
             AsText(0.0), nullptr, ""),
      KX_ROW(smd->MaintenanceThreadPeriodInitialSeconds(), "SMD",
             "MaintenanceThread_Period_InitialSeconds", "30", "5", "5"),
      KX_ROW(smd->MaintenanceThreadPeriodMinutes(), "SMD", "MaintenanceThread_Period_Minutes", "30",
             "15", "15"),
      KX_ROW(smd->ReceiverIntermediaryEnabled(), "SMD", "Receiver_Intermediary_Enabled", "false",
             "1", "true"),
      KX_ROW(smd->ReceiverIntermediary(), "SMD", "Receiver_Intermediary", "", "R", "R"),
      KX_ROW(smd->SenderIntermediaryEnabled(), "SMD", "Sender_Intermediary_Enabled", "false", "1",
             "true"),
      KX_ROW(smd->SenderIntermediary(), "SMD", "Sender_Intermediary", "", "S", "S"),
      KX_ROW(smd->ShrinkDBPeriodMinutes(), "SMD", "Shrink_DB_Period_Minutes", "1440", "-1", "-1"),
      KX_ROW(smd->SIMDExpiryDurationSeconds(), "SMD", "SIMDExpiryDurationSeconds", "60", "90",
             "90"),
      KX_ROW(smd->SMDExpiryDurationSeconds(), "SMD", "SMDExpiryDurationSeconds", "1209600", "100",
             "100"),
      KX_ROW(smd->SMDRetryTimeoutSeconds(), "SMD", "SMDRetryTimeoutSeconds", "300", "30", "30"),
      KX_ROW(smd->TRDRetryTimeoutSeconds(), "SMD", "TRDRetryTimeoutSeconds", "300", "31", "31"),
      KX_ROW(smd->UseELSForRouting(), "SMD", "UseELSForRouting", "true", "0", "false"),
      KX_ROW(smd->UseHIServiceToResolveELS(), "SMD", "UseHIServiceToResolveELS", "false", "1",
             "true"),
      KX_ROW(smd->ShrinkDBDisabled(), "SMD", "Shrink_DB_Disabled", "true", "0", "false"),
      KX_ROW(checklist->AuditOn(), "SMD_REQUIREMENTS_CHECKLIST", "AuditOn", "false", "1", "true"),
      KX_ROW(checklist->HISRegistered(), "SMD_REQUIREMENTS_CHECKLIST", "HISRegistered", "false",
             "1", "true"),
      KX_ROW(els->ELSMode(), "ELS", "ELS_MODE", "", "INTERNAL", "INTERNAL"),
      KX_ROW(els->LookupURL(), "ELS", "LOOKUP_URL", ELSLookupURL, "https://els.test/l",
             "https://els.test/l"),
      KX_ROW(els->PublishURL(), "ELS", "PUBLISH_URL", ELSPublishURL, "https://els.test/p",
             "https://els.test/p"),
      KX_ROW(els->ExternalLookupURL(), "ELS", "EXTERNAL_LOOKUP_URL", ELSExternalLookupURL, "e",
             "e"),
      KX_ROW(external->AllowUnknownCSPs(), "External_ELS", "AllowUnknownCSPs", "false", "1",
             "true"),
      KX_ROW(external->ExternalELSOverrideServiceEndpoint(), "External_ELS",
             "ExternalELS_OverrideServiceEndpoint", "", "ep", "ep"),
      KX_ROW(external->ExternalELSOverrideServiceProvider(), "External_ELS",
             "ExternalELS_OverrideServiceProvider", "", "sp", "sp"),
      KX_ROW(external->AllowedServiceCategories(), "External_ELS_AllowedServiceCategories",
             "External_ELS_AllowedServiceCategories_0", "", "cat", "cat"),
      KX_ROW(internal->DefaultServiceProviderForInbound(), "Internal_ELS",
             "DefaultServiceProviderForInbound", "", "in", "in"),
      KX_ROW(internal->DefaultServiceProviderForOutbound(), "Internal_ELS",
             "DefaultServiceProviderForOutbound", "", "out", "out"),
      KX_ROW(internal->NextHopMapInbound(), "Internal_ELS_NextHopMapInbound", "a", "", "b", "a=b"),
      KX_ROW(hi->CSP(), "HISVC", "CSP", "false", "1", "true"),
      KX_ROW(hi->UserURI(), "HISVC", "UserURI", "", "u", "u"),
      KX_ROW(hi->AutoUpdateIHI(), "HISVC", "AutoUpdateIHI", "false", "1", "true"),
      KX_ROW(hi->HIClientCert(), "HISVC", "HI_ClientCert", "", "CN=hi.example.org,O=Lab",
             "hi.example.org"),
      KX_ROW(pcehr->CSP(), "PCEHR", "CSP", "false", "1", "true"),
      KX_ROW(pcehr->CertificateLoc(), "PCEHR", "CertificateLoc", "", "c", "c"),
      KX_ROW(pcehr->AutoUpload(), "PCEHR", "AutoUpload", "false", "1", "true"),
      KX_ROW(pcehr->DefaultReportType(), "PCEHR", "DefaultReportType", "",
             "cdtPathologyResultReport", "cdtPathologyResultReport"),
      KX_ROW(pcehr->EventSummaryReportTitles(), "PCEHR", "EventSummaryReportTitles", "",
             "ES^Event^L", "ES^Event^L"),
      KX_ROW(pcehr->OrganisationHPIO(), "PCEHR", "OrganisationHPIO", "", "800362", "800362"),
      KX_ROW(pcehr->UploadPathologyReport(), "PCEHR", "UploadPathologyReport", "false", "1",
             "true"),
      KX_ROW(pcehr->ValidIHITime(), "PCEHR", "ValidIHITime", "90", "30", "30"),
      KX_ROW(mhr->ShowMHRResults(), "MY_HEALTH_RECORD", "SHOWMHRRESULTS", "false", "1", "true"),
      KX_ROW(mhr->MHRDocumentRange(), "MY_HEALTH_RECORD", "MHR_DOCUMENT_RANGE", "0", "4", "4"),
      KX_ROW(mhr->RetrievePatientMedicationDataYears(), "MY_HEALTH_RECORD",
             "RetrievePatientMedicationDataYears", "6", "2", "2"),
      KX_ROW(mhr->DisplayedViews(), "MY_HEALTH_RECORD", "DISPLAYED_VIEWS",
             "Pathology Report|Diagnostic Imaging", "A,\"B C\"", "A|B C"),
      KX_ROW(ca->CommonName(), "CA_LAB", "CommonName", "", "Lab CA", "Lab CA"),
      KX_ROW(ca->ValidityPeriodOverride(), "CA_LAB", "ValidityPeriodOverride", AsText(0.0), nullptr,
             ""),
      KX_ROW(serverCA->AutoRenewableCNExceptions(), "OVServerCA_AutoRenewableCNExceptions", "x", "",
             "keep.example.org", "keep.example.org"),
      KX_ROW(orgCA->HDsAllowedToObtainCSPSubentityCerts(), "HDsAllowedToObtainCSPSubentityCerts",
             "y", "", "CSP^1.2^ISO", "CSP^1.2^ISO"),
      KX_ROW(userMessage->CertificateExpiryDays(), "UserMessage", "CertificateExpiryDays", "28",
             "14", "14"),
      KX_ROW(zentaroManager->AdvancedFeaturesEnabled(), "ZentaroManager", "AdvancedFeaturesEnabled",
             "false", "1", "true"),
      KX_ROW(zentaroManager->CommandMessageRouter(), "USER_ADD", "COMMAND_MESSAGE_ROUTER", "", "c",
             "c"),
      KX_ROW(zentaroManager->RemoteConfigProxy(), "USER_ADD", "REMOTE_CONFIG_PROXY", "", "r", "r"),
      KX_ROW(zentaroManager->RoutingServer(), "USER_ADD", "ROUTING_SERVER", "", "s", "s"),
      KX_ROW(onlineApps->ForceOVOnlineRedirectToLumivoOnline(), "online_app_settings",
             "ForceOVOnlineRedirectToLumivoOnline", "false", "1", "true"),
      KX_ROW(onlineApps->ActiveServeMethod("web"), "online_app_web", "active_serve_method", "",
             "zip", "zip"),
      KX_ROW(online->AllowConcurrentUserSessions(), "SERVER_ONLINE", "AllowConcurrentUserSessions",
             "false", "1", "true"),
      KX_ROW(online->MFAAllowExemptingSpecificUsersFrom2FAEnforcement(), "SERVER_ONLINE",
             "MFA_AllowExemptingSpecificUsersFrom2FAEnforcement", "false", "1", "true"),
      KX_ROW(online->MFAPurgeUnusedAndExpiredTrustedDeviceIntervalDays(), "SERVER_ONLINE",
             "MFA_PurgeUnusedAndExpiredTrustedDeviceIntervalDays", "365", "30", "30"),
      KX_ROW(online->MFATrustedDeviceValidityDays(), "SERVER_ONLINE",
             "MFA_TrustedDeviceValidityDays", "30", "7", "7"),
      KX_ROW(breakGlass->MatchType(), "BREAK_GLASS_SECTION", "BREAK_GLASS_MATCHTYPE", "0", "2",
             "2"),
      KX_ROW(breakGlass->RequirePatientID(), "BREAK_GLASS_SECTION", "BREAK_GLASS_REQUIRE_PATIENTID",
             "true", "0", "false"),
      KX_ROW(breakGlass->RequireDOB(), "BREAK_GLASS_SECTION", "BREAK_GLASS_REQUIRE_DOB", "false",
             "1", "true"),
      KX_ROW(breakGlass->Require2FAOTP(), "BREAK_GLASS_SECTION", "BREAK_GLASS_REQUIRE_2FA_OTP",
             "false", "1", "true"),
      KX_ROW(breakGlass->Require2FAOTPTimeout(), "BREAK_GLASS_SECTION",
             "BREAK_GLASS_REQUIRE_2FA_OTP_TIMEOUT", "120", "60", "60"),
      KX_ROW(repository->Enabled(), "DATA_REPOSITORY", "enabled", "true", "0", "false"),
      KX_ROW(repository->UpdateIntervalMinutes(), "DATA_REPOSITORY", "updateIntervalMinutes", "30",
             "-5", "1"),
      KX_ROW(repository->TableVersion("drugs"), "DATA_REPOSITORY", "table_drugs", "0", "17", "17"),
      KX_ROW(repository->LastUpdated(), "DATA_REPOSITORY", "lastUpdated", AsText(0.0), nullptr, ""),
      KX_ROW(index->IndexActive(), "SQLITEINDEX", "INDEXACTIVE", "false", "1", "true"),
      KX_ROW(index->OBRID(), "SQLITEINDEX", "OBRID", "0", "123", "123"),
      KX_ROW(index->REFID(), "SQLITEINDEX", "REFID", "0", "45", "45"),
      KX_ROW(cds->CDSHooks(), "CDS", "CDSHooks", "", "hooks", "hooks"),
      KX_ROW(cds->CommentEnabled("eGFR"), "CDS_Comments", "eGFR", "true", "0", "false"),
      KX_ROW(cds->Query(), "CDS", "QUERY", "true", "0", "false"),
      KX_ROW(cds->Unreviewed(), "CDS", "UNREVIEWED", "true", "0", "false"),
      KX_ROW(gello->Datasources(), "Gello_SQL_Datasources", "Gello_SQL_Datasources_0", "", "ds1",
             "ds1"),
      KX_ROW(orderServer->SendEmailNotification(), "ZODARERARE", "SEND_EMAIL_NOTIFICATION", "false",
             "1", "true"),
      KX_ROW(orderServer->SendSMSNotification(), "ZODARERARE", "SEND_SMS_NOTIFICATION", "false",
             "1", "true"),
      KX_ROW(orderServer->UseOrderServer(), "ZODARERARE", "USE_ORDER_SERVER", "true", "0", "false"),
      KX_ROW(recent->PatientPostCodesInUserSTFPostcodeRadiusKm(), "RECENT_ORDERS",
             "PATIENT_POST_CODES_IN_USER_STF_POSTCODE_RADIUS_KM", "0", "25", "25"),
      KX_ROW(recent->OrderPostCodes(), "RECENT_ORDERS", "ORDER_POST_CODES", "", "2000", "2000"),
      KX_ROW(recent->PeriodMinutes(), "RECENT_ORDERS", "PERIOD_MINUTES", "0", "60", "60"),
      KX_ROW(recent->DisplayOnTicker(), "RECENT_ORDERS", "DISPLAY_ON_TICKER", "false", "1", "true"),
      KX_ROW(prescribable->OVGenericMappingFile(), "PRESCRIBABLE_SECTION", "OV_GENERICMAPPINGFILE",
             "", "g", "g"),
      KX_ROW(prescribable->PrescribableDBFolder(), "PRESCRIBABLE_SECTION", "PRESCRIBABLE_DBFOLDER",
             "", "/db", "/db"),
      KX_ROW(prescribable->RxNormDBFile(), "PRESCRIBABLE_SECTION", "RXNORM_DBFILE", "", "rx.db",
             "rx.db"),
      KX_ROW(fax->FaxAging(), "FAX_OPTIONS", "FAX_AGING", "14", "3", "3"),
      KX_ROW(fax->FaxServerIdentity(), "FAX_OPTIONS", "FAX_SERVER_IDENTITY", "", "fx", "fx"),
      KX_ROW(lint->GELLOStyleSheetEnabled(), "HL7Lint", "GELLOStyleSheetEnabled", "false", "1",
             "true"),
      KX_ROW(lint->HL7HTMLSpecFolder(), "HL7Lint", "HL7HTMLSpecFolder", "", "/spec", "/spec"),
      KX_ROW(lint->UserDefinedStyleSheetEnabled(), "HL7Lint", "UserDefinedStyleSheetEnabled",
             "false", "1", "true"),
      KX_ROW(common->FTWordWrapMaximumCharacters(), "COMMON_HL7_SETTINGS_SECTION",
             "FT_WORD_WRAP_MAXIMUM_CHARACTERS", "85", "72", "72"),
      KX_ROW(bulk->UndoLimit(), "PROVIDER_BULK_EDITOR_CONFIG", "UndoLimit", "100", "5", "5"),
      KX_ROW(bulk->UseLastSearchInProviderLookup(), "PROVIDER_BULK_EDITOR_CONFIG",
             "UseLastSearchInProviderLookup", "false", "1", "true"),
      KX_ROW(bulk->ColumnWidth("Name"), "PROVIDER_BULK_EDITOR_CONFIG", "ColumnWidth_Name", "100",
             "250", "250"),
      KX_ROW(bulk->RoutingServer(), "PROVIDER_BULK_EDITOR_CONFIG", "RoutingServer", "", "rs", "rs"),
      KX_ROW(bulk->Profile(), "PROVIDER_BULK_EDITOR_CONFIG", "Profile", "au", "nz", "nz"),
      KX_ROW(splash->SplashImage(), "SPLASH_SCREEN", "SPLASH_IMAGE", "splashQuillet.jpg", "s.png",
             "s.png"),
  };
  IkxStoragePtr mainStorage = Storage();
  IkxStoragePtr userStorage = GetFramework()->Store()->UserStorage();
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Getter);
    EXPECT_EQ(row.Read(), row.Default);
  }
  for (const TRow& row : rows) {
    if (!row.Stored) continue;
    SCOPED_TRACE(row.Getter);
    IkxStoragePtr own = row.Where == TWhere::User ? userStorage : mainStorage;
    IkxStoragePtr other = row.Where == TWhere::User ? mainStorage : userStorage;
    // A value in the other store is not this setting's.
    other->WriteString(row.Section, row.Key, row.Stored);
    EXPECT_EQ(row.Read(), row.Default);
    other->DeleteKey(row.Section, row.Key);
    own->WriteString(row.Section, row.Key, row.Stored);
    EXPECT_EQ(row.Read(), row.ReadBack);
  }
}

}  // namespace
}  // namespace kx::test
