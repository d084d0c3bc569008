// The framework library's settings: the rows of framework/FrameworkSettings.def
// as settings::LogLevel() and the others (framework/Settings.h).
#pragma once

#include <vector>

#include "framework/LogIntf.h"
#include "framework/Settings.h"

namespace kx::settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DECLARED
#include "framework/FrameworkSettings.def"

std::vector<TSettingRow> FrameworkSettingRows();

}  // namespace kx::settings
