// A framework in a private main folder with the configuration unit
// registered; the root of a test that stopped early is released with it.
#pragma once

#include <mutex>

#include "config/ConfigObjects.h"
#include "config/FrameworkConfig.h"
#include "framework/FrameworkTestSupport.h"
#include "hl7/HL7Library.h"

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
  // The HL7 value conversions of the list and HD settings, registered once
  // per process by the fixtures that read them.
  static void RegisterHL7Once() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterHL7(); });
  }
};

}  // namespace kx::test
