// The configuration area classes: each expands its settings table over the
// store (config/ConfigRows.h) and adds the operations written by hand. For the
// root and for tests; other code holds the areas by their interfaces.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "config/ConfigAreas.h"
#include "config/ConfigObjectBase.h"
#include "framework/RemoteableStringList.h"
#include "hl7/HL7DateTime.h"

namespace kx {

class TAckSubscriberConfig : public TConfigObjectBase, public virtual IAckSubscriberConfig {
 public:
  // hdText: the subscriber's HD as HL7 text ("ns^uid^type", trailing empty
  // components left out).
  TAckSubscriberConfig(IFrameworkPtr framework, std::string hdText)
      : TConfigObjectBase(std::move(framework)), FSubscriberHD(std::move(hdText)) {}
  const std::string& SubscriberHD() const { return FSubscriberHD; }
  std::string SectionName() override { return Section(); }
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/AckSubscriberConfig.def"
  // Raises "No AckProcessorClassname configured for section <section>" when
  // the name is absent or empty.
  std::string AckProcessorClassname() override;
  std::string OriginalMSHUsernameFilter() override;

 private:
  std::string Section() const {
    return "ACK_SUBSCRIBER_HD_" + FSubscriberHD;
  }
  const std::string FSubscriberHD;
};

class TAckSubscribersConfig : public TConfigObjectBase, public virtual IAckSubscribersConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/AckSubscribersConfig.def"
  std::shared_ptr<IAckSubscriberConfig> GetSubscriberConfig(
      const std::shared_ptr<IHL7HD>& hd) override;
};

class TTickerConfig : public TConfigObjectBase, public virtual ITickerConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/TickerConfig.def"
};

class TArchetypeConfig : public TConfigObjectBase, public virtual IArchetypeConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ArchetypeConfig.def"
  THl7Style HL7Style() override;
  void SetHL7Style(THl7Style value) override;
};

class TCaptureMessage : public TConfigObjectBase, public virtual ICaptureMessage {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/CaptureMessage.def"

  std::string SearchString() override;
  void SetSearchString(const std::string& value) override;
};

class TComplianceConfig : public TConfigObjectBase, public virtual IComplianceConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ComplianceConfig.def"
};

class TDeliveryConfig : public TConfigObjectBase, public virtual IDeliveryConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/DeliveryConfig.def"

  void AddDeliveryReportUser(const std::shared_ptr<IHL7XCN>& provider) override;
  void GetZentaroForwarding(TStrings& lines) override;
  void SetZentaroForwarding(const TStrings& lines) override;
  void GetVoskelClients(TStrings& names) override;
  void SetVoskelClients(const TStrings& names) override;
  bool IsVoskelClient(const std::string& name) override;
  std::shared_ptr<IHL7XCNList> GetUserList(const std::string& section) override;
  void GetUserListForKey(const std::string& section,
                         const std::shared_ptr<IHL7XCNList>& list) override;
};

class TEditingModelConfig : public TConfigObjectBase, public virtual IHL7EditingConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/EditingModelConfig.def"
  std::vector<std::string> AreasOfInterest() override;
  void SetAreasOfInterest(const std::vector<std::string>& value) override;
  std::vector<std::pair<std::string, int32_t>> GetClinicalAreaList() override;
};

class TEditingDefaults : public TConfigObjectBase, public virtual IEditingDefaults {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/EditingDefaults.def"

 private:
  // The default for the stored country: Australia's, New Zealand's or any other's.
  std::string CountryDefault(const char* australia, const char* newZealand, const char* other) {
    const std::string country = CountryISO3166_1();
    return country == "AUS" ? australia : country == "NZL" ? newZealand : other;
  }
};

class TEMailConfig : public TConfigObjectBase, public virtual IEmailConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/EMailConfig.def"

  std::string Admin() override;
  std::string From() override;
};

