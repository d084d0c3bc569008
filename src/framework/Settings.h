// Settings tables on the configuration store (core/SettingsTable.h): how the
// libraries from the framework upwards read their rows. A library's header
// expands its table with KX_STORE_SETTING_DECLARED, its source with
// KX_STORE_SETTING_DEFINED, giving per row
//   settings::<Name>Setting            the descriptor,
//   settings::<Name>()                 the value in the running framework's
//                                      global storage, under the store's read lock,
//   settings::<Name>(IkxStorage&)      the value in a storage the caller holds.
#pragma once

#include <string>

#include "core/object/SettingsTable.h"
#include "framework/StoreIntf.h"

namespace kx {

std::string ReadSetting(IkxStorage& storage, const TSetting<TSettingString>& setting);
int32_t ReadSetting(IkxStorage& storage, const TSetting<TSettingInteger>& setting);
bool ReadSetting(IkxStorage& storage, const TSetting<TSettingBool>& setting);
void WriteSetting(IkxStorage& storage, const TSetting<TSettingString>& setting,
                  const std::string& value);
void WriteSetting(IkxStorage& storage, const TSetting<TSettingInteger>& setting, int32_t value);
void WriteSetting(IkxStorage& storage, const TSetting<TSettingBool>& setting, bool value);

// The running framework's global storage, read under the store's read lock.
std::string ReadSetting(const TSetting<TSettingString>& setting);
int32_t ReadSetting(const TSetting<TSettingInteger>& setting);
bool ReadSetting(const TSetting<TSettingBool>& setting);

}  // namespace kx

#define KX_STORE_SETTING_DECLARED(Name, Section, Key, Type, Default, Protected) \
  KX_SETTING_DESCRIPTOR(Name, Section, Key, Type, Default, Protected)           \
  TSetting##Type::Value Name();                                                 \
  TSetting##Type::Value Name(IkxStorage& storage);

#define KX_STORE_SETTING_DEFINED(Name, Section, Key, Type, Default, Protected) \
  TSetting##Type::Value Name() {                                               \
    return ReadSetting(Name##Setting);                                         \
  }                                                                            \
  TSetting##Type::Value Name(IkxStorage& storage) {                            \
    return ReadSetting(storage, Name##Setting);                                \
  }
