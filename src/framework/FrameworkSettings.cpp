#include "framework/FrameworkSettings.h"

namespace kx::settings {

#define KX_SETTING_ROW KX_STORE_SETTING_DEFINED
#include "framework/FrameworkSettings.def"

std::vector<TSettingRow> FrameworkSettingRows() {
  return {
#define KX_SETTING_ROW KX_SETTING_LISTED
#include "framework/FrameworkSettings.def"
  };
}

}  // namespace kx::settings
