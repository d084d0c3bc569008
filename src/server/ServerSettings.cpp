#include "server/ServerSettings.h"

#define KX_SETTINGS_TABLE "server/ServerSettings.def"
#define KX_SETTINGS_LISTING ServerSettingRows
#include "framework/StoreSettingsDefinitions.inc"
