#include "config/ConfigSettings.h"

namespace kx::settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DEFINED
#include "config/ConfigSettings.def"

std::vector<TSettingRow> ConfigSettingRows() {
  return {
#define KX_SETTING_ROW KX_SETTING_LISTED
#include "config/ConfigSettings.def"
  };
}

}  // namespace kx::settings
