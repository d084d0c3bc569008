#include "db/DbSettings.h"

#define KX_SETTINGS_TABLE "db/DbSettings.def"
#define KX_SETTINGS_LISTING DbSettingRows
#include "framework/StoreSettingsDefinitions.inc"
