// The hand-written operations of the secure-messaging, location-service,
// certificate-authority, acknowledgement-subscriber and online areas:
// fallbacks to the keys of earlier releases, per-name sections and the few
// checks the settings tables cannot say.
#include "config/ConfigAreaClasses.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* DisclaimerSection = "BREAK_GLASS_DISCLAIMER_TEXT";
constexpr const char* BreakGlassSection = "BREAK_GLASS_SECTION";
constexpr const char* LineBreak = "\r\n";

const std::string& DefaultDisclaimer() {
  static const std::string text =
      "  I understand that I am about to access information for a patient for whom I am not the "
      "primary referring physician on record.\r\n\r\n"
      "  I acknowledge that I am doing so only for medical reasons and for the sole benefit of "
      "the patient, and in doing so am bound to keep this information private and "
      "confidential.\r\n\r\n"
      "  I confirm that I have obtained the patient's consent to access and use this patient's "
      "prior clinical results requested by other medical practitioners.";
  return text;
}

std::string OnlineAppSection(const std::string& identifier) {
  return "online_app_" + identifier;
}

}  // namespace

// --- Secure messaging

bool TSMDRequirementsChecklist::AllRequirementsMet() {
  return Installed() && UsesPKI() && SecurePayload() && UseEndpointLocationService() &&
         SendReceiveOperational() && HPIOPublished() && HISRegistered() && EndpointOperational() &&
         SendReceiveConfigured() && ClinicalSystemIntegrated() && IsDefaultSendMethod() &&
         EndpointInstanceHandlesPayloads() && AuditOn();
}

std::string TELSConfig::LookupURL() {
  std::string url;
  {
    auto guard = AcquireReadLock();
    url = MainStorage()->ReadString("ELS", "LOOKUP_URL", ELSLookupURL);
  }
  return url == ELSRetiredLookupURL ? std::string() : url;
}

std::string TELSConfig::PublishURL() {
  std::string url;
  {
    auto guard = AcquireReadLock();
    url = MainStorage()->ReadString("ELS", "PUBLISH_URL", ELSPublishURL);
  }
  return url == ELSRetiredPublishURL ? std::string() : url;
}

// --- Certificate authorities

std::string TCAConfig::CommonName() {
  auto guard = AcquireReadLock();
  std::string name = MainStorage()->ReadString(Section(), "CommonName", "");
  // The server CA kept its name in section CA before instances had sections.
  if (name.empty() && FName == "OV_SERVER_CA")
    name = MainStorage()->ReadString("CA", "CommonName", "");
  return name;
}

bool TUpgradeHistory::InstalledAdminCAUser(int32_t step) {
  auto guard = AcquireReadLock();
  const std::string key = "InstalledAdminCAUser" + (step > 0 ? std::to_string(step) : "");
  return MainStorage()->ReadBool("Upgrade_History", key, false);
}

void TUpgradeHistory::SetInstalledAdminCAUser(int32_t step, bool done) {
  auto guard = AcquireWriteLock();
  const std::string key = "InstalledAdminCAUser" + (step > 0 ? std::to_string(step) : "");
  MainStorage()->WriteBool("Upgrade_History", key, done);
}

// --- Acknowledgement subscribers

std::shared_ptr<IAckSubscriberConfig> TAckSubscribersConfig::GetSubscriberConfig(
    const std::shared_ptr<IHL7HD>& hd) {
  Assert(hd != nullptr, "Assertion failure", __FILE__, __LINE__);
  return TkxInterfacedObject::Create<TAckSubscriberConfig>(Framework(), config::HD::Text(*hd));
}

std::string TAckSubscriberConfig::AckProcessorClassname() {
  std::string name;
  {
    auto guard = AcquireReadLock();
    name = MainStorage()->ReadString(Section(), "AckProcessorClassname", "");
  }
  if (name.empty()) throw Exception("No AckProcessorClassname configured for section " + Section());
  return name;
}

