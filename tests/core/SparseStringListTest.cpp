#include "core/text/SparseStringList.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(SparseStringListTest, GrowsOnWriteAndReadsEmptyBeyondTheEnd) {
  TSparseStringList list;
  list.Put(3, "x");
  EXPECT_EQ(list.Count(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Get(i), "") << i;
  EXPECT_EQ(list.Get(3), "x");

  EXPECT_EQ(list.Get(10), "");
  EXPECT_EQ(list.Count(), 4);  // reading does not grow

  list.Put(1, "y");  // inside: overwrites, no growth
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get(1), "y");
  EXPECT_EQ(list.Strings().Get(2), "");

  list.Grow(5);
  EXPECT_EQ(list.Count(), 6);
  list.Grow(2);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Add("z"), 6);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(SparseStringListTest, NegativeIndexIsTheListsError) {
  TSparseStringList list;
  list.Add("a");
  EXPECT_THROW(list.Get(-1), EStringListError);
  EXPECT_THROW(list.Put(-1, "b"), EStringListError);
}

}  // namespace
}  // namespace kx
