#include "config/ConfigAreaClasses.h"
#include "framework/FrameworkIntf.h"
#include "framework/ServiceIntf.h"
#include "framework/StoreIntf.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* TaskLimitSection = "TASKLIMIT";
constexpr uint8_t ServerTypeMask = 0x7f;

}  // namespace

TServerParameters::TServerParameters(IFrameworkPtr framework, TClock clock)
    : TConfigObjectBase(std::move(framework)), FClock(clock ? std::move(clock) : TClock(Now)) {}

bool TServerParameters::HasMessageDir() {
  auto guard = AcquireReadLock();
  return !MainStorage()->ReadString("SERVER", "MESSAGEDIR", "").empty();
}

bool TServerParameters::HasZentaroOutput() {
  auto guard = AcquireReadLock();
  return !MainStorage()->ReadString("SERVER", "ZENTARO_OUTPUT", "").empty();
}

uint8_t TServerParameters::ServerTypeFlags() {
  return static_cast<uint8_t>(ServerType() & ServerTypeMask);
}

void TServerParameters::SetServerTypeFlags(uint8_t flags) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteInteger("SERVER", "SERVER_TYPE", flags & ServerTypeMask);
}

bool TServerParameters::UpdatingSTF() {
  auto guard = AcquireReadLock();
  return FUpdatingSTF.load();
}

void TServerParameters::SetUpdatingSTF(bool value) {
  auto guard = AcquireWriteLock();
  FUpdatingSTF.store(value);
}

bool TServerParameters::ExchangeUpdatingSTF(bool value) {
  auto guard = AcquireWriteLock();
  return FUpdatingSTF.exchange(value);
}

bool TServerParameters::TaskLimit(const std::string& taskName, int32_t minutes) {
  auto guard = AcquireWriteLock();
  IkxStoragePtr storage = MainStorage();
  const double now = FClock();
  // A task never recorded is let through whatever its limit; a limit that
  // once passed is measured from the recorded run.
  if (storage->ValueExists(TaskLimitSection, taskName)) {
    const double last = storage->ReadDateTime(TaskLimitSection, taskName, now);
    const double elapsedMinutes = (now > last ? now - last : last - now) * 24.0 * 60.0;
    if (static_cast<int64_t>(elapsedMinutes) < minutes) return false;
  }
  storage->WriteDateTime(TaskLimitSection, taskName, now);
  return true;
}

bool TServerParameters::CheckForBadEscaping() {
  auto guard = AcquireReadLock();
  const bool australian = SameText(Country(), "Australia");
  return MainStorage()->ReadBool("SERVER", "CHECK_FOR_BAD_ESCAPING", australian);
}

void TServerParameters::SetMaxSaveWorkLists(int32_t value) {
  if (value < 1) throw Exception("MaxSaveWorkLists must be >= 1");
  auto guard = AcquireWriteLock();
  config::Integer::Write(*MainStorage(), settings::MaxSaveWorkListsSetting.Section.data(),
                         settings::MaxSaveWorkListsSetting.Key.data(), value);
}

bool TServerParameters::RESTHandlingAvailabilityEnabled() {
  static constexpr const char* Section = "SERVER";
  static constexpr const char* Key = "RESTHandling_Availability_Enabled";
  auto guard = AcquireReadLock();
  // The shared store, where there is one that holds settings, says yes first.
  try {
    if (const auto shared = Supports<IkxStorage>(Framework()->SharedStorage()))
      if (shared->ReadBool(Section, Key, false)) return true;
  } catch (const Exception&) {
    // No shared store: the main storage alone decides.
  }
  return MainStorage()->ReadBool(Section, Key, false);
}

}  // namespace kx
