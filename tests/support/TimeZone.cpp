#include "support/TimeZone.h"

#include <stdlib.h>
#include <time.h>

namespace kx::test {

TScopedTimeZone::TScopedTimeZone(const char* zone) {
  if (const char* previous = ::getenv("TZ")) FPrevious = previous;
  Use(zone);
}

TScopedTimeZone::~TScopedTimeZone() {
  if (FPrevious)
    ::setenv("TZ", FPrevious->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

void TScopedTimeZone::Use(const char* zone) {
  ::setenv("TZ", zone, 1);
  ::tzset();
}

std::vector<TDateTime> TimesAroundClockChanges() {
  return {
      EncodeDateTime(2024, 4, 7, 1, 59, 59, 999),  // summer time, before the change back
      EncodeDateTime(2024, 4, 7, 2, 0, 0, 1),      // the repeated hour
      EncodeDateTime(2024, 4, 7, 2, 30, 0, 0),
      EncodeDateTime(2024, 4, 7, 2, 59, 59, 999),
      EncodeDateTime(2024, 4, 7, 3, 0, 0, 1),  // standard time
      EncodeDateTime(2024, 4, 6, 23, 59, 59, 999),
      EncodeDateTime(2024, 10, 6, 1, 59, 59, 999),  // before the change forward
      EncodeDateTime(2024, 10, 6, 3, 0, 0, 1),      // summer time
      EncodeDateTime(2024, 10, 6, 0, 0, 0, 1),
      EncodeDateTime(2024, 10, 5, 23, 0, 0, 0),
      EncodeDateTime(2024, 1, 15, 12, 34, 56, 789),  // mid-summer
      EncodeDateTime(2024, 7, 15, 0, 0, 0, 1),       // mid-winter, just after midnight
      EncodeDateTime(2024, 12, 31, 23, 59, 59, 999),
  };
}

}  // namespace kx::test