class TGeneralConfig : public TConfigObjectBase, public virtual IGeneralConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/GeneralConfig.def"

  void GetPreferredRecipients(const std::shared_ptr<IHL7HDList>& list) override;
  void SetPreferredRecipients(const std::shared_ptr<IHL7HDList>& list) override;
  void GetMDMCompatiblePMS(TStrings& list) override;
  void SetMDMCompatiblePMS(const TStrings& lines) override;
  void ResetMDMCompatiblePMS() override;
  std::shared_ptr<IHL7HD> PIDEntityIdentifierHD() override;
  int32_t MD3RevisedFileSizeLimit() override;
  bool UseRTFDisplay() override;

 private:
  std::string HTTPClientImplementationDefault();
};

class TGNUPGConfig : public TConfigObjectBase, public virtual IGNUPGConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/GNUPGConfig.def"

  std::string Passphrase(const std::string& keyIdentifier) override;
  void SetPassphrase(const std::string& keyIdentifier, const std::string& passphrase) override;
};

class THeartBeat : public TConfigObjectBase, public virtual IHeartbeat {
 public:
  // This server's own heartbeat: writes nothing.
  using TConfigObjectBase::TConfigObjectBase;
  // A partner's heartbeat: writes KEY_NAME = name.
  THeartBeat(IFrameworkPtr framework, const std::string& name);
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/HeartBeat.def"

  std::string GetSectionName() override {
    return SectionName();
  }
  void EraseHeartbeat() override;
  void GetContactList(TStrings& list) override;
  void SetContactList(const TStrings& list) override;
  void SetLastConnection(double time) override;

 private:
  std::string SectionName() const {
    return FName.empty() ? "HEARTBEAT" : "HEARTBEAT-" + FName;
  }
  std::string FName;
};

class THeartbeatMonitors : public TConfigObjectBase, public virtual IHeartbeatMonitors {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/HeartbeatMonitors.def"

  int32_t GetCount() override;
  std::shared_ptr<IHeartbeat> AddMonitor(const std::string& name) override;
  std::shared_ptr<IHeartbeat> GetMonitor(const std::string& name) override;
  std::shared_ptr<IHeartbeat> GetList(int32_t index) override;
  void GetMonitorNames(TStrings& list) override;
  void DeleteMonitor(const std::string& name) override;
};

class THL7Identity : public TConfigObjectBase, public virtual IHL7Identity {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/HL7Identity.def"

  std::shared_ptr<IHL7HD> GetAssigningAuthority() override;
  std::shared_ptr<IHL7HD> GetAssigningFacility() override;
  void LoadAssigningAuthority(const std::shared_ptr<IHL7HD>& hd) override;
  void LoadAssigningFacility(const std::shared_ptr<IHL7HD>& hd) override;
  void SetAssigningAuthority(const std::shared_ptr<IHL7HD>& hd) override;
  void SetAssigningFacility(const std::shared_ptr<IHL7HD>& hd) override;

 private:
  void LoadHD(const char* prefix, IHL7HD& hd);
  void StoreHD(const char* prefix, const std::shared_ptr<IHL7HD>& hd);
};

class TImageHandling : public TConfigObjectBase, public virtual IImageHandling {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ImageHandling.def"
};

class TMessageOptionsConfig : public TConfigObjectBase, public virtual IMessageOptionsConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/MessageOptionsConfig.def"
};

class TOrderConfig : public TConfigObjectBase, public virtual IOrderConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/OrderConfig.def"

  void GetOrderGroups(TStrings& lines) override;
  void GetOrderNames(TStrings& lines) override;
  void GetSendOutReports(TStrings& lines) override;
  void SetOrderGroups(const TStrings& lines) override;
  void SetOrderNames(const TStrings& lines) override;
  void SetSendOutReports(const TStrings& lines) override;
  void GetOrderGroup(const std::string& name, TStrings& list) override;
  void GetOrderName(const std::string& name, TStrings& list) override;
  std::string GetSendOutReport(const std::string& name) override;
  bool IsSendOutReport(const std::string& name, const std::shared_ptr<IHL7CE>& code) override;

 private:
  std::mutex FOrderNamesLock;
  std::shared_ptr<IRemoteableStringList> FOrderNamesList;
};

