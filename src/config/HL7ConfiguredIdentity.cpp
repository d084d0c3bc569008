#include "config/HL7ConfiguredIdentity.h"

#include "config/FrameworkConfig.h"
#include "core/object/Registrar.h"
#include "core/text/TextCutting.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7DefaultHD.h"
#include "platform/StringList.h"

namespace kx {

namespace {

constexpr const char* OtherFacilitiesSection = "MASTER IDENTIFIERS";

// The caller's HD, lent to the area for one call (no ownership taken).
std::shared_ptr<IHL7HD> Lent(IHL7HD& hd) {
  return std::shared_ptr<IHL7HD>(std::shared_ptr<IHL7HD>(), &hd);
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
    text =
        framework->Storage()->ReadString(OtherFacilitiesSection, "OTHER ASSIGNING FACILITIES", "");
  }
  THDValues facilities;
  if (text.empty()) return facilities;
  TStringList repeats;
  SplitByDelimiters(text, "~", repeats);
  for (int r = 0; r < repeats.Count(); ++r) {
    TStringList parts;
    SplitByDelimiters(repeats[r], "^", parts);
    while (parts.Count() < 3) parts.Add("");
    if (parts[0].empty() && parts[1].empty() && parts[2].empty()) continue;
    facilities.push_back(TkxInterfacedObject::Create<TDefaultHD>(parts[0], parts[1], parts[2]));
  }
  return facilities;
}

void RegisterHL7ConfiguredIdentity() {
  RegistrarRegister<IHL7ConfiguredIdentity, THL7ConfiguredIdentity>("ANY");
}

}  // namespace kx
