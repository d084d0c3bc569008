#include "platform/Resources.h"

#include <gtest/gtest.h>

#include "support/Resources.h"

namespace kx {
namespace {

TEST(ResourcesTest, UnregisterForgetsOnlyTheNamedResource) {
  static const unsigned char kept[] = "kept";
  static const unsigned char gone[] = "gone";
  RegisterResource("Text", "UNREG_KEPT", kept, 4);
  RegisterResource("Text", "UNREG_GONE", gone, 4);
  UnregisterResource("text", "unreg_gone");  // names and types without regard to case
  EXPECT_FALSE(TryFindResource("Text", "UNREG_GONE"));
  EXPECT_EQ(TryFindResource("Text", "UNREG_KEPT").value_or(""), "kept");
  UnregisterResource("Text", "UNREG_GONE");  // not registered: nothing happens
  UnregisterResource("Text", "UNREG_KEPT");
  EXPECT_FALSE(TryFindResource("Text", "UNREG_KEPT"));
}

TEST(ResourcesTest, ScopedResourcePutsBackWhatWasThereBefore) {
  static const unsigned char before[] = "before";
  RegisterResource("Text", "SCOPED_OLD", before, 6);
  {
    test::TScopedResource replaced("Text", "SCOPED_OLD", "during");
    test::TScopedResource added("Text", "SCOPED_NEW", "new");
    EXPECT_EQ(FindResource("Text", "SCOPED_OLD"), "during");
    EXPECT_EQ(FindResource("Text", "SCOPED_NEW"), "new");
  }
  EXPECT_EQ(FindResource("Text", "SCOPED_OLD"), "before");
  EXPECT_FALSE(TryFindResource("Text", "SCOPED_NEW"));
  UnregisterResource("Text", "SCOPED_OLD");
}

}  // namespace
}  // namespace kx
