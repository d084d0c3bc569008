// The configuration areas' interfaces, one per area of the root
// (config/ConfigAreas.def). Each interface is expanded from its settings table
// (config/areas/*.def, rows of config/ConfigRows.h); operations a row cannot
// say follow the table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigRows.h"
#include "config/ConfigSettings.h"
#include "db/DbSettings.h"
#include "framework/FrameworkSettings.h"
#include "hl7/HL7Settings.h"
#include "platform/Interface.h"

namespace kx {

class IHL7CE;
class TStrings;

// One open LLP listener: its section ("LLPLISTENER\\<name>"), port, connection
// limit and login. The password is plain here; the store keeps it encrypted.
struct TLLPListenConfig {
  static constexpr const char* SectionPrefix = "LLPLISTENER\\";
  std::string SectionName;
  int32_t Port = 0;
  int32_t MaxConnections = 2;
  std::string UserName;
  std::string Password;
};

// The secret keys of the areas beyond the settings table, which the store
// protects: every key of GNUPG but DEFAULT_KEY and KEYRING_FOLDER (a saved
// passphrase) and PASSWORD of a listener section.
bool IsGnuPGPassphraseKey(const std::string& section, const std::string& key);
bool IsListenerPasswordKey(const std::string& section, const std::string& key);

class IAckSubscribersConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/AckSubscribersConfig.def"
};
using IAckSubscribersConfigPtr = std::shared_ptr<IAckSubscribersConfig>;

class ITickerConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/TickerConfig.def"
};
using ITickerConfigPtr = std::shared_ptr<ITickerConfig>;

class IArchetypeConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ArchetypeConfig.def"
};
using IArchetypeConfigPtr = std::shared_ptr<IArchetypeConfig>;

class ICaptureMessage : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/CaptureMessage.def"
};
using ICaptureMessagePtr = std::shared_ptr<ICaptureMessage>;

class IComplianceConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ComplianceConfig.def"
};
using IComplianceConfigPtr = std::shared_ptr<IComplianceConfig>;

class IDeliveryConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5B94FCD6-7042-4542-B07D-79EDC9A68B19}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DeliveryConfig.def"
  // Operations beyond the table.
  // Adds the provider to USERSFORREPORT unless its IDNumber is no provider
  // number or the list holds that number already (compared without case).
  virtual void AddDeliveryReportUser(const std::shared_ptr<IHL7XCN>& provider) = 0;
  // Appends the name=value lines of ZENTARO_FORWARDING.
  virtual void GetZentaroForwarding(TStrings& lines) = 0;
  // Replaces ZENTARO_FORWARDING by the name=value lines.
  virtual void SetZentaroForwarding(const TStrings& lines) = 0;
  // Appends the key names of VOSKEL_CLIENTS.
  virtual void GetVoskelClients(TStrings& names) = 0;
  // Replaces VOSKEL_CLIENTS by one key per line, each with the value "CHECK".
  virtual void SetVoskelClients(const TStrings& names) = 0;
  virtual bool IsVoskelClient(const std::string& name) = 0;
  // A new list of the providers of a section of "<id>=<family>^<given>" lines.
  virtual std::shared_ptr<IHL7XCNList> GetUserList(const std::string& section) = 0;
  // Appends one provider per line of the section to the list (not empty).
  virtual void GetUserListForKey(const std::string& section,
                                 const std::shared_ptr<IHL7XCNList>& list) = 0;
};
using IDeliveryConfigPtr = std::shared_ptr<IDeliveryConfig>;

class IHL7EditingConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/EditingModelConfig.def"
  // The clinical areas as a user chooses them: caption and the area's ordinal.
  virtual std::vector<std::pair<std::string, int32_t>> GetClinicalAreaList() = 0;
};
using IHL7EditingConfigPtr = std::shared_ptr<IHL7EditingConfig>;

class IEditingDefaults : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/EditingDefaults.def"
};
using IEditingDefaultsPtr = std::shared_ptr<IEditingDefaults>;

class IEmailConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/EMailConfig.def"
};
using IEmailConfigPtr = std::shared_ptr<IEmailConfig>;

class IGeneralConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{91854864-3272-4366-A17F-737793760216}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/GeneralConfig.def"
  // Operations beyond the table.
  // Adds one HD per key of PREFERRED_RECIPIENTS to the list (which must not be
  // empty), in the section's order.
  virtual void GetPreferredRecipients(const std::shared_ptr<IHL7HDList>& list) = 0;
  // Replaces PREFERRED_RECIPIENTS by one key per HD of the list.
  virtual void SetPreferredRecipients(const std::shared_ptr<IHL7HDList>& list) = 0;
  // One name=value line per practice-system kind that accepts MDM messages
  // (MDM_COMPATIBLE_PMS completed from the defaults), into the list.
  virtual void GetMDMCompatiblePMS(TStrings& list) = 0;
  // Replaces MDM_COMPATIBLE_PMS by the name=value lines.
  virtual void SetMDMCompatiblePMS(const TStrings& lines) = 0;
  // Erases MDM_COMPATIBLE_PMS: every kind reads its default again.
  virtual void ResetMDMCompatiblePMS() = 0;
};
using IGeneralConfigPtr = std::shared_ptr<IGeneralConfig>;

class IGNUPGConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/GNUPGConfig.def"
  // The saved passphrase of a GnuPG key, empty when none: kept as its Base64
  // text under GNUPG, <key identifier>, encrypted at rest by the store.
  virtual std::string Passphrase(const std::string& keyIdentifier) = 0;
  virtual void SetPassphrase(const std::string& keyIdentifier, const std::string& passphrase) = 0;
};
using IGNUPGConfigPtr = std::shared_ptr<IGNUPGConfig>;

class IHeartbeat : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/HeartBeat.def"
  // "HEARTBEAT" for this server's own heartbeat, "HEARTBEAT-<name>" for a partner's.
  virtual std::string GetSectionName() = 0;
  virtual void EraseHeartbeat() = 0;
  // Appends the addresses of CONTACT_LIST (comma text).
  virtual void GetContactList(TStrings& list) = 0;
  virtual void SetContactList(const TStrings& list) = 0;
  // Writes LAST_CONNECTION and LAST_EMAIL_TIME one calendar month earlier, so
  // the first silence after a contact is reported at once.
  virtual void SetLastConnection(double time) = 0;
};
using IHeartbeatPtr = std::shared_ptr<IHeartbeat>;

class IHeartbeatMonitors : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/HeartbeatMonitors.def"
  virtual int32_t GetCount() = 0;
  // Lists the name, then answers its heartbeat.
  virtual std::shared_ptr<IHeartbeat> AddMonitor(const std::string& name) = 0;
  virtual std::shared_ptr<IHeartbeat> GetMonitor(const std::string& name) = 0;
  // The heartbeat of the name at the index; raises the list's index error.
  virtual std::shared_ptr<IHeartbeat> GetList(int32_t index) = 0;
  virtual void GetMonitorNames(TStrings& list) = 0;
  virtual void DeleteMonitor(const std::string& name) = 0;
};
using IHeartbeatMonitorsPtr = std::shared_ptr<IHeartbeatMonitors>;

class IHL7Identity : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{43CDCB9C-19BA-4A9B-8F30-9E125EB5FC1C}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/HL7Identity.def"
  // Operations beyond the table.
  // A new HD filled from the AA_* (AF_*) keys; empty when AA_NAMESPACEID
  // (AF_NAMESPACEID) is not stored.
  virtual std::shared_ptr<IHL7HD> GetAssigningAuthority() = 0;
  virtual std::shared_ptr<IHL7HD> GetAssigningFacility() = 0;
  // Fills the caller's HD the same way; an unset identity leaves it as it is.
  virtual void LoadAssigningAuthority(const std::shared_ptr<IHL7HD>& hd) = 0;
  virtual void LoadAssigningFacility(const std::shared_ptr<IHL7HD>& hd) = 0;
  // Writes the three keys and flushes the store.
  virtual void SetAssigningAuthority(const std::shared_ptr<IHL7HD>& hd) = 0;
  virtual void SetAssigningFacility(const std::shared_ptr<IHL7HD>& hd) = 0;
};
using IHL7IdentityPtr = std::shared_ptr<IHL7Identity>;

