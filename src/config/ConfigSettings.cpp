#include "config/ConfigSettings.h"

#define KX_SETTINGS_TABLE "config/ConfigSettings.def"
#define KX_SETTINGS_LISTING ConfigSettingRows
#include "framework/StoreSettingsDefinitions.inc"
