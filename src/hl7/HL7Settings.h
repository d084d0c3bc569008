// The few configuration values the HL7 codec reads: the rows of
// hl7/HL7Settings.def (framework/Settings.h). Each read goes to the framework's
// configuration store; without a running framework the defaults apply.
#pragma once

#include <string>
#include <vector>

#include "framework/Settings.h"

namespace kx {

namespace settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DECLARED
#include "hl7/HL7Settings.def"

std::vector<TSettingRow> HL7SettingRows();

}  // namespace settings

// COMMON_HL7_SETTINGS_SECTION/FT_WORD_WRAP_MAXIMUM_CHARACTERS, default 85.
int HL7FTWordWrapWidth();
// GENERAL/TIMEZONE, default "+1000".
std::string HL7ConfiguredTimeZone();
// COMMON_HL7_SETTINGS_SECTION/FILE_TRAILER_WEB_ADDRESS: the address a new
// file trailer names after "Powered by ".
std::string HL7TrailerWebAddress();
// A switch that another library's table lists, read the codec's way: from the
// running framework's storage, else its default.
bool HL7ConfiguredSwitch(const TSetting<TSettingBool>& Setting);
std::string HL7ConfiguredText(const TSetting<TSettingString>& Setting);
// SERVER/STF_SERVER; "DEFAULT" (this server) when unset or without a framework.
std::string HL7StaffServerName();

}  // namespace kx
