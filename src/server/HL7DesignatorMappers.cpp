// The mappers of hierarchic designators and entity identifiers.
#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Validators.h"
#include "platform/SysUtils.h"
#include "server/HL7DataManager.h"

namespace kx {

TServerHD::TServerHD() {
  DefineKeyFields();
  DefineField("NAMESPACE_ID", TSrvFieldKind::Text, 60);
  DefineField("UNIVERSAL_ID", TSrvFieldKind::Text, 60);
  DefineField("UNIVERSAL_ID_TYPE", TSrvFieldKind::Text, 10);
}

int32_t TServerHD::SaveHD(IHL7HD& hd, const std::string& section) {
  if (!IsHDAssigned(&hd)) return 0;
  return SaveValueRow("HL7HD",
                      {{"UNIVERSAL_ID_TYPE", hd.GetUniversalIDType()},
                       {"UNIVERSAL_ID", hd.GetUniversalID()},
                       {"NAMESPACE_ID", hd.GetNameSpaceID()}},
                      "HD", "TServerHD.SaveHD", section);
}

IHL7HDPtr TServerHD::RetrieveHD(int32_t key) {
  auto hd = TkxInterfacedObject::Create<TDefaultHD>();
  if (key <= 0) return hd;
  if (!LocateInterbaseKey(key)) {
    GetDataManagerByName("HL7HD")->RetrieveObject(this, key);
    if (!LocateInterbaseKey(key)) return hd;
  }
  hd->SetNameSpaceID(FieldText("NAMESPACE_ID"));
  hd->SetUniversalID(FieldText("UNIVERSAL_ID"));
  hd->SetUniversalIDType(FieldText("UNIVERSAL_ID_TYPE"));
  return hd;
}

TServerEI::TServerEI() {
  DefineKeyFields();
  DefineField("ENTITY_IDENTIFIER", TSrvFieldKind::Text, 60);
  DefineField("NAMESPACE_ID", TSrvFieldKind::Text, 60);
  DefineField("UNIVERSAL_ID", TSrvFieldKind::Text, 60);
  DefineField("UNIVERSAL_ID_TYPE", TSrvFieldKind::Text, 10);
}

int32_t TServerEI::SaveEI(IHL7EI& ei, const std::string& section) {
  if (!IsEIAssigned(&ei)) return 0;
  // Identifiers are compared upper-cased throughout the store.
  ei.SetEntityIdentifier(UpperCase(ei.GetEntityIdentifier()));
  return SaveValueRow("HL7EI",
                      {{"ENTITY_IDENTIFIER", ei.GetEntityIdentifier()},
                       {"NAMESPACE_ID", ei.GetNameSpaceID()},
                       {"UNIVERSAL_ID", ei.GetUniversalID()},
                       {"UNIVERSAL_ID_TYPE", ei.GetUniversalIDType()}},
                      "EI", "TServerEI.SaveEI", section);
}

}  // namespace kx
