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
#include "core/object/InterfacedObject.h"
#include "db/DbSettings.h"
#include "framework/FrameworkSettings.h"
#include "hl7/HL7Settings.h"
#include "platform/Interface.h"

namespace kx {

class IHL7CE;
class IHL7HD;
class TStrings;

// One open LLP listener: its section ("LLPLISTENER\\<name>"), port, connection
// limit and login. A plain value: it reads and writes nothing itself
// (IOpenLLPConfig fills and saves it). The password is plain here; the store
// keeps it encrypted.
class ILLPListenConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2BABE0DC-2246-446E-ACA7-6ED49726BBEC}");
  virtual int32_t MaxConnections() = 0;
  virtual std::string Name() = 0;
  virtual std::string Password() = 0;
  virtual int32_t Port() = 0;
  virtual std::string Username() = 0;
  virtual void SetMaxConnections(int32_t value) = 0;
  virtual void SetPassword(const std::string& value) = 0;
  virtual void SetPort(int32_t value) = 0;
  virtual void SetUsername(const std::string& value) = 0;
};
using ILLPListenConfigPtr = std::shared_ptr<ILLPListenConfig>;

class TLLPListenConfig : public TkxInterfacedObject, public virtual ILLPListenConfig {
 public:
  static constexpr const char* SectionPrefix = "LLPLISTENER\\";
  explicit TLLPListenConfig(std::string name) : FName(std::move(name)) {}
  int32_t MaxConnections() override { return FMaxConnections; }
  std::string Name() override { return FName; }
  std::string Password() override { return FPassword; }
  int32_t Port() override { return FPort; }
  std::string Username() override { return FUsername; }
  void SetMaxConnections(int32_t value) override { FMaxConnections = value; }
  void SetPassword(const std::string& value) override { FPassword = value; }
  void SetPort(int32_t value) override { FPort = value; }
  void SetUsername(const std::string& value) override { FUsername = value; }

 private:
  const std::string FName;
  int32_t FPort = 0;
  int32_t FMaxConnections = 2;
  std::string FUsername;
  std::string FPassword;
};

// The TLS listener kinds; a kind's section is "SERVER_TRANSPORT_TLS_" and its
// name, its default port SERVER/PORT + 10000 x (ordinal + 1).
enum class TTLSTransportKind : uint8_t { OVS, OVC, SMD, OVP, OVC2 };
inline constexpr int TLSTransportKindCount = 5;
// "OVS", "OVC", "SMD", "OVP", "OVC2".
const char* TLSTransportKindName(TTLSTransportKind kind);
// The minimum strength of the cipher suites a TLS listener offers, stored by
// name: "INSECURE", "LOW", "ACCEPTABLE", "NORMAL", "HIGH", "HIGHEST".
enum class TTLSSecurityLevel : uint8_t { Insecure, Low, Acceptable, Normal, High, Highest };
const char* TLSSecurityLevelName(TTLSSecurityLevel level);

// How archetypes become HL7, stored by the value's name ("hsOV", "hsOpenEHR").
enum class THl7Style : uint8_t { hsOV, hsOpenEHR };

// The pseudo-name of the system's default printer, the printer settings'
// default.
inline constexpr const char* DefaultWindowsPrinter = "Default Windows Printer";
// True for the pseudo-names that stand for the default printer ("Default
// Printer", "Windows Default Printer", "Default Session Printer", "Default
// Windows Printer"), compared with case.
bool IsDefaultPrinterName(const std::string& name);

// The endpoints of the endpoint location service until the installation
// names its own (a reserved example host: no default reaches outside).
inline constexpr const char* ELSLookupURL = "https://els.kestrin.example.org/els-tls/lookup";
inline constexpr const char* ELSPublishURL = "https://els.kestrin.example.org/els-tls/publish";
inline constexpr const char* ELSExternalLookupURL =
    "https://els-external.kestrin.example.org/els-tls/lookup";
