// The cursor stack, rectangle placement, list reversal and DPI scaling.
#include "ui/UIUtils.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/StringList.h"
#include "support/StringLines.h"

namespace kx {
namespace {

class CursorStack : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenCursor(5);
    SetScreenCursorHandler([this](TCursor c) { FShown.push_back(c); });
  }
  void TearDown() override {
    SetScreenCursorHandler(nullptr);
    SetScreenCursor(crDefault);
  }
  std::vector<TCursor> FShown;
};

TEST_F(CursorStack, NestedGuardsRestoreOnlyWhenTheOuterOneGoes) {
  auto outer = HourGlassCursor();
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  {
    auto inner = HourGlassCursor();
    PushCursor(7);
    EXPECT_EQ(ScreenCursor(), 7);
    PopCursor();
    EXPECT_EQ(ScreenCursor(), crHourGlass);
  }
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  outer.reset();
  EXPECT_EQ(ScreenCursor(), 5);
  EXPECT_EQ(FShown,
            (std::vector<TCursor>{crHourGlass, crHourGlass, 7, crHourGlass, crHourGlass, 5}));
  // A pop without a push changes nothing.
  PopCursor();
  EXPECT_EQ(ScreenCursor(), 5);
}

TEST_F(CursorStack, GuardsOfOtherThreadsHaveNoEffect) {
  std::shared_ptr<IInterface> guard;
  std::thread([&] { guard = HourGlassCursor(); }).join();
  EXPECT_EQ(ScreenCursor(), 5);
  guard.reset();  // released on the main thread: must not pop anything
  auto mine = HourGlassCursor();
  std::thread([&] { PopCursor(); }).join();
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  mine.reset();
  EXPECT_EQ(ScreenCursor(), 5);
}

TEST(UIUtils, RectanglePlacement) {
  const TRect desktop{0, 0, 1920, 1080};
  TRect r;
  CenterRect(desktop, 800, 600, r);
  EXPECT_EQ(r, (TRect{560, 240, 1360, 840}));
  CenterRect(TRect{100, 50, 301, 151}, 51, 21, r);  // integer division of odd sums
  EXPECT_EQ(r, (TRect{175, 90, 226, 111}));

  struct TCase {
    const char* Name;
    TRect Window;
    TRect Expected;
  };
  const TCase cases[] = {
      {"inside stays", {100, 100, 500, 400}, {100, 100, 500, 400}},
      {"beyond the right edge moves left", {1700, 100, 2100, 400}, {1520, 100, 1920, 400}},
      {"beyond the bottom moves up", {100, 900, 500, 1200}, {100, 780, 500, 1080}},
      {"above and left moves right and down", {-50, -20, 350, 280}, {0, 0, 400, 300}},
      {"larger than the desktop becomes the desktop", {-100, -100, 2500, 1500}, {0, 0, 1920, 1080}},
  };
  for (const auto& c : cases) {
    FitRectInto(desktop, c.Window, r);
    EXPECT_EQ(r, c.Expected) << c.Name;
  }
}

TEST(UIUtils, ReverseStringsKeepsObjects) {
  TStringList list;
  for (int i = 0; i < 5; ++i) list.AddObject(std::string(1, static_cast<char>('a' + i)), i);
  ReverseStrings(list);
  EXPECT_EQ(test::LinesOf(list), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
  EXPECT_EQ(list.Objects(0).As<int>(), 4);
  TStringList empty;
  ReverseStrings(empty);
  EXPECT_EQ(empty.Count(), 0);
}

TEST(UIUtils, DPIScaling) {
  EXPECT_EQ(DPIUtil().PixelsPerInch(), 96);
  EXPECT_EQ(DPIUtil().ScaleFactor(), 1.0);
  for (int value : {0, 1, 101, -7, 4000}) EXPECT_EQ(DPIUtil().Scale(value), value);
  EXPECT_EQ(&DPIUtil(), &DPIUtil());
}

}  // namespace
}  // namespace kx