std::string TAckSubscriberConfig::OriginalMSHUsernameFilter() {
  auto guard = AcquireReadLock();
  return Trim(MainStorage()->ReadString(Section(), "OriginalMSHUsernameFilter", ""));
}

// --- Online applications

std::string TOnlineApplicationConfig::ApplicationsFolder() {
  return MainFolderWith("html");
}

bool TOnlineApplicationConfig::Exists(const std::string& identifier) {
  auto guard = AcquireReadLock();
  return MainStorage()->SectionExists(OnlineAppSection(identifier));
}

bool TOnlineApplicationConfig::Enabled(const std::string& identifier, bool defaultValue) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadBool(OnlineAppSection(identifier), "enabled", defaultValue);
}

void TOnlineApplicationConfig::SetEnabled(const std::string& identifier, bool value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteBool(OnlineAppSection(identifier), "enabled", value);
}

std::string TOnlineApplicationConfig::ActiveServeMethod(const std::string& identifier) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadString(OnlineAppSection(identifier), "active_serve_method", "");
}

void TOnlineApplicationConfig::SetActiveServeMethod(const std::string& identifier,
                                                    const std::string& value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(OnlineAppSection(identifier), "active_serve_method", value);
}

std::vector<std::string> TOnlineApplicationConfig::Settings(const std::string& identifier,
                                                            const std::string& name) {
  auto guard = AcquireReadLock();
  const std::string section = OnlineAppSection(identifier) + "_" + name;
  return config::SectionValues::Read(*MainStorage(), section.c_str(), "", {});
}

void TOnlineApplicationConfig::SetSettings(const std::string& identifier, const std::string& name,
                                           const std::vector<std::string>& lines) {
  auto guard = AcquireWriteLock();
  const std::string section = OnlineAppSection(identifier) + "_" + name;
  config::SectionValues::Write(*MainStorage(), section.c_str(), "", lines);
}

// --- Online sessions: the machine-wide shared store may require 2FA for
// every installation on the machine; the installation's own setting can add
// to that requirement but not lift it.

bool TOnlineConfig::MFARequire2FAForAllOnlineUserAuthentication() {
  constexpr const char* key = "MFA_Require2FAForAllOnlineUserAuthentication";
  auto guard = AcquireReadLock();
  if (SharedStorage()->ReadBool("SERVER_ONLINE", key, false)) return true;
  return MainStorage()->ReadBool("SERVER_ONLINE", key, false);
}

double TOnlineConfig::MFARequire2FAAfterDate() {
  constexpr const char* key = "MFA_Require2FAAfterDate";
  auto guard = AcquireReadLock();
  const double own = MainStorage()->ReadDateTime("SERVER_ONLINE", key, 0.0);
  if (own > 0.0) return own;
  return SharedStorage()->ReadDateTime("SERVER_ONLINE", key, 0.0);
}

// --- Break-glass access

std::string TBreakGlassConfig::DisclaimerText() {
  std::string text;
  {
    auto guard = AcquireReadLock();
    IkxStoragePtr storage = MainStorage();
    if (storage->SectionExists(DisclaimerSection)) {
      for (const std::string& line : config::SectionList::Read(*storage, DisclaimerSection, "", {}))
        text += line + LineBreak;
    } else {
      text = storage->ReadString(BreakGlassSection, DisclaimerSection, "");
    }
  }
  return text.empty() ? DefaultDisclaimer() : text;
}

void TBreakGlassConfig::SetDisclaimerText(const std::string& text) {
  TStringList lines;
  if (!Trim(text).empty()) lines.SetText(text);
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  storage->EraseSection(DisclaimerSection);
  for (int i = 0; i < lines.Count(); ++i)
    storage->WriteString(DisclaimerSection, std::to_string(i), lines[i]);
  storage->DeleteKey(BreakGlassSection, DisclaimerSection);
}

}  // namespace kx
