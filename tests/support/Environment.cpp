#include "support/Environment.h"

#include <gtest/gtest.h>

namespace kx::test {

namespace environment_detail {

class TSetUpEnvironment : public ::testing::Environment {
 public:
  explicit TSetUpEnvironment(void (*setUp)()) : FSetUp(setUp) {}
  void SetUp() override { FSetUp(); }

 private:
  void (*FSetUp)();
};

}  // namespace environment_detail

::testing::Environment* AddSetUpEnvironment(void (*setUp)()) {
  return ::testing::AddGlobalTestEnvironment(new environment_detail::TSetUpEnvironment(setUp));
}

}  // namespace kx::test
