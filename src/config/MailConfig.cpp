#include <regex>

#include "config/ConfigAreaClasses.h"
#include "hl7/HL7RegistrarIntf.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// The whole text is an address: local part, "@", a domain of two or more labels.
bool IsValidEmailAddress(const std::string& text) {
  static const std::regex address(R"([_a-zA-Z0-9\-\.]+@([_a-zA-Z0-9\-]+(\.[_a-zA-Z0-9\-]+)+))");
  // The address check is linear in practice but bounded anyway: no mail address is this long.
  return text.size() <= 320 && std::regex_match(text, address);
}

// Only "-", ".", "_", digits and letters of a namespace identifier remain.
std::string AddressPart(const std::string& text) {
  std::string part;
  for (char c : text)
    if (c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
        (c >= 'A' && c <= 'Z'))
      part += c;
  return part;
}

std::string NamespaceOf(const IHL7HDPtr& hd) {
  return hd ? hd->GetNameSpaceID() : std::string();
}

}  // namespace

std::string TEMailConfig::Admin() {
  std::string stored;
  {
    auto guard = AcquireReadLock();
    stored = MainStorage()->ReadString("EMAIL", "ADMIN", "");
  }
  return IsValidEmailAddress(stored) ? stored : std::string();
}

std::string TEMailConfig::From() {
  std::string stored;
  {
    auto guard = AcquireReadLock();
    stored = MainStorage()->ReadString("EMAIL", "FROM", "");
  }
  if (IsValidEmailAddress(stored)) return stored;
  const std::string domain = MailDomain();
  std::string built;
  if (IHL7RegistrarPtr registrar = GetHL7Registrar())
    built = AddressPart(NamespaceOf(registrar->AssigningFacility())) + "@" +
            AddressPart(NamespaceOf(registrar->ApplicationHD())) + "." + domain;
  if (IsValidEmailAddress(built)) return built;
  return "unknown@" + domain;
}

}  // namespace kx
