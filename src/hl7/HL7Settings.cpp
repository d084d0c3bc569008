#include "hl7/HL7Settings.h"

#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"

namespace kx {

namespace {

// The main configuration storage of the running framework; none before the
// start and after the stop (the codec then works on the defaults).
std::shared_ptr<IkxStorage> ConfigurationStorage() {
  if (!DefaultFrameworkRunning()) return nullptr;
  try {
    return GetFramework()->Storage();
  } catch (const EFrameworkShutdown&) {
    return nullptr;  // stopped in between
  }
}

}  // namespace

int HL7FTWordWrapWidth() {
  constexpr int DefaultWidth = 85;
  const auto storage = ConfigurationStorage();
  return storage ? storage->ReadInteger("COMMON_HL7_SETTINGS_SECTION",
                                        "FT_WORD_WRAP_MAXIMUM_CHARACTERS", DefaultWidth)
                 : DefaultWidth;
}

std::string HL7ConfiguredTimeZone() {
  const std::string DefaultZone = "+1000";
  const auto storage = ConfigurationStorage();
  return storage ? storage->ReadString("GENERAL", "TIMEZONE", DefaultZone) : DefaultZone;
}

}  // namespace kx
