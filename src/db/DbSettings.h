// The database layer's settings: the rows of db/DbSettings.def as
// settings::DatabasePath() and the others (framework/Settings.h).
#pragma once

#include <vector>

#include "framework/Settings.h"

namespace kx::settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DECLARED
#include "db/DbSettings.def"

std::vector<TSettingRow> DbSettingRows();

}  // namespace kx::settings
