#include <gtest/gtest.h>

#include "parsers/ParseTree.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

std::unique_ptr<TkxParseNode> Child(TkxParseNode* parent, const std::string& name, int index) {
  auto node = std::make_unique<TkxParseNode>(parent, name);
  node->SetIndexValue(index);
  return node;
}

TEST(ParseTree, ChildrenByIndexAndName) {
  TkxParseNode root(nullptr, "ORU");
  EXPECT_TRUE(root.IsLeaf());
  EXPECT_EQ(root.Parentindex(), -1);
  EXPECT_EQ(root.IndexValue(), -1);
  root.AddChild(Child(&root, "MSH", 0));
  root.AddChild(Child(&root, "OBX", 1));
  root.AddChild(Child(&root, "OBX", 2));
  root.AddChild(Child(&root, "NTE", 3));
  EXPECT_TRUE(root.HasChildren());
  EXPECT_EQ(root.ChildCount(), 4);
  // Searching from the last child backwards: the second OBX.
  EXPECT_EQ(root.IndexOfChild("OBX"), 2);
  EXPECT_EQ(root.ChildByName("OBX")->IndexValue(), 2);
  EXPECT_EQ(root.IndexOfChild("obx"), -1);
  EXPECT_EQ(root.ChildByName("PID"), nullptr);
  EXPECT_EQ(root.GetChild(3)->GetName(), "NTE");
  EXPECT_EQ(root.GetChild(1)->Parentindex(), 1);

  root.Clear();
  EXPECT_EQ(root.ChildCount(), 0);
  EXPECT_EQ(root.GetName(), "");
  EXPECT_EQ(root.IndexValue(), -1);
}

TEST(ParseTree, Failures) {
  TkxParseNode root(nullptr, "ROOT");
  ASSERT_EQ(test::MessageOf<Exception>([&] { root.GetChild(0); }),
            "TkxParseNode: Accessing no existant child");
  ASSERT_EQ(test::MessageOf<EAssertionFailed>([&] { root.AddChild(nullptr); }),
            "TkxParseNode.AddChild: Cannot add nil node (lib\\collections\\kxParsetree, line 175)");
  TkxParseNode orphan(&root, "ORPHAN");  // names a parent that does not hold it
  ASSERT_EQ(test::MessageOf<EAssertionFailed>([&] { orphan.Parentindex(); }),
            "TkxParseNode.Parentindex: Cannot find self in Parent "
            "(lib\\collections\\kxParsetree, line 168)");
}

}  // namespace
}  // namespace kx
