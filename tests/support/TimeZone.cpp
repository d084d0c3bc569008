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

}  // namespace kx::test
