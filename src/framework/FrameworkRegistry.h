// The framework's use of the registrar (core): service lookup by interface
// name and mode, and registration of the framework's own classes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/Interface.h"

namespace kx {

IInterfacePtr RegistrarGetObject(const std::string& interfaceName, const std::string& mode,
                                 bool cache);
std::vector<IInterfacePtr> RegistrarGetObjectList(const std::string& interfaceName,
                                                  const std::string& mode, bool cache);
std::string RegistrarMode();
void RegistrarSetMode(const std::string& mode);
std::string RegistrarCountry();
void RegistrarSetCountry(const std::string& country);
void RegistrarClearCache();

// Registers a class by name (with its factory) and as the implementation of
// the interface under the mode (kind 2: an interfaced object).
void RegistrarRegisterFactory(const std::string& interfaceName, const std::string& className,
                              const std::string& mode, std::function<IInterfacePtr()> factory);

template <class T>
void RegistrarRegisterClass(const std::string& interfaceName, const std::string& className,
                            const std::string& mode) {
  RegistrarRegisterFactory(interfaceName, className, mode, [] {
    return std::static_pointer_cast<IInterface>(TkxInterfacedObject::Create<T>());
  });
}

}  // namespace kx
