#include "framework/FrameworkRegistry.h"

namespace kx {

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

}  // namespace kx