class TScanReportsConfig : public TConfigObjectBase, public virtual IScanReportsConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ScanReportsConfig.def"
  std::string ScanSavePath() override;
  void SetScanSavePath(const std::string& value) override;
  std::string ScanArchivePath() override;
  void SetScanArchivePath(const std::string& value) override;
  std::string ScanReportType() override;
  std::string ScanTargetType() override;
  void SetScanTargetType(const std::string& value) override;
  bool ReportScanningPDFConformance() override;
  void SetReportScanningPDFConformance(bool value) override;

 private:
  // The stored folder, else the legacy scanner file's, else the main
  // folder's SCAN (and OLD below it), created when missing.
  std::string ScanFolder(const char* key, const char* legacyKey, bool archive);
  void WriteScanFolder(const char* key, const char* legacyKey, const std::string& value);
};

class TServerParameters : public TConfigObjectBase, public virtual IServerParameters {
 public:
  // The clock answers the current local time (TDateTime); TaskLimit reads it.
  using TClock = std::function<double()>;
  explicit TServerParameters(IFrameworkPtr framework, TClock clock = {});
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ServerParameters.def"
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ServerParametersExtra.def"

  bool HasMessageDir() override;
  bool HasZentaroOutput() override;
  uint8_t ServerTypeFlags() override;
  void SetServerTypeFlags(uint8_t flags) override;
  bool UpdatingSTF() override;
  void SetUpdatingSTF(bool value) override;
  bool ExchangeUpdatingSTF(bool value) override;
  bool TaskLimit(const std::string& taskName, int32_t minutes) override;
  bool CheckForBadEscaping() override;
  // Raises "MaxSaveWorkLists must be >= 1" below 1, writing nothing.
  void SetMaxSaveWorkLists(int32_t value) override;
  bool RESTHandlingAvailabilityEnabled() override;

 private:
  TClock FClock;
  std::atomic<bool> FUpdatingSTF{false};
};

class TSpecificServerConfig : public TConfigObjectBase, public virtual ISpecificServerConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/SpecificServerConfig.def"

  std::shared_ptr<IHL7HD> GetMasterFilesServerHD() override;
};

class TUpgradeConfig : public TConfigObjectBase, public virtual IUpgradeConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/UpgradeConfig.def"
};

class TDBBackupConfig : public TConfigObjectBase, public virtual IDBBackupConfig {
 public:
  TDBBackupConfig(IFrameworkPtr framework, const std::string& name)
      : TConfigObjectBase(std::move(framework)), FName(name) {}
  const std::string& Name() const { return FName; }
  // "<backup name>/DBBACKUP".
  std::string BackupSection() const { return FName + "/DBBACKUP"; }
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/DBBackupConfig.def"

 private:
  std::string FName;
};

class TDBMaintenanceConfig : public TConfigObjectBase, public virtual IDBMaintenanceConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/DBMaintenanceConfig.def"

  double LastBackupTimestamp() override;
  void SetLastBackupTimestamp(double value) override;
  double LastRestoreTimestamp() override;
  void SetLastRestoreTimestamp(double value) override;
  double LastAlternateBackupTimestamp() override;
  void SetLastAlternateBackupTimestamp(double value) override;
  double LastInlineRestore() override;
  void SetLastInlineRestore(double value) override;
  std::string DatabaseFileName() override;
  std::string DatabaseFolder() override;
  std::string DatabaseServer() override;

 private:
  double ReadHL7Date(const char* key);
  void WriteHL7Date(const char* key, double value);
};

class TDefaultZentaroConfig : public TConfigObjectBase, public virtual IDefaultZentaroConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/DefaultZentaroConfig.def"
};

class TDemographicsConnectorConfig : public TConfigObjectBase,
                                     public virtual IDemographicsConnectorConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/DemographicsConnectorConfig.def"
};

class TDialPhoneConfig : public TConfigObjectBase, public virtual IDialPhoneConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/DialPhoneConfig.def"
};

