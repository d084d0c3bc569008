// The TLS listener settings of one listener kind. The secure-messaging kind
// (SMD) is older than the others: where its own section lacks a key, it
// inherits the value from the sections "SMD" and "SERVER_TRANSPORT_TLS" of
// earlier releases.
#include <array>

#include "config/ConfigAreaClasses.h"
#include "framework/AppEditions.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr std::array<const char*, TLSTransportKindCount> KindNames = {"OVS", "OVC", "SMD", "OVP",
                                                                      "OVC2"};
constexpr std::array<const char*, 6> SecurityLevelNames = {"INSECURE", "LOW",  "ACCEPTABLE",
                                                           "NORMAL",   "HIGH", "HIGHEST"};
// The delivery product whose programs, like this server, answer on the OVC
// listener unless told otherwise.
constexpr TAppId appZentaro = 6;

constexpr const char* SMDSection = "SMD";
constexpr const char* OlderTLSSection = "SERVER_TRANSPORT_TLS";

}  // namespace

const char* TLSTransportKindName(TTLSTransportKind kind) {
  const auto ordinal = static_cast<size_t>(kind);
  return ordinal < KindNames.size() ? KindNames[ordinal] : "";
}

const char* TLSSecurityLevelName(TTLSSecurityLevel level) {
  const auto ordinal = static_cast<size_t>(level);
  return ordinal < SecurityLevelNames.size() ? SecurityLevelNames[ordinal] : "";
}

TServerTransportTLS::TServerTransportTLS(IFrameworkPtr framework, TTLSTransportKind kind)
    : TConfigObjectBase(std::move(framework)), FKind(kind), FKindName(TLSTransportKindName(kind)) {
  Assert(!FKindName.empty(), "Unknown TLS transport kind", __FILE__, __LINE__);
}

std::string TServerTransportTLS::SMDDefault(const char* key) {
  if (FKind != TTLSTransportKind::SMD) return std::string();
  return MainStorage()->ReadString(SMDSection, key, "");
}

bool TServerTransportTLS::EnabledDefault() {
  const TAppId application = Framework()->ApplicationId();
  switch (FKind) {
    case TTLSTransportKind::OVC:
      return application == appKestrin || application == appZentaro;
    case TTLSTransportKind::OVP:
      return application == appKestrin &&
             MainStorage()->ReadBool("SERVER", "DO_NOT_REGISTER_ZDL", false);
    case TTLSTransportKind::SMD:
      return MainStorage()->ReadBool(
          SMDSection, "Port_SMD_Enabled",
          MainStorage()->ReadBool(OlderTLSSection, "Port_SMD_Enabled", false));
    default:
      return false;
  }
}

int32_t TServerTransportTLS::PortDefault() {
  IkxStoragePtr storage = MainStorage();
  const int32_t serverPort = storage->ReadInteger("SERVER", "PORT", 9999);
  if (FKind == TTLSTransportKind::SMD) {
    const int32_t older =
        storage->ReadInteger(OlderTLSSection, "Port_SMD_Port", serverPort + 30000);
    return storage->ReadInteger(SMDSection, "Port_SMD_Port", older);
  }
  return serverPort + 10000 * (static_cast<int32_t>(FKind) + 1);
}

std::string TServerTransportTLS::CommonNameDefault() {
  IkxStoragePtr storage = MainStorage();
  std::string older;
  if (FKind == TTLSTransportKind::SMD)
    older = storage->ReadString(
        SMDSection, "Port_SMD_ServerCertificateCommonName",
        storage->ReadString(OlderTLSSection, "Port_SMD_ServerCertificateCommonName", ""));
  return CommonNameFromDN(storage->ReadString(Section(), "ServerCertificateCommonName", older));
}

std::string TServerTransportTLS::Hostname() {
  auto guard = AcquireReadLock();
  return LowerCase(
      MainStorage()->ReadString(Section(), "Hostname", SMDDefault("Port_SMD_Hostname")));
}

bool TServerTransportTLS::ProtocolEnabled(const std::string& protocol) {
  auto guard = AcquireReadLock();
  const bool enabledByDefault = protocol == "TLS1_2" || protocol == "TLS1_3";
  return MainStorage()->ReadBool(Section(), "Protocol_" + protocol, enabledByDefault);
}

void TServerTransportTLS::SetProtocolEnabled(const std::string& protocol, bool value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteBool(Section(), "Protocol_" + protocol, value);
}

TTLSSecurityLevel TServerTransportTLS::MinimumTLSCipherSuiteSecurityLevel() {
  std::string name;
  {
    auto guard = AcquireReadLock();
    name = MainStorage()->ReadString(Section(), "MinimumTLSCipherSuiteSecurityLevel", "");
  }
  for (size_t i = 0; i < SecurityLevelNames.size(); ++i)
    if (SameText(name, SecurityLevelNames[i])) return static_cast<TTLSSecurityLevel>(i);
  return TTLSSecurityLevel::Normal;
}

void TServerTransportTLS::SetMinimumTLSCipherSuiteSecurityLevel(TTLSSecurityLevel value) {
  const char* name = TLSSecurityLevelName(value);
  Assert(*name != '\0', "Unknown TLS security level", __FILE__, __LINE__);
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(Section(), "MinimumTLSCipherSuiteSecurityLevel", name);
}

std::vector<std::string> TServerTransportTLS::ClientCAList() {
  {
    auto guard = AcquireReadLock();
    IkxStoragePtr storage = MainStorage();
    const std::string section = ClientCASection();
    if (storage->SectionExists(section)) {
      TStringList keys;
      storage->ReadSection(section, keys);
      std::vector<std::string> names;
      for (int i = 0; i < keys.Count(); ++i)
        names.push_back(storage->ReadString(section, keys[i], ""));
      return names;
    }
  }
  if (FKind == TTLSTransportKind::SMD)
    return {"Orvane Organisation CA", "Orvane Administrator CA", "Orvane Organisation CA",
            "Medicare Australia Organisation Certification Authority"};
  return {"Orvane Client CA - G3", "Orvane Administrator CA", "Orvane Organisation CA"};
}

void TServerTransportTLS::SetClientCAList(const std::vector<std::string>& names) {
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  const std::string section = ClientCASection();
  storage->EraseSection(section);
  for (size_t i = 0; i < names.size(); ++i)
    storage->WriteString(section, std::to_string(i), names[i]);
}

}  // namespace kx
