#include "core/threading/GlobalThreadPool.h"

#include <gtest/gtest.h>

#include "ConcurrencyTestSupport.h"

namespace kx {
namespace {

using testing::TScopedRecorder;

struct TSettingsCase {
  const char* Key;
  int32_t Stored;
  bool Valid;
  int32_t MaximumThreads;
};

class ThreadPoolSettings : public ::testing::TestWithParam<TSettingsCase> {};

TEST_P(ThreadPoolSettings, AreReadAndChecked) {
  TScopedRecorder recorder;
  const auto& c = GetParam();
  recorder->SetSetting("THREADING", c.Key, c.Stored);
  if (!c.Valid) {
    try {
      ReadThreadPoolSettings();
      FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find("lib\\core\\kxMclPool"), std::string::npos) << e.Message();
    }
    return;
  }
  EXPECT_EQ(ReadThreadPoolSettings().MaximumThreads, c.MaximumThreads);
}

INSTANTIATE_TEST_SUITE_P(Keys, ThreadPoolSettings,
                         ::testing::Values(TSettingsCase{"MAXIMUMTHREADS", 15, true, 50},
                                           TSettingsCase{"MAXIMUMTHREADS", 16, true, 16},
                                           TSettingsCase{"MAXIMUMTHREADS", 0, false, 0},
                                           TSettingsCase{"MINIMUMTHREADS", 0, false, 0},
                                           TSettingsCase{"THREADTIMEOUT", 1000, false, 0},
                                           TSettingsCase{"THREADTIMEOUT", 1001, true, 100}));

}  // namespace
}  // namespace kx
