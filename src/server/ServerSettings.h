// The server data managers' settings: the rows of server/ServerSettings.def as
// settings::DoNotRegisterZDL() and the others (framework/Settings.h).
#pragma once

#include <vector>

#include "framework/Settings.h"

namespace kx::settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DECLARED
#include "server/ServerSettings.def"

std::vector<TSettingRow> ServerSettingRows();

}  // namespace kx::settings