// The endpoints of the retired host: a stored one reads as empty.
inline constexpr const char* ELSRetiredLookupURL =
    "https://els-retired.kestrin.example.org/els-tls/lookup";
inline constexpr const char* ELSRetiredPublishURL =
    "https://els-retired.kestrin.example.org/els-tls/publish";

// The fifteen document types a health-record view shows until a user chooses:
// six LOINC codes, then codes of the national document-type code system.
std::vector<std::string> MyHealthRecordDefaultFilters();

// The secret keys of the areas beyond the settings table, which the store
// protects: every key of GNUPG but DEFAULT_KEY and KEYRING_FOLDER (a saved
// passphrase) and PASSWORD of a listener section.
bool IsGnuPGPassphraseKey(const std::string& section, const std::string& key);
bool IsListenerPasswordKey(const std::string& section, const std::string& key);

// The settings of one acknowledgement subscriber, in section
// "ACK_SUBSCRIBER_HD_<HD text>".
class IAckSubscriberConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6D713F17-5629-4665-9EF6-97365180400F}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/AckSubscriberConfig.def"
  // "ACK_SUBSCRIBER_HD_" followed by the subscriber's HD text.
  virtual std::string SectionName() = 0;
};
using IAckSubscriberConfigPtr = std::shared_ptr<IAckSubscriberConfig>;

class IAckSubscribersConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8CD318D0-5823-4BEA-960F-08EE3340AE7E}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/AckSubscribersConfig.def"
  // The settings of the subscriber with this HD (listed or not), a new object.
  virtual std::shared_ptr<IAckSubscriberConfig> GetSubscriberConfig(
      const std::shared_ptr<IHL7HD>& hd) = 0;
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
  static constexpr TGUID IID = TGUID::Parse("{4B17604B-A905-4A0F-9F3D-1E3E8F9DE238}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ArchetypeConfig.def"
  // HL7_STYLE, stored by the value's name; an unknown name reads as hsOV.
  virtual THl7Style HL7Style() = 0;
  virtual void SetHL7Style(THl7Style value) = 0;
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
  static constexpr TGUID IID = TGUID::Parse("{BF60A39E-2E13-4A16-9A05-4E8A6F11088F}");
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
  static constexpr TGUID IID = TGUID::Parse("{03573E67-40B0-4CA2-B054-83F59DC2B318}");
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
  static constexpr TGUID IID = TGUID::Parse("{798B6439-F660-4C7F-A12C-28D3D67D9A1D}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ePITConfig.def"
  // The text stored under the name (empty when absent), whatever kind wrote it.
  virtual std::string ReadImportedSetting(const std::string& name) = 0;
  virtual void WriteImportedSetting(const std::string& name, const std::string& value) = 0;
  virtual void WriteImportedBool(const std::string& name, bool value) = 0;
  virtual void WriteImportedDateTime(const std::string& name, double value) = 0;
  virtual void WriteImportedFloat(const std::string& name, double value) = 0;
};
using IePITConfigPtr = std::shared_ptr<IePITConfig>;

class IGynaeRegisterReporting : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{FDB5DAA8-7565-491A-B45B-D7F75950E934}");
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
  static constexpr TGUID IID = TGUID::Parse("{C97C2579-96FD-48EC-A492-C53E207F9CBA}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ImageServerConfig.def"
};
using IImageServerConfigPtr = std::shared_ptr<IImageServerConfig>;

class IImageServerUsersConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3996D9B9-863F-4F80-92EE-10729A3DE05D}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ImageServerUsersConfig.def"
};
using IImageServerUsersConfigPtr = std::shared_ptr<IImageServerUsersConfig>;

class IImageSizes : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{649F8977-8045-49D9-A915-BC5AB175C2F5}");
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
  static constexpr TGUID IID = TGUID::Parse("{4E8EFECF-155B-45B6-9BD9-8DC61D04B355}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PrinterLabels.def"
  // The label set whose section ("LABELS<set>") the keys are read from;
  // kept in the object (0 when made), never stored.
  virtual int32_t LabelSet() = 0;
  virtual void SetLabelSet(int32_t value) = 0;
};
using IPrinterLabelsPtr = std::shared_ptr<IPrinterLabels>;

