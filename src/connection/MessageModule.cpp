#include "connection/MessageModule.h"

#include "connection/TrafficCounter.h"
#include "core/errors/Exceptions.h"
#include "framework/FrameworkRegistry.h"

namespace kx {

IHL7MessageModulePtr GetMessageModule() {
  if (auto module = RegistrarGet<IHL7MessageModule>("ANY", false)) return module;
  throw EHL7Exception("No message module is registered");
}

ITrafficCounterPtr FindTrafficCounter() {
  return RegistrarGet<ITrafficCounter>("ANY", true);
}

}  // namespace kx