class TePITConfig : public TConfigObjectBase, public virtual IePITConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ePITConfig.def"
  std::string ReadImportedSetting(const std::string& name) override;
  void WriteImportedSetting(const std::string& name, const std::string& value) override;
  void WriteImportedBool(const std::string& name, bool value) override;
  void WriteImportedDateTime(const std::string& name, double value) override;
  void WriteImportedFloat(const std::string& name, double value) override;
};

class TGynaeRegisterReporting : public TConfigObjectBase, public virtual IGynaeRegisterReporting {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/GynaeRegisterReporting.def"
};

class THTMLConfig : public TConfigObjectBase, public virtual IHTMLConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/HTMLConfig.def"

  void SetImagePercent(int32_t value) override;
  void SetRenderWidth(int32_t value) override;
  void GetAltColorChoices(TStrings& list) override;
  void GetDisplaySegmentTypePrecedence(TStrings& list, bool defaultsOnly) override;
  void SetDisplaySegmentTypePrecedence(TStrings& list) override;
};

class TImageClientConfig : public TConfigObjectBase, public virtual IImageClientConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ImageClientConfig.def"
};

class TImageImport : public TConfigObjectBase, public virtual IImageImport {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ImageImport.def"
};

class TImageServerConfig : public TConfigObjectBase, public virtual IImageServerConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ImageServerConfig.def"
};

class TImageServerUsersConfig : public TConfigObjectBase, public virtual IImageServerUsersConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ImageServerUsersConfig.def"
};

class TImageSizes : public TConfigObjectBase, public virtual IImageSizes {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ImageSizes.def"
};

class TModifierConfig : public TConfigObjectBase, public virtual IModifierConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ModifierConfig.def"

  void GetCustomModifierNames(TStrings& list) override;
  void DeleteCustomModifier(const std::string& name) override;
  std::string GetCustomModifier(const std::string& name) override;
  void SetCustomModifier(const std::string& name, const std::string& value) override;
};

class TNetworkConsole : public TConfigObjectBase, public virtual INetworkConsoleConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/NetworkConsole.def"
};

class TOpenLLPConfig : public TConfigObjectBase, public virtual IOpenLLPConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/OpenLLPConfig.def"

  void DeleteListener(const std::string& sectionName) override;
  std::shared_ptr<TLLPListenConfig> GetListener(const std::string& sectionName) override;
  int32_t GetListenerCount() override;
  void GetListenerNames(TStrings& list) override;
  void SaveListener(const std::string& sectionName,
                    const std::shared_ptr<TLLPListenConfig>& listener) override;
};

class TPIDConfig : public TConfigObjectBase, public virtual IPIDConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/PIDConfig.def"

  int32_t SearchValidationStrategy() override;
  void SetSearchValidationStrategy(int32_t value) override;
};

class TPrinterLabels : public TConfigObjectBase, public virtual IPrinterLabels {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/PrinterLabels.def"
  int32_t LabelSet() override {
    return FLabelSet.load();
  }
  void SetLabelSet(int32_t value) override {
    FLabelSet.store(value);
  }
  bool Landscape() override;
  void SetLandscape(bool value) override;

 private:
  std::string LabelsSection() const {
    return "LABELS" + std::to_string(FLabelSet.load());
  }
  std::atomic<int32_t> FLabelSet{0};
};

class TProviderMailMerge : public TConfigObjectBase, public virtual IProviderMailMerge {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ProviderMailMerge.def"
};

class TProviderPrint : public TConfigObjectBase, public virtual IProviderPrint {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ProviderPrint.def"
  bool Fax(int32_t provider) override;
  std::string ID(int32_t provider) override;
  bool LabelPrint(int32_t provider) override;
  std::string LabelPrinterSetup(int32_t provider) override;
  bool Print(int32_t provider) override;
  std::string PrinterSetup(int32_t provider) override;
  std::string StyleSheet(int32_t provider) override;
  void SetFax(int32_t provider, bool value) override;
  void SetID(int32_t provider, const std::string& value) override;
  void SetLabelPrint(int32_t provider, bool value) override;
  void SetLabelPrinterSetup(int32_t provider, const std::string& value) override;
  void SetPrint(int32_t provider, bool value) override;
  void SetPrinterSetup(int32_t provider, const std::string& value) override;
  void SetStyleSheet(int32_t provider, const std::string& value) override;
  int32_t FindOrAddProvider(const std::string& id) override;
};

