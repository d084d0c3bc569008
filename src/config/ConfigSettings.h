// The configuration objects' settings: the rows of config/ConfigSettings.def as
// settings::ServiceAccount() and the others (framework/Settings.h).
#pragma once

#include <vector>

#include "framework/Settings.h"

namespace kx::settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DECLARED
#include "config/ConfigSettings.def"

std::vector<TSettingRow> ConfigSettingRows();

}  // namespace kx::settings
