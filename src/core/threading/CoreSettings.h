// The core library's settings (rows of core/CoreSettings.def), read through
// the framework's services (core/CoreServices.h): settings::MinimumThreads(services)
// and the others. The caller holds the settings lock (TCoreSettingsLock).
#pragma once

#include <vector>

#include "core/object/CoreServices.h"
#include "core/object/SettingsTable.h"

namespace kx::settings {

#define KX_SETTING_ROW(Name, Section, Key, Type, Default, Protected)  \
  KX_SETTING_DESCRIPTOR(Name, Section, Key, Type, Default, Protected) \
  TSetting##Type::Value Name(ICoreServices& services);
#include "core/threading/CoreSettings.def"

// Writes the default of each integer setting whose key is missing.
void EnsureCoreSettings(ICoreServices& services);

std::vector<TSettingRow> CoreSettingRows();

}  // namespace kx::settings
