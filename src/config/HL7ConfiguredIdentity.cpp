#include "config/HL7ConfiguredIdentity.h"

#include "config/FrameworkConfig.h"
#include "core/object/Registrar.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7DefaultHD.h"

namespace kx {

namespace {

constexpr const char* OtherFacilitiesSection = "MASTER IDENTIFIERS";

// The caller's HD, lent to the area for one call (no ownership taken).
std::shared_ptr<IHL7HD> Lent(IHL7HD& hd) {
  return std::shared_ptr<IHL7HD>(std::shared_ptr<IHL7HD>(), &hd);
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

void THL7ConfiguredIdentity::ReadAssigningAuthority(IHL7HD& hd) {
  GetFrameworkConfig()->GetHL7Identity()->LoadAssigningAuthority(Lent(hd));
}

void THL7ConfiguredIdentity::ReadAssigningFacility(IHL7HD& hd) {
  GetFrameworkConfig()->GetHL7Identity()->LoadAssigningFacility(Lent(hd));
}

THDValues THL7ConfiguredIdentity::OtherAssigningFacilities() {
  IFrameworkPtr framework = GetFramework();
  std::string text;
  {
    TStoreReadLock lock(framework->Sync().get());
    text = framework->Storage()->ReadString(OtherFacilitiesSection, "OTHER ASSIGNING FACILITIES", "");
  }
  THDValues facilities;
  if (text.empty()) return facilities;
  for (const std::string& repeat : SplitAt(text, '~')) {
    std::vector<std::string> parts = SplitAt(repeat, '^');
    parts.resize(3);
    if (parts[0].empty() && parts[1].empty() && parts[2].empty()) continue;
    facilities.push_back(TkxInterfacedObject::Create<TDefaultHD>(parts[0], parts[1], parts[2]));
  }
  return facilities;
}

void RegisterHL7ConfiguredIdentity() {
  RegistrarRegister<IHL7ConfiguredIdentity, THL7ConfiguredIdentity>("ANY");
}

}  // namespace kx
