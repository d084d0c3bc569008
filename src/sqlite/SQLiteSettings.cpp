#include "sqlite/SQLiteSettings.h"

#define KX_SETTINGS_TABLE "sqlite/SQLiteSettings.def"
#define KX_SETTINGS_LISTING SQLiteSettingRows
#include "framework/StoreSettingsDefinitions.inc"