class TSatelliteConfig : public TConfigObjectBase, public virtual ISatelliteConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/SatelliteConfig.def"
};

class TWorkList : public TConfigObjectBase, public virtual IWorkList {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/WorkList.def"
};

class TServerEventsConfig : public TConfigObjectBase, public virtual IServerEventsConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ServerEventsConfig.def"
};

class TServerPrinting : public TConfigObjectBase, public virtual IServerPrinting {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ServerPrinting.def"
  std::vector<std::string> ServerPrintingMap() override;
  void UpdateServerPrintingMap(const std::vector<std::string>& lines) override;
};

class TSnomedLite : public TConfigObjectBase, public virtual ISnomedConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/SnomedLite.def"
};

class TVirtualPrinters : public TConfigObjectBase, public virtual IVirtualPrinters {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/VirtualPrinters.def"
};

class TWorkLists : public TConfigObjectBase, public virtual IWorkLists {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/WorkLists.def"
  std::string Captions(int32_t list) override;
  std::string Columns(int32_t list) override;
  void SetCaptions(int32_t list, const std::string& value) override;
  void SetColumns(int32_t list, const std::string& value) override;
};

class TApptConfig : public TConfigObjectBase, public virtual IApptConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ApptConfig.def"
};

class TZentaroManagerConfig : public TConfigObjectBase, public virtual IZentaroManagerConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ZentaroManagerConfig.def"
};

class TEHRArchetypesConfig : public TConfigObjectBase, public virtual IEHRArchetypesConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/EHRArchetypesConfig.def"
  bool ListContains(const std::string& identifier, const std::vector<std::string>& list) override;
  bool IsArchetypeSelected(const std::string& identifier) override;
  void SetArchetypeSelected(const std::string& identifier, bool selected) override;
  bool HasArchetypes() override;
  std::vector<std::string> LoadArchetypes() override;
  void SaveArchetypes(const std::vector<std::string>& list) override;
};

class TELSConfig : public TConfigObjectBase, public virtual IELSConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ELSConfig.def"
  std::string LookupURL() override;
  std::string PublishURL() override;
};

class TFaxConfig : public TConfigObjectBase, public virtual IFaxConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/FaxConfig.def"
};

class THIServiceConfig : public TConfigObjectBase, public virtual IHIServiceConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/HIServiceConfig.def"
  std::string HIClientCert() override;
};

class TPCEHRServiceConfig : public TConfigObjectBase, public virtual IPCEHRServiceConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/PCEHRServiceConfig.def"
};

class TSplashScreen : public TConfigObjectBase, public virtual ISplashScreen {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/SplashScreen.def"
};

class TPrescriptionScript : public TConfigObjectBase, public virtual IPrescriptionScript {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/PrescriptionScript.def"
};

class TServerTransportTLS : public TConfigObjectBase, public virtual IServerTransportTLS {
 public:
  // Raises EAssertionFailed for a kind outside the five.
  TServerTransportTLS(IFrameworkPtr framework, TTLSTransportKind kind);
  // "SERVER_TRANSPORT_TLS_" followed by the kind's name.
  std::string Section() const { return SectionPrefix + FKindName; }
  static constexpr const char* SectionPrefix = "SERVER_TRANSPORT_TLS_";
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ServerTransportTLS.def"

  std::string Hostname() override;
  TTLSTransportKind Kind() override {
    return FKind;
  }
  bool ProtocolEnabled(const std::string& protocol) override;
  void SetProtocolEnabled(const std::string& protocol, bool value) override;
  TTLSSecurityLevel MinimumTLSCipherSuiteSecurityLevel() override;
  void SetMinimumTLSCipherSuiteSecurityLevel(TTLSSecurityLevel value) override;
  std::vector<std::string> ClientCAList() override;
  void SetClientCAList(const std::vector<std::string>& names) override;