class IProviderMailMerge : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{15DC36F3-9A73-4D30-A028-5CF460BC8B88}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ProviderMailMerge.def"
};
using IProviderMailMergePtr = std::shared_ptr<IProviderMailMerge>;

class IProviderPrint : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{EC921CDE-ED72-40B0-A1DC-4BC5E81A5778}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ProviderPrint.def"
  // The settings of provider number n (section "PROVIDER<n>").
  virtual bool Fax(int32_t provider) = 0;
  virtual std::string ID(int32_t provider) = 0;
  virtual bool LabelPrint(int32_t provider) = 0;
  virtual std::string LabelPrinterSetup(int32_t provider) = 0;
  virtual bool Print(int32_t provider) = 0;
  virtual std::string PrinterSetup(int32_t provider) = 0;
  virtual std::string StyleSheet(int32_t provider) = 0;
  virtual void SetFax(int32_t provider, bool value) = 0;
  virtual void SetID(int32_t provider, const std::string& value) = 0;
  virtual void SetLabelPrint(int32_t provider, bool value) = 0;
  virtual void SetLabelPrinterSetup(int32_t provider, const std::string& value) = 0;
  virtual void SetPrint(int32_t provider, bool value) = 0;
  virtual void SetPrinterSetup(int32_t provider, const std::string& value) = 0;
  virtual void SetStyleSheet(int32_t provider, const std::string& value) = 0;
  // The number of the provider with this ID (exact comparison), else the
  // first number without an ID, which is given this ID (an empty ID writes
  // nothing).
  virtual int32_t FindOrAddProvider(const std::string& id) = 0;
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
  static constexpr TGUID IID = TGUID::Parse("{B916F324-9F18-4A86-92A9-EBBBCFA7EE72}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/WorkList.def"
};
using IWorkListPtr = std::shared_ptr<IWorkList>;

class IServerEventsConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{DD462D26-6CBF-49B9-986B-9663C99E5D24}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ServerEventsConfig.def"
};
using IServerEventsConfigPtr = std::shared_ptr<IServerEventsConfig>;

class IServerPrinting : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{092CF32E-0CC6-4360-8EDC-654C89687DA5}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ServerPrinting.def"
  // The printing map (SERVER_PRINTING) as name=value lines in stored order.
  virtual std::vector<std::string> ServerPrintingMap() = 0;
  // Replaces the map by the name=value lines.
  virtual void UpdateServerPrintingMap(const std::vector<std::string>& lines) = 0;
};
using IServerPrintingPtr = std::shared_ptr<IServerPrinting>;

class ISnomedConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D400ADA5-6C8D-43EB-9B17-424062220BEB}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SnomedLite.def"
};
using ISnomedConfigPtr = std::shared_ptr<ISnomedConfig>;

class IVirtualPrinters : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D1270AFE-FF06-463A-B40F-390BFDE5BE21}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/VirtualPrinters.def"
};
using IVirtualPrintersPtr = std::shared_ptr<IVirtualPrinters>;

class IWorkLists : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{02178E2E-F8FC-4813-AF94-7060C7D6F87B}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/WorkLists.def"
  // The captions and columns of work list n (section "WORKLISTS<n>").
  virtual std::string Captions(int32_t list) = 0;
  virtual std::string Columns(int32_t list) = 0;
  virtual void SetCaptions(int32_t list, const std::string& value) = 0;
  virtual void SetColumns(int32_t list, const std::string& value) = 0;
};
using IWorkListsPtr = std::shared_ptr<IWorkLists>;

class IApptConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C62FEEB1-0A5A-4B94-B036-57595C060949}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ApptConfig.def"
};
using IApptConfigPtr = std::shared_ptr<IApptConfig>;

class IZentaroManagerConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{66960A79-9154-46FF-955C-DF91F27D548F}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ZentaroManagerConfig.def"
};
using IZentaroManagerConfigPtr = std::shared_ptr<IZentaroManagerConfig>;

class IEHRArchetypesConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{221E327C-94FE-432A-A14C-74E90041087D}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/EHRArchetypesConfig.def"
  // True when an item equals the identifier, ignoring case.
  virtual bool ListContains(const std::string& identifier,
                            const std::vector<std::string>& list) = 0;
  virtual bool IsArchetypeSelected(const std::string& identifier) = 0;
  // Selecting adds the identifier unless listed (any case); deselecting
  // removes every entry equal to it (any case). Either rewrites the list.
  virtual void SetArchetypeSelected(const std::string& identifier, bool selected) = 0;
  virtual bool HasArchetypes() = 0;
  // The stored identifiers in order (none for an empty text).
  virtual std::vector<std::string> LoadArchetypes() = 0;
  virtual void SaveArchetypes(const std::vector<std::string>& list) = 0;
};
using IEHRArchetypesConfigPtr = std::shared_ptr<IEHRArchetypesConfig>;

class IELSConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{99F32D78-D3EC-4A68-AF49-E48285D1D58E}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ELSConfig.def"
};
using IELSConfigPtr = std::shared_ptr<IELSConfig>;

class IFaxConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{647A2AA7-CCC9-4F23-99E1-153734381BD3}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/FaxConfig.def"
};
using IFaxConfigPtr = std::shared_ptr<IFaxConfig>;

class IHIServiceConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{42FA0C02-8A47-4667-B50C-699A110BEC70}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/HIServiceConfig.def"
};
using IHIServiceConfigPtr = std::shared_ptr<IHIServiceConfig>;

class IPCEHRServiceConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F1EF6806-2109-4AC3-981C-1182BC22EFB7}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PCEHRServiceConfig.def"
};
using IPCEHRServiceConfigPtr = std::shared_ptr<IPCEHRServiceConfig>;

class ISplashScreen : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5FD37F8E-A6E7-4F81-AFD6-C4DB6DF510F5}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SplashScreen.def"
};
using ISplashScreenPtr = std::shared_ptr<ISplashScreen>;

class IPrescriptionScript : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D8DB5275-4DA0-4CBB-8D11-35DE435C7097}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PrescriptionScript.def"
};
using IPrescriptionScriptPtr = std::shared_ptr<IPrescriptionScript>;

class IServerTransportTLS : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B95E74C1-F41C-415F-9128-68D0F6AF49AB}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ServerTransportTLS.def"
  virtual TTLSTransportKind Kind() = 0;
  // "Protocol_<name>"; by default only TLS1_2 and TLS1_3 are on.
  virtual bool ProtocolEnabled(const std::string& protocol) = 0;
  virtual void SetProtocolEnabled(const std::string& protocol, bool value) = 0;
  // Stored by the level's name; an unknown name reads as NORMAL.
  virtual TTLSSecurityLevel MinimumTLSCipherSuiteSecurityLevel() = 0;
  virtual void SetMinimumTLSCipherSuiteSecurityLevel(TTLSSecurityLevel value) = 0;
  // The accepted client CAs (section "<section>_CLIENT_CA_LIST", keys "0",
  // "1", ...); the kind's default names while the section does not exist.
  virtual std::vector<std::string> ClientCAList() = 0;
  virtual void SetClientCAList(const std::vector<std::string>& names) = 0;
};
using IServerTransportTLSPtr = std::shared_ptr<IServerTransportTLS>;

class ISMDAgentConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{53947B20-5CA6-41E7-BC4A-84A0444A3E52}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SMDAgentConfig.def"
};
using ISMDAgentConfigPtr = std::shared_ptr<ISMDAgentConfig>;

