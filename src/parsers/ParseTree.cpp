#include "parsers/ParseTree.h"

#include "platform/Exception.h"

namespace kx {

namespace {

constexpr const char* kParseTreeUnit = "lib\\collections\\kxParsetree";

}  // namespace

TkxParseNode::TkxParseNode(TkxParseNode* parent, std::string name)
    : FName(std::move(name)), FParent(parent) {}

void TkxParseNode::AddChild(std::unique_ptr<TkxParseNode> node) {
  Assert(node != nullptr, "TkxParseNode.AddChild: Cannot add nil node", kParseTreeUnit, 175);
  std::string name = node->GetName();
  FChildren.emplace_back(std::move(name), std::move(node));
}

TkxParseNode* TkxParseNode::GetChild(int index) const {
  if (index < 0 || index >= ChildCount())
    throw Exception("TkxParseNode: Accessing no existant child");
  TkxParseNode* child = FChildren[static_cast<size_t>(index)].second.get();
  Assert(child != nullptr, "TkxParseNode.GetChild: Returning nil object", kParseTreeUnit, 185);
  return child;
}

int TkxParseNode::IndexOfChild(const std::string& name) const {
  for (int i = ChildCount() - 1; i >= 0; --i)
    if (FChildren[static_cast<size_t>(i)].first == name) return i;
  return -1;
}

TkxParseNode* TkxParseNode::ChildByName(const std::string& name) const {
  const int index = IndexOfChild(name);
  return index < 0 ? nullptr : FChildren[static_cast<size_t>(index)].second.get();
}

int TkxParseNode::Parentindex() const {
  if (!FParent) return -1;
  for (int i = 0; i < FParent->ChildCount(); ++i)
    if (FParent->FChildren[static_cast<size_t>(i)].second.get() == this) return i;
  RaiseAssertion("TkxParseNode.Parentindex: Cannot find self in Parent", kParseTreeUnit, 168);
}

void TkxParseNode::Clear() {
  FChildren.clear();
  FIndexValue = -1;
  FName.clear();
}

}  // namespace kx
