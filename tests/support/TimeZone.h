// Pins the process's time zone for one test and restores the previous one
// afterwards. Tests that use it must not run in parallel threads with other
// users of the zone.
#pragma once

#include <optional>
#include <string>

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

}  // namespace kx::test
