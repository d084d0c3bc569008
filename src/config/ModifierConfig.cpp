#include "config/ConfigAreaClasses.h"
#include "platform/StringList.h"

namespace kx {

namespace {
constexpr const char* CustomModifiersSection = "CUSTOM_MODIFIERS";
}  // namespace

void TModifierConfig::GetCustomModifierNames(TStrings& list) {
  TStringList names;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSection(CustomModifiersSection, names);
  }
  list.Clear();
  list.AddStrings(names);
}

void TModifierConfig::DeleteCustomModifier(const std::string& name) {
  auto guard = AcquireWriteLock();
  MainStorage()->DeleteKey(CustomModifiersSection, name);
}

std::string TModifierConfig::GetCustomModifier(const std::string& name) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadString(CustomModifiersSection, name, "");
}

void TModifierConfig::SetCustomModifier(const std::string& name, const std::string& value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(CustomModifiersSection, name, value);
}

}  // namespace kx