class IImageHandling : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2DE46E8E-9B36-4F15-AA24-0C582DC897CF}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ImageHandling.def"
};
using IImageHandlingPtr = std::shared_ptr<IImageHandling>;

class IMessageOptionsConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{683467A8-2357-47AB-87D9-6CFCF6785A8D}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/MessageOptionsConfig.def"
};
using IMessageOptionsConfigPtr = std::shared_ptr<IMessageOptionsConfig>;

class IOrderConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OrderConfig.def"
  // The name=value lines of a list section of this server's store, appended.
  virtual void GetOrderGroups(TStrings& lines) = 0;
  virtual void GetOrderNames(TStrings& lines) = 0;
  virtual void GetSendOutReports(TStrings& lines) = 0;
  // Replace the section by the name=value lines.
  virtual void SetOrderGroups(const TStrings& lines) = 0;
  virtual void SetOrderNames(const TStrings& lines) = 0;
  virtual void SetSendOutReports(const TStrings& lines) = 0;
  // The comma list of the name in ORDER_GROUPS, into the list (replaced).
  virtual void GetOrderGroup(const std::string& name, TStrings& list) = 0;
  // The comma list of the name in the configuration server's ORDER_NAMES
  // (fetched at most hourly), into the list (replaced).
  virtual void GetOrderName(const std::string& name, TStrings& list) = 0;
  virtual std::string GetSendOutReport(const std::string& name) = 0;
  // True when the codes stored under the name in SENDOUT_REPORTS (a repeating
  // CE field) hold one equal to the code; false for a name not stored.
  virtual bool IsSendOutReport(const std::string& name, const std::shared_ptr<IHL7CE>& code) = 0;
};
using IOrderConfigPtr = std::shared_ptr<IOrderConfig>;

class IScanReportsConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ScanReportsConfig.def"
};
using IScanReportsConfigPtr = std::shared_ptr<IScanReportsConfig>;

class IServerParameters : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{AC816216-D8FF-40C7-B4EC-99CF4E192B91}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ServerParameters.def"
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ServerParametersExtra.def"
  // Operations beyond the tables.
  // True when MESSAGEDIR, or ZENTARO_OUTPUT, holds a non-empty value.
  virtual bool HasMessageDir() = 0;
  virtual bool HasZentaroOutput() = 0;
  // SERVER_TYPE as a set of seven flags (bits 0 to 6); the writer keeps only
  // those bits.
  virtual uint8_t ServerTypeFlags() = 0;
  virtual void SetServerTypeFlags(uint8_t flags) = 0;
  // True while a refresh of the provider directory from the master runs; in
  // memory only, shared by every user of the root's server parameters.
  virtual bool UpdatingSTF() = 0;
  virtual void SetUpdatingSTF(bool value) = 0;
  // Sets the flag and answers its previous value in one atomic step: the
  // caller that gets false is the one refresh that may run.
  virtual bool ExchangeUpdatingSTF(bool value) = 0;
  // Rate limit by task name: true, and the time recorded under TASKLIMIT,
  // when the task has no record or its last run is at least the given
  // minutes ago; false, recording nothing, otherwise.
  virtual bool TaskLimit(const std::string& taskName, int32_t minutes) = 0;
};
using IServerParametersPtr = std::shared_ptr<IServerParameters>;

class ISpecificServerConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SpecificServerConfig.def"
  // MASTER_FILES as an HD; the Master Repository Service's address when empty.
  virtual std::shared_ptr<IHL7HD> GetMasterFilesServerHD() = 0;
};
using ISpecificServerConfigPtr = std::shared_ptr<ISpecificServerConfig>;

class IUpgradeConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/UpgradeConfig.def"
};
using IUpgradeConfigPtr = std::shared_ptr<IUpgradeConfig>;

class IDBBackupConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DBBackupConfig.def"
};
using IDBBackupConfigPtr = std::shared_ptr<IDBBackupConfig>;

class IDBMaintenanceConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DBMaintenanceConfig.def"
};
using IDBMaintenanceConfigPtr = std::shared_ptr<IDBMaintenanceConfig>;

class IDefaultZentaroConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DefaultZentaroConfig.def"
};
using IDefaultZentaroConfigPtr = std::shared_ptr<IDefaultZentaroConfig>;

class IDemographicsConnectorConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DemographicsConnectorConfig.def"
};
using IDemographicsConnectorConfigPtr = std::shared_ptr<IDemographicsConnectorConfig>;

class IDialPhoneConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DialPhoneConfig.def"
};
using IDialPhoneConfigPtr = std::shared_ptr<IDialPhoneConfig>;

class IePITConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ePITConfig.def"
};
using IePITConfigPtr = std::shared_ptr<IePITConfig>;

class IGynaeRegisterReporting : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/GynaeRegisterReporting.def"
};
using IGynaeRegisterReportingPtr = std::shared_ptr<IGynaeRegisterReporting>;

class IHTMLConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/HTMLConfig.def"
  // The offered alternate row colours, appended.
  virtual void GetAltColorChoices(TStrings& list) = 0;
  // The display segment types in order of precedence: the stored list (or,
  // with defaultsOnly, none) keeping only the known types, the missing ones
  // appended in their canonical order.
  virtual void GetDisplaySegmentTypePrecedence(TStrings& list, bool defaultsOnly) = 0;
  // Normalises the list in place and stores it.
  virtual void SetDisplaySegmentTypePrecedence(TStrings& list) = 0;
};
using IHTMLConfigPtr = std::shared_ptr<IHTMLConfig>;

class IImageClientConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ImageClientConfig.def"
};
using IImageClientConfigPtr = std::shared_ptr<IImageClientConfig>;

class IImageImport : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8D8B8379-B0C3-4B83-B2E6-B79E58E6DEFE}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ImageImport.def"
};
using IImageImportPtr = std::shared_ptr<IImageImport>;

class IImageServerConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ImageServerConfig.def"
};
using IImageServerConfigPtr = std::shared_ptr<IImageServerConfig>;

class IImageServerUsersConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ImageServerUsersConfig.def"
};
using IImageServerUsersConfigPtr = std::shared_ptr<IImageServerUsersConfig>;

class IImageSizes : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ImageSizes.def"
};
using IImageSizesPtr = std::shared_ptr<IImageSizes>;

class IModifierConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ModifierConfig.def"
  // The names of the custom modifiers (the keys of CUSTOM_MODIFIERS).
  virtual void GetCustomModifierNames(TStrings& list) = 0;
  virtual void DeleteCustomModifier(const std::string& name) = 0;
  virtual std::string GetCustomModifier(const std::string& name) = 0;
  virtual void SetCustomModifier(const std::string& name, const std::string& value) = 0;
};
using IModifierConfigPtr = std::shared_ptr<IModifierConfig>;

class INetworkConsoleConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/NetworkConsole.def"
};
using INetworkConsoleConfigPtr = std::shared_ptr<INetworkConsoleConfig>;

class IOpenLLPConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OpenLLPConfig.def"
  // Erases a listener's section; raises "Invalid key" for a section that is
  // not a listener's.
  virtual void DeleteListener(const std::string& sectionName) = 0;
  // The listener of the section, with the defaults where keys are missing.
  virtual std::shared_ptr<TLLPListenConfig> GetListener(const std::string& sectionName) = 0;
  virtual int32_t GetListenerCount() = 0;
  // Appends the section name of every listener, in the store's order.
  virtual void GetListenerNames(TStrings& list) = 0;
  virtual void SaveListener(const std::string& sectionName,
                            const std::shared_ptr<TLLPListenConfig>& listener) = 0;
};
using IOpenLLPConfigPtr = std::shared_ptr<IOpenLLPConfig>;

class IPIDConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PIDConfig.def"
};
using IPIDConfigPtr = std::shared_ptr<IPIDConfig>;

