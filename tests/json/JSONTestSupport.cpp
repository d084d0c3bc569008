// The JSON tables are registered once for the whole test run, as the
// program's start-up does.
#include "json/Json.h"
#include "support/Environment.h"

namespace {

testing::Environment* const kJSONEnvironment = kx::test::AddSetUpEnvironment(kx::RegisterJson);

}  // namespace