 private:
  // The computed defaults: the secure-messaging kind inherits the keys of
  // its older sections (SMD, SERVER_TRANSPORT_TLS), the others their own.
  std::string SMDDefault(const char* key);
  bool EnabledDefault();
  int32_t PortDefault();
  std::string CommonNameDefault();
  std::string ClientCASection() const {
    return Section() + "_CLIENT_CA_LIST";
  }

  const TTLSTransportKind FKind;
  const std::string FKindName;
};

class TSMDAgentConfig : public TConfigObjectBase, public virtual ISMDAgentConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/SMDAgentConfig.def"
};

class TUpgradeHistory : public TConfigObjectBase, public virtual IUpgradeHistory {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/UpgradeHistory.def"
  bool InstalledAdminCAUser(int32_t step) override;
  void SetInstalledAdminCAUser(int32_t step, bool done) override;
};

class TSMDRequirementsChecklist : public TConfigObjectBase,
                                  public virtual ISMDRequirementsChecklist {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/SMDRequirementsChecklist.def"
  bool AllRequirementsMet() override;
};

class TCAConfig : public TConfigObjectBase, public virtual ICAConfig {
 public:
  TCAConfig(IFrameworkPtr framework, const std::string& name)
      : TConfigObjectBase(std::move(framework)), FName(name) {}
  const std::string& Name() const { return FName; }
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/CAConfig.def"
  std::string CommonName() override;

 private:
  std::string Section() const {
    return "CA_" + FName;
  }
  std::string FName;
};

class TCDSConfig : public TConfigObjectBase, public virtual ICDSConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/CDSConfig.def"
  bool CommentEnabled(const std::string& commenter) override;
  void SetCommentEnabled(const std::string& commenter, bool value) override;
};

// The base of the two location-service modes' areas.
class TELSConfigBase : public TConfigObjectBase {
 public:
  using TConfigObjectBase::TConfigObjectBase;
};

class TELSExternalConfig : public TELSConfigBase, public virtual IELSExternalConfig {
 public:
  using TELSConfigBase::TELSConfigBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ELSExternalConfig.def"
};

class TELSInternalConfig : public TELSConfigBase, public virtual IELSInternalConfig {
 public:
  using TELSConfigBase::TELSConfigBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ELSInternalConfig.def"
};

class TPasswordPolicyConfig : public TConfigObjectBase, public virtual IPasswordPolicyConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/PasswordPolicyConfig.def"

  int32_t MinimumLength() override;
  void SetMinimumLength(int32_t value) override;
  int32_t MinimumNumericalCharacters() override;
  void SetMinimumNumericalCharacters(int32_t value) override;
  int32_t MinimumCapitalLetters() override;
  void SetMinimumCapitalLetters(int32_t value) override;
  int32_t MinimumSpecialCharacters() override;
  void SetMinimumSpecialCharacters(int32_t value) override;

  static constexpr int32_t MinimumLengthFloor = 8;
  static constexpr int32_t MinimumNumericalCharactersFloor = 1;
  static constexpr int32_t MinimumCapitalLettersFloor = 0;
  static constexpr int32_t MinimumSpecialCharactersFloor = 1;

 protected:
  // The stored rule (key of PASSWORD_POLICY), or the default; and the rule
  // written raised to its floor and to 0. Every rule goes through them.
  virtual int32_t ReadPolicyValue(const char* key, int32_t defaultValue);
  virtual void WritePolicyValue(const char* key, int32_t floor, int32_t value);
};

class TPrescribableConfig : public TConfigObjectBase, public virtual IPrescribableConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/PrescribableConfig.def"
};

class TCommonHL7SettingsConfig : public TConfigObjectBase, public virtual ICommonHL7SettingsConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/CommonHL7SettingsConfig.def"
};

class TGelloSQLConfig : public TConfigObjectBase, public virtual IGelloSQLConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/GelloSQLConfig.def"
};

class THL7LintConfig : public TConfigObjectBase, public virtual IHL7LintConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/HL7LintConfig.def"
};

class TIndexConfig : public TConfigObjectBase, public virtual IIndexConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/IndexConfig.def"
};

