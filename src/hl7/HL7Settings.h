// The few configuration values the HL7 codec reads. Each read goes to the
// framework's configuration store; without a running framework the defaults
// apply.
#pragma once

#include <string>

namespace kx {

// Section "COMMON_HL7_SETTINGS_SECTION", key "FT_WORD_WRAP_MAXIMUM_CHARACTERS", default 85.
int HL7FTWordWrapWidth();
// Section "GENERAL", key "TIMEZONE", default "+1000".
std::string HL7ConfiguredTimeZone();

}  // namespace kx
