// The SQLite stores' settings: the rows of sqlite/SQLiteSettings.def as
// settings::MasterServer() and the others (framework/Settings.h).
#pragma once

#include <vector>

#include "framework/Settings.h"

namespace kx::settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DECLARED
#include "sqlite/SQLiteSettings.def"

std::vector<TSettingRow> SQLiteSettingRows();

}  // namespace kx::settings
