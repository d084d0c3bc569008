#include "core/threading/CoreSettings.h"

namespace kx::settings {

namespace {

int32_t ReadSetting(ICoreServices& services, const TSetting<TSettingInteger>& setting) {
  return services.ReadInteger(std::string(setting.Section), std::string(setting.Key),
                              setting.Default);
}

}  // namespace

#define KX_SETTING_ROW(Name, Section, Key, Type, Default, Protected) \
  TSetting##Type::Value Name(ICoreServices& services) {              \
    return ReadSetting(services, Name##Setting);                     \
  }
#include "core/threading/CoreSettings.def"

void EnsureCoreSettings(ICoreServices& services) {
#define KX_SETTING_ROW(Name, ...)                                                                 \
  services.EnsureStoreInteger(std::string(Name##Setting.Section), std::string(Name##Setting.Key), \
                              Name##Setting.Default);
#include "core/threading/CoreSettings.def"
}

std::vector<TSettingRow> CoreSettingRows() {
  return {
#define KX_SETTING_ROW KX_SETTING_LISTED
#include "core/threading/CoreSettings.def"
  };
}

}  // namespace kx::settings
