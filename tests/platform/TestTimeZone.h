// Sets the process's time zone for one test and restores it afterwards.
// Tests that use it must not run in parallel threads with other zone users.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace kx::test {

class TScopedTimeZone {
 public:
  // zone: a POSIX TZ value, e.g. "AEST-10AEDT,M10.1.0,M4.1.0/3" or "UTC0".
  explicit TScopedTimeZone(const char* zone) {
    if (const char* old = getenv("TZ")) FOld = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TScopedTimeZone() {
    if (FOld)
      setenv("TZ", FOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TScopedTimeZone(const TScopedTimeZone&) = delete;
  TScopedTimeZone& operator=(const TScopedTimeZone&) = delete;

 private:
  std::optional<std::string> FOld;
};

}  // namespace kx::test