class IUpgradeHistory : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{9CCAD7A7-BBBF-4836-B533-32BE0A745864}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/UpgradeHistory.def"
  // Whether one-time step n is done: key "InstalledAdminCAUser<n>", or
  // "InstalledAdminCAUser" for step 0 and below.
  virtual bool InstalledAdminCAUser(int32_t step) = 0;
  virtual void SetInstalledAdminCAUser(int32_t step, bool done) = 0;
};
using IUpgradeHistoryPtr = std::shared_ptr<IUpgradeHistory>;

class ISMDRequirementsChecklist : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A7EC1618-18AD-4E49-A70B-D701E0A66063}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/SMDRequirementsChecklist.def"
  // True only when all thirteen items are done.
  virtual bool AllRequirementsMet() = 0;
};
using ISMDRequirementsChecklistPtr = std::shared_ptr<ISMDRequirementsChecklist>;

class ICAConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{947332EF-1FC5-4874-BB09-E0BB8E23E934}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/CAConfig.def"
};
using ICAConfigPtr = std::shared_ptr<ICAConfig>;

class ICDSConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A9620DD6-D387-4D90-9971-C12232D6B284}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/CDSConfig.def"
  // Whether the result commenter may add its comments (default true).
  virtual bool CommentEnabled(const std::string& commenter) = 0;
  virtual void SetCommentEnabled(const std::string& commenter, bool value) = 0;
};
using ICDSConfigPtr = std::shared_ptr<ICDSConfig>;

class IELSExternalConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{71876F7B-A1A1-4951-91CA-37DE3EC73B39}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ELSExternalConfig.def"
};
using IELSExternalConfigPtr = std::shared_ptr<IELSExternalConfig>;

class IELSInternalConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B61628B3-B97E-4616-93EC-3356AA802672}");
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
  static constexpr TGUID IID = TGUID::Parse("{3406C912-28A3-4CE1-AD59-192EEA86A915}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/PrescribableConfig.def"
};
using IPrescribableConfigPtr = std::shared_ptr<IPrescribableConfig>;

class ICommonHL7SettingsConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{EAD3AD61-C1BE-4DD6-91F4-34D0C3745C24}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/CommonHL7SettingsConfig.def"
};
using ICommonHL7SettingsConfigPtr = std::shared_ptr<ICommonHL7SettingsConfig>;

class IGelloSQLConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{FE5417D8-AD6F-49F4-B6C3-8C4DF52A332F}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/GelloSQLConfig.def"
};
using IGelloSQLConfigPtr = std::shared_ptr<IGelloSQLConfig>;

class IHL7LintConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{BFFFEAA9-FD49-4DE9-AF8B-3FA895FCFC72}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/HL7LintConfig.def"
};
using IHL7LintConfigPtr = std::shared_ptr<IHL7LintConfig>;

class IIndexConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6FB03D1C-5E2F-48C4-B58A-F1DE1B5B06DB}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/IndexConfig.def"
};
using IIndexConfigPtr = std::shared_ptr<IIndexConfig>;

class IOVOrgCAConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E220864B-B6E2-4AC3-B32B-8AAA0A07858B}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OVOrgCAConfig.def"
};
using IOVOrgCAConfigPtr = std::shared_ptr<IOVOrgCAConfig>;

class IOnlineApplicationConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8D735018-648D-4D75-84B0-62D41B902937}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OnlineApplicationConfig.def"
  // The main folder's "html" folder, with its delimiter.
  virtual std::string ApplicationsFolder() = 0;
  // Per served application (section "online_app_<identifier>").
  virtual bool Exists(const std::string& identifier) = 0;
  virtual bool Enabled(const std::string& identifier, bool defaultValue) = 0;
  virtual void SetEnabled(const std::string& identifier, bool value) = 0;
  virtual std::string ActiveServeMethod(const std::string& identifier) = 0;
  virtual void SetActiveServeMethod(const std::string& identifier, const std::string& value) = 0;
  // The name=value lines of "online_app_<identifier>_<name>"; the setter
  // replaces the section.
  virtual std::vector<std::string> Settings(const std::string& identifier,
                                            const std::string& name) = 0;
  virtual void SetSettings(const std::string& identifier, const std::string& name,
                           const std::vector<std::string>& lines) = 0;
};
using IOnlineApplicationConfigPtr = std::shared_ptr<IOnlineApplicationConfig>;

class IOVServerCAConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{BC5F3F0B-91A2-4CA9-9062-236A6C911A23}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OVServerCAConfig.def"
};
using IOVServerCAConfigPtr = std::shared_ptr<IOVServerCAConfig>;

class IMyHealthRecordConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{FE9A77C0-B58A-4225-8463-336928C2CE07}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/MyHealthRecordConfig.def"
};
using IMyHealthRecordConfigPtr = std::shared_ptr<IMyHealthRecordConfig>;

class IOrderServerConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{90949409-7991-462D-BBBF-B88E1A889B63}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OrderServerConfig.def"
};
using IOrderServerConfigPtr = std::shared_ptr<IOrderServerConfig>;

class IProviderBulkEditorConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D82D7C0E-309E-48E5-9C9F-1070ADE24B8C}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/ProviderBulkEditorConfig.def"
  virtual int32_t ColumnWidth(const std::string& column) = 0;
  virtual void SetColumnWidth(const std::string& column, int32_t width) = 0;
  // Columns are hidden by their lower-case name, compared without case.
  virtual bool IsColumnVisible(const std::string& column) = 0;
  virtual void SetColumnVisible(const std::string& column, bool visible) = 0;
  // Deletes every ColumnWidth_ key; the other keys stay.
  virtual void ResetColumnWidths() = 0;
  virtual std::vector<std::string> HiddenColumns() = 0;
  virtual void SetHiddenColumns(const std::vector<std::string>& columns) = 0;
  virtual void ClearHiddenColumns() = 0;
};
using IProviderBulkEditorConfigPtr = std::shared_ptr<IProviderBulkEditorConfig>;

class IDataRepositoryConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A07F83AC-3A21-4F87-A4FD-85F6E3F7ECB6}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/DataRepositoryConfig.def"
  // The data version of a table ("table_<name>"), "0" when never written.
  virtual std::string TableVersion(const std::string& table) = 0;
  virtual void SetTableVersion(const std::string& table, const std::string& version) = 0;
  virtual void ResetTableVersion(const std::string& table) = 0;
  virtual void ResetAllTableVersions() = 0;
  // The names of the tables that have a version key, in stored order.
  virtual std::vector<std::string> TableNames() = 0;
  // Erases the whole section: every setting reads its default again.
  virtual void Clear() = 0;
  virtual void ResetLastUpdated() = 0;
  virtual void ResetUpdateIntervalMinutes() = 0;
};
using IDataRepositoryConfigPtr = std::shared_ptr<IDataRepositoryConfig>;

class IRecentInboundOrderConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{DBC9EC51-AE48-4685-AD58-0C4F31B5D64F}");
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
  static constexpr TGUID IID = TGUID::Parse("{13D95922-B514-465D-957F-48808B4EE0B1}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/BreakGlassConfig.def"
};
using IBreakGlassConfigPtr = std::shared_ptr<IBreakGlassConfig>;

class IOnlineConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{E747CFA3-BC56-4CBC-B900-5227E63E815F}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/OnlineConfig.def"
};
using IOnlineConfigPtr = std::shared_ptr<IOnlineConfig>;

class IUserMessageConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{BF867CFB-2653-499E-A2F4-1C591580E282}");
#define KX_CONFIG_ROW KX_CONFIG_DECLARE
#include "config/areas/UserMessageConfig.def"
};
using IUserMessageConfigPtr = std::shared_ptr<IUserMessageConfig>;

}  // namespace kx
