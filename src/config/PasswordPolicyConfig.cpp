#include <algorithm>
#include <array>

#include "config/ConfigAreaClasses.h"
#include "framework/StoreIntf.h"

namespace kx {

namespace {

constexpr const char* PolicySection = "PASSWORD_POLICY";

// The rule as read: never below its floor.
int32_t AtLeastFloor(int32_t value, int32_t floor) {
  return value > floor - 1 ? value : floor;
}

constexpr std::array<const char*, 3> SearchValidationNames = {"NONE", "LOW", "HIGH"};
constexpr int32_t SearchValidationDefault = 1;

}  // namespace

int32_t TPasswordPolicyConfig::ReadPolicyValue(const char* key, int32_t defaultValue) {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadInteger(PolicySection, key, defaultValue);
}

void TPasswordPolicyConfig::WritePolicyValue(const char* key, int32_t floor, int32_t value) {
  value = std::max(std::max(value, floor), 0);
  auto guard = AcquireWriteLock();
  MainStorage()->WriteInteger(PolicySection, key, value);
}

#define KX_POLICY_RULE(Name, Key)                                        \
  int32_t TPasswordPolicyConfig::Name() {                                \
    return AtLeastFloor(ReadPolicyValue(Key, Name##Floor), Name##Floor); \
  }                                                                      \
  void TPasswordPolicyConfig::Set##Name(int32_t value) {                 \
    WritePolicyValue(Key, Name##Floor, value);                           \
  }
KX_POLICY_RULE(MinimumLength, "Minimum_Length")
KX_POLICY_RULE(MinimumNumericalCharacters, "Minimum_Numerical_Characters")
KX_POLICY_RULE(MinimumCapitalLetters, "Minimum_Capital_Letters")
KX_POLICY_RULE(MinimumSpecialCharacters, "Minimum_Special_Characters")
#undef KX_POLICY_RULE

int32_t TPIDConfig::SearchValidationStrategy() {
  auto guard = AcquireReadLock();
  const std::string name = MainStorage()->ReadString(
      "PID_CONFIG", "SEARCH_VALIDATION_STRATEGY", SearchValidationNames[SearchValidationDefault]);
  for (size_t i = 0; i < SearchValidationNames.size(); ++i)
    if (name == SearchValidationNames[i]) return static_cast<int32_t>(i);
  return SearchValidationDefault;
}

void TPIDConfig::SetSearchValidationStrategy(int32_t value) {
  if (value < 0 || value >= static_cast<int32_t>(SearchValidationNames.size()))
    value = SearchValidationDefault;
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString("PID_CONFIG", "SEARCH_VALIDATION_STRATEGY",
                             SearchValidationNames[static_cast<size_t>(value)]);
}

}  // namespace kx