class TOVOrgCAConfig : public TConfigObjectBase, public virtual IOVOrgCAConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/OVOrgCAConfig.def"
};

class TOnlineApplicationConfig : public TConfigObjectBase, public virtual IOnlineApplicationConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/OnlineApplicationConfig.def"
  std::string ApplicationsFolder() override;
  bool Exists(const std::string& identifier) override;
  bool Enabled(const std::string& identifier, bool defaultValue) override;
  void SetEnabled(const std::string& identifier, bool value) override;
  std::string ActiveServeMethod(const std::string& identifier) override;
  void SetActiveServeMethod(const std::string& identifier, const std::string& value) override;
  std::vector<std::string> Settings(const std::string& identifier,
                                    const std::string& name) override;
  void SetSettings(const std::string& identifier, const std::string& name,
                   const std::vector<std::string>& lines) override;
};

class TOVServerCAConfig : public TConfigObjectBase, public virtual IOVServerCAConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/OVServerCAConfig.def"
};

class TMyHealthRecordConfig : public TConfigObjectBase, public virtual IMyHealthRecordConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/MyHealthRecordConfig.def"
  std::vector<std::string> DefaultFilters() override;
};

class TOrderServerConfig : public TConfigObjectBase, public virtual IOrderServerConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/OrderServerConfig.def"
};

class TProviderBulkEditorConfig : public TConfigObjectBase,
                                  public virtual IProviderBulkEditorConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/ProviderBulkEditorConfig.def"
  int32_t ColumnWidth(const std::string& column) override;
  void SetColumnWidth(const std::string& column, int32_t width) override;
  bool IsColumnVisible(const std::string& column) override;
  void SetColumnVisible(const std::string& column, bool visible) override;
  void ResetColumnWidths() override;
  std::vector<std::string> HiddenColumns() override;
  void SetHiddenColumns(const std::vector<std::string>& columns) override;
  void ClearHiddenColumns() override;
};

class TDataRepositoryConfig : public TConfigObjectBase, public virtual IDataRepositoryConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/DataRepositoryConfig.def"
  int32_t UpdateIntervalMinutes() override;
  void SetUpdateIntervalMinutes(int32_t value) override;
  std::string TableVersion(const std::string& table) override;
  void SetTableVersion(const std::string& table, const std::string& version) override;
  void ResetTableVersion(const std::string& table) override;
  void ResetAllTableVersions() override;
  std::vector<std::string> TableNames() override;
  void Clear() override;
  void ResetLastUpdated() override;
  void ResetUpdateIntervalMinutes() override;
};

class TRecentInboundOrderConfig : public TConfigObjectBase,
                                  public virtual IRecentInboundOrderConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/RecentInboundOrderConfig.def"
};

class TDocumentNotificationConfig : public TConfigObjectBase,
                                    public virtual IDocumentNotificationConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/DocumentNotificationConfig.def"

  void ListNotificationUsers(TStrings& names) override;
  bool NotificationUserExists(const std::string& name) override;
  bool GetNotificationUser(const std::string& name, TNotificationUser& user) override;
  void SetNotificationUser(const std::string& name, const TNotificationUser& user,
                           bool keepSalt) override;
  void DeleteNotificationUser(const std::string& name) override;
  void RemoveNotificationUsersExcept(const TStrings& keep) override;
};

class TBreakGlassConfig : public TConfigObjectBase, public virtual IBreakGlassConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/BreakGlassConfig.def"
  std::string DisclaimerText() override;
  void SetDisclaimerText(const std::string& text) override;
};

class TOnlineConfig : public TConfigObjectBase, public virtual IOnlineConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/OnlineConfig.def"
  double MFARequire2FAAfterDate() override;
  bool MFARequire2FAForAllOnlineUserAuthentication() override;
};

class TUserMessageConfig : public TConfigObjectBase, public virtual IUserMessageConfig {
 public:
  using TConfigObjectBase::TConfigObjectBase;
#define KX_CONFIG_ROW KX_CONFIG_IMPLEMENT
#include "config/areas/UserMessageConfig.def"
};

}  // namespace kx
