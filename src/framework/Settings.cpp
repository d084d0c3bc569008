#include "framework/Settings.h"

#include "framework/Frame.h"

namespace kx {

namespace {

template <class Kind>
typename Kind::Value ReadFromFramework(const TSetting<Kind>& setting) {
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  TStoreReadLock lock(*framework->Store());
  return ReadSetting(*storage, setting);
}

}  // namespace

std::string ReadSetting(IkxStorage& storage, const TSetting<TSettingString>& setting) {
  return storage.ReadString(std::string(setting.Section), std::string(setting.Key),
                            std::string(setting.Default));
}

int32_t ReadSetting(IkxStorage& storage, const TSetting<TSettingInteger>& setting) {
  return storage.ReadInteger(std::string(setting.Section), std::string(setting.Key),
                             setting.Default);
}

bool ReadSetting(IkxStorage& storage, const TSetting<TSettingBool>& setting) {
  return storage.ReadBool(std::string(setting.Section), std::string(setting.Key), setting.Default);
}

void WriteSetting(IkxStorage& storage, const TSetting<TSettingString>& setting,
                  const std::string& value) {
  storage.WriteString(std::string(setting.Section), std::string(setting.Key), value);
}

void WriteSetting(IkxStorage& storage, const TSetting<TSettingInteger>& setting, int32_t value) {
  storage.WriteInteger(std::string(setting.Section), std::string(setting.Key), value);
}

void WriteSetting(IkxStorage& storage, const TSetting<TSettingBool>& setting, bool value) {
  storage.WriteBool(std::string(setting.Section), std::string(setting.Key), value);
}

std::string ReadSetting(const TSetting<TSettingString>& setting) {
  return ReadFromFramework(setting);
}

int32_t ReadSetting(const TSetting<TSettingInteger>& setting) {
  return ReadFromFramework(setting);
}

bool ReadSetting(const TSetting<TSettingBool>& setting) {
  return ReadFromFramework(setting);
}

}  // namespace kx
