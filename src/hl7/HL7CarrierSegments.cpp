#include "hl7/HL7CarrierSegments.h"

#include <string>

#include "core/object/Registrar.h"
#include "platform/Exception.h"

namespace kx {

template <class CarrierIntf, class TypeClass, bool ReplacesAll>
void THL7CarrierSegment<CarrierIntf, TypeClass, ReplacesAll>::HL7Assign(const IInterfacePtr& Source,
                                                                        bool, THL7Version) {
  const auto source = Supports<CarrierIntf>(Source);
  if (!source) throw Exception(std::string("Source should support ") + CarrierIntf::InterfaceName);
  if (source.get() == static_cast<CarrierIntf*>(this)) return;
  const int32_t count = source->GetCount();
  if constexpr (ReplacesAll)
    for (int32_t index = GetCount(); index > 0; --index) DeleteRepeat(1, index);
  for (int32_t index = 0; index < count; ++index) SetItem(index, source->GetItem(index));
}

namespace {

template <class S>
void RegisterCarrier(TkxRegistrar& registrar, const std::string& name) {
  if (registrar.FindClassFactory(name)) return;
  registrar.RegisterClassFactory(name, [] { return IInterfacePtr(std::make_shared<S>(nullptr)); });
}

}  // namespace

#define KX_HL7_INSTANTIATE_CARRIER(Type, Carrier, List) \
  template class THL7CarrierSegment<I##Carrier, THL7##Type, !std::is_same_v<List, void>>;
#define None void
KX_HL7_CARRIERS(KX_HL7_INSTANTIATE_CARRIER)
#undef None
#undef KX_HL7_INSTANTIATE_CARRIER

void RegisterHL7CarrierSegments() {
  TkxRegistrar& registrar = Registrar();
#define KX_HL7_REGISTER_CARRIER(Type, Carrier, List) \
  RegisterCarrier<THL7##Carrier>(registrar, "THL7" #Carrier);
  KX_HL7_CARRIERS(KX_HL7_REGISTER_CARRIER)
#undef KX_HL7_REGISTER_CARRIER
}

}  // namespace kx