class IPrinterLabels : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PrinterLabels.def"
};
using IPrinterLabelsPtr = std::shared_ptr<IPrinterLabels>;

class IProviderMailMerge : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ProviderMailMerge.def"
};
using IProviderMailMergePtr = std::shared_ptr<IProviderMailMerge>;

class IProviderPrint : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ProviderPrint.def"
};
using IProviderPrintPtr = std::shared_ptr<IProviderPrint>;

class ISatelliteConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SatelliteConfig.def"
};
using ISatelliteConfigPtr = std::shared_ptr<ISatelliteConfig>;

class IWorkList : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/WorkList.def"
};
using IWorkListPtr = std::shared_ptr<IWorkList>;

class IServerEventsConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ServerEventsConfig.def"
};
using IServerEventsConfigPtr = std::shared_ptr<IServerEventsConfig>;

class IServerPrinting : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ServerPrinting.def"
};
using IServerPrintingPtr = std::shared_ptr<IServerPrinting>;

class ISnomedConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SnomedLite.def"
};
using ISnomedConfigPtr = std::shared_ptr<ISnomedConfig>;

class IVirtualPrinters : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/VirtualPrinters.def"
};
using IVirtualPrintersPtr = std::shared_ptr<IVirtualPrinters>;

class IWorkLists : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/WorkLists.def"
};
using IWorkListsPtr = std::shared_ptr<IWorkLists>;

class IApptConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ApptConfig.def"
};
using IApptConfigPtr = std::shared_ptr<IApptConfig>;

class IZentaroManagerConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ZentaroManagerConfig.def"
};
using IZentaroManagerConfigPtr = std::shared_ptr<IZentaroManagerConfig>;

class IEHRArchetypesConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/EHRArchetypesConfig.def"
};
using IEHRArchetypesConfigPtr = std::shared_ptr<IEHRArchetypesConfig>;

class IELSConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ELSConfig.def"
};
using IELSConfigPtr = std::shared_ptr<IELSConfig>;

class IFaxConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/FaxConfig.def"
};
using IFaxConfigPtr = std::shared_ptr<IFaxConfig>;

class IHIServiceConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/HIServiceConfig.def"
};
using IHIServiceConfigPtr = std::shared_ptr<IHIServiceConfig>;

class IPCEHRServiceConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PCEHRServiceConfig.def"
};
using IPCEHRServiceConfigPtr = std::shared_ptr<IPCEHRServiceConfig>;

class ISplashScreen : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SplashScreen.def"
};
using ISplashScreenPtr = std::shared_ptr<ISplashScreen>;

class IPrescriptionScript : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PrescriptionScript.def"
};
using IPrescriptionScriptPtr = std::shared_ptr<IPrescriptionScript>;

class IServerTransportTLS : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ServerTransportTLS.def"
};
using IServerTransportTLSPtr = std::shared_ptr<IServerTransportTLS>;

class ISMDAgentConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SMDAgentConfig.def"
};
using ISMDAgentConfigPtr = std::shared_ptr<ISMDAgentConfig>;

class IUpgradeHistory : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/UpgradeHistory.def"
};
using IUpgradeHistoryPtr = std::shared_ptr<IUpgradeHistory>;

class ISMDRequirementsChecklist : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SMDRequirementsChecklist.def"
};
using ISMDRequirementsChecklistPtr = std::shared_ptr<ISMDRequirementsChecklist>;

class ICAConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/CAConfig.def"
};
using ICAConfigPtr = std::shared_ptr<ICAConfig>;

class ICDSConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/CDSConfig.def"
};
using ICDSConfigPtr = std::shared_ptr<ICDSConfig>;

class IELSExternalConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ELSExternalConfig.def"
};
using IELSExternalConfigPtr = std::shared_ptr<IELSExternalConfig>;

class IELSInternalConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ELSInternalConfig.def"
};
using IELSInternalConfigPtr = std::shared_ptr<IELSInternalConfig>;

class IPasswordPolicyConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PasswordPolicyConfig.def"
};
using IPasswordPolicyConfigPtr = std::shared_ptr<IPasswordPolicyConfig>;

class IPrescribableConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PrescribableConfig.def"
};
using IPrescribableConfigPtr = std::shared_ptr<IPrescribableConfig>;

class ICommonHL7SettingsConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/CommonHL7SettingsConfig.def"
};
using ICommonHL7SettingsConfigPtr = std::shared_ptr<ICommonHL7SettingsConfig>;

class IGelloSQLConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/GelloSQLConfig.def"
};
using IGelloSQLConfigPtr = std::shared_ptr<IGelloSQLConfig>;

class IHL7LintConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/HL7LintConfig.def"
};
using IHL7LintConfigPtr = std::shared_ptr<IHL7LintConfig>;

class IIndexConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/IndexConfig.def"
};
using IIndexConfigPtr = std::shared_ptr<IIndexConfig>;

class IOVOrgCAConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OVOrgCAConfig.def"
};
using IOVOrgCAConfigPtr = std::shared_ptr<IOVOrgCAConfig>;

class IOnlineApplicationConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OnlineApplicationConfig.def"
};
using IOnlineApplicationConfigPtr = std::shared_ptr<IOnlineApplicationConfig>;

class IOVServerCAConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OVServerCAConfig.def"
};
using IOVServerCAConfigPtr = std::shared_ptr<IOVServerCAConfig>;

class IMyHealthRecordConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/MyHealthRecordConfig.def"
};
using IMyHealthRecordConfigPtr = std::shared_ptr<IMyHealthRecordConfig>;

class IOrderServerConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OrderServerConfig.def"
};
using IOrderServerConfigPtr = std::shared_ptr<IOrderServerConfig>;

class IProviderBulkEditorConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ProviderBulkEditorConfig.def"
};
using IProviderBulkEditorConfigPtr = std::shared_ptr<IProviderBulkEditorConfig>;

class IDataRepositoryConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DataRepositoryConfig.def"
};
using IDataRepositoryConfigPtr = std::shared_ptr<IDataRepositoryConfig>;

class IRecentInboundOrderConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/RecentInboundOrderConfig.def"
};
using IRecentInboundOrderConfigPtr = std::shared_ptr<IRecentInboundOrderConfig>;

// One subscriber of the document notification service.
struct TNotificationUser {
  bool Enabled = false;
  std::string Address;
  std::string Interval;
  double LastSent = 0;
  int32_t DocumentCount = 0;
  std::string Salt;
};

class IDocumentNotificationConfig : public virtual IInterface {
 public:
  static constexpr int32_t DefaultRunIntervalSeconds = 60;
  static constexpr int32_t DefaultSendIntervalMinutes = 10;
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DocumentNotificationConfig.def"
  // The names of the subscribed users (the keys user_<name>), in the store's order.
  virtual void ListNotificationUsers(TStrings& names) = 0;
  // False for an empty name.
  virtual bool NotificationUserExists(const std::string& name) = 0;
  // False (the record untouched) for a user that does not exist.
  virtual bool GetNotificationUser(const std::string& name, TNotificationUser& user) = 0;
  // Writes the record; with keepSalt the stored salt stays.
  virtual void SetNotificationUser(const std::string& name, const TNotificationUser& user,
                                   bool keepSalt) = 0;
  virtual void DeleteNotificationUser(const std::string& name) = 0;
  // Deletes every user whose name (any letter case) is not in the list.
  virtual void RemoveNotificationUsersExcept(const TStrings& keep) = 0;
};
using IDocumentNotificationConfigPtr = std::shared_ptr<IDocumentNotificationConfig>;

class IBreakGlassConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/BreakGlassConfig.def"
};
using IBreakGlassConfigPtr = std::shared_ptr<IBreakGlassConfig>;

class IOnlineConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OnlineConfig.def"
};
using IOnlineConfigPtr = std::shared_ptr<IOnlineConfig>;

class IUserMessageConfig : public virtual IInterface {
 public:
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/UserMessageConfig.def"
};
using IUserMessageConfigPtr = std::shared_ptr<IUserMessageConfig>;

}  // namespace kx
