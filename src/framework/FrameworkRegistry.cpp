#include "framework/FrameworkRegistry.h"

#include "core/object/Registrar.h"

namespace kx {

IInterfacePtr RegistrarGetObject(const std::string& interfaceName, const std::string& mode,
                                 bool cache) {
  return Registrar().GetObject(interfaceName, mode, cache);
}

std::vector<IInterfacePtr> RegistrarGetObjectList(const std::string& interfaceName,
                                                  const std::string& mode, bool cache) {
  return Registrar().GetObjectList(interfaceName, mode, cache);
}

std::string RegistrarMode() {
  return Registrar().Mode();
}
void RegistrarSetMode(const std::string& mode) {
  Registrar().SetMode(mode);
}
std::string RegistrarCountry() {
  return Registrar().Country();
}
void RegistrarSetCountry(const std::string& country) {
  Registrar().SetCountry(country);
}
void RegistrarClearCache() {
  Registrar().ClearCache();
}

void RegistrarRegisterFactory(const std::string& interfaceName, const std::string& className,
                              const std::string& mode, std::function<IInterfacePtr()> factory) {
  TkxRegistrar& registrar = Registrar();
  registrar.RegisterClassFactory(className, std::move(factory));
  registrar.RegisterObject(interfaceName, className, okInterfacedObject, mode);
}

}  // namespace kx
