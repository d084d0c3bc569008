// The framework's use of the registrar (core): the mode and country of the
// process and the cache. Services are registered and looked up by type with
// RegistrarRegister<I, T> and RegistrarGet<I> (core/Registrar.h).
#pragma once

#include <string>

#include "core/object/Registrar.h"

namespace kx {

std::string RegistrarMode();
void RegistrarSetMode(const std::string& mode);
std::string RegistrarCountry();
void RegistrarSetCountry(const std::string& country);
void RegistrarClearCache();

}  // namespace kx
