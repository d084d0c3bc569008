#include "hl7/HL7Exchange.h"

#include "core/object/Registrar.h"

namespace kx {

IHL7ExchangeServicePtr GetHL7ExchangeService() {
  auto service = RegistrarGet<IHL7ExchangeService>("ANY", false);
  if (!service) throw Exception("Nothing to implement IHL7ExchangeService with");
  return service;
}

}  // namespace kx
