// Pins the process's time zone for one test and restores the previous one
// afterwards. Tests that use it must not run in parallel threads with other
// users of the zone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace kx::test {

class TScopedTimeZone {
 public:
  // zone: a TZ value, e.g. "UTC0", "AEST-10AEDT,M10.1.0,M4.1.0/3" or "Australia/Brisbane".
  explicit TScopedTimeZone(const char* zone);
  ~TScopedTimeZone();
  TScopedTimeZone(const TScopedTimeZone&) = delete;
  TScopedTimeZone& operator=(const TScopedTimeZone&) = delete;

  // Switches to another zone; the one from before the object still comes back.
  void Use(const char* zone);

 private:
  std::optional<std::string> FPrevious;
};

// A zone with daylight saving: UTC+10, and UTC+11 from 02:00 on the first
// Sunday of October to 03:00 on the first Sunday of April.
inline constexpr const char* kDaylightSavingZone = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// Local times of 2024 on both sides of that zone's clock changes (the hour
// that repeats in April included, the hour skipped in October left out: it
// does not exist on the clock), with millisecond edges, around midnight and
// far from any change.
std::vector<TDateTime> TimesAroundClockChanges();

}  // namespace kx::test
