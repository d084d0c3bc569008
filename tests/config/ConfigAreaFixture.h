// A framework in a private main folder with the configuration unit
// registered; the root of a test that stopped early is released with it.
#pragma once

#include "config/ConfigObjects.h"
#include "config/FrameworkConfig.h"
#include "framework/FrameworkTestSupport.h"

namespace kx::test {

class TConfigAreaFixture : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    RegisterConfig();
  }
  void TearDown() override {
    TFrameworkFixture::TearDown();
    ReleaseDefaultFrameworkConfig();
  }
  IFrameworkConfigPtr Start() {
    StartDefaultFramework();
    return GetFrameworkConfig();
  }
  IFrameworkConfigPtr Root() { return GetFrameworkConfig(); }
  IkxStoragePtr Storage() { return GetFramework()->Storage(); }
};

}  // namespace kx::test
