#include "framework/FrameworkSettings.h"

#define KX_SETTINGS_TABLE "framework/FrameworkSettings.def"
#define KX_SETTINGS_LISTING FrameworkSettingRows
#include "framework/StoreSettingsDefinitions.inc"
