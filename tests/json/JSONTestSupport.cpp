// The JSON tables are registered once for the whole test run, as the
// program's start-up does.
#include <gtest/gtest.h>

#include "json/Json.h"

namespace {

class TJSONEnvironment : public testing::Environment {
 public:
  void SetUp() override { kx::RegisterJson(); }
};

testing::Environment* const kJSONEnvironment =
    testing::AddGlobalTestEnvironment(new TJSONEnvironment);

}  // namespace
