#include "hl7/HL7RegistrationBillingSegments.h"

#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7UserCredentials.h"
#include "platform/Exception.h"

namespace kx {

std::string THL7ZUAChecked::GetAuxillary_Config_Filename(int32_t Index) {
  const std::string name = THL7ZUA::GetAuxillary_Config_Filename(Index);
  return name.empty() ? name : CheckedConfigFileName(name);
}

void THL7ZUAChecked::SetAuxillary_Config_Filename(int32_t Index, const std::string& Value) {
  THL7ZUA::SetAuxillary_Config_Filename(Index,
                                        Value.empty() ? Value : CheckedConfigFileName(Value));
}

void THL7BLGChecked::HL7Assign(const IInterfacePtr& Source, bool FieldByField,
                               THL7Version Version) {
  if (!Source) return;
  const IBLGPtr source = Supports<IBLG>(Source);
  if (!source) throw Exception("No IBLG interface");
  HL7AssignBLG(source, std::shared_ptr<IBLG>(Self(), this), FieldByField, Version);
}

void RegisterHL7RegistrationBillingSegments() {
  RegisterHL7SegmentClass<THL7ZUAChecked>("ZUA");
  RegisterHL7SegmentClass<THL7BLGChecked>("BLG");
}

}  // namespace kx
