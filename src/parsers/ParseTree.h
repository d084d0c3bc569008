// A generic named tree node: a name, an integer index value, a parent and an
// ordered list of named children that it owns. The message-structure maps
// build their trees of groups and segments from it. Not thread safe.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Interface.h"

namespace kx {

class TkxParseNode : public TObject {
 public:
  // The parent is only recorded; the node is not added to it.
  TkxParseNode(TkxParseNode* parent, std::string name);
  ~TkxParseNode() override = default;
  TkxParseNode(const TkxParseNode&) = delete;
  TkxParseNode& operator=(const TkxParseNode&) = delete;

  virtual void SetName(const std::string& name) { FName = name; }
  virtual std::string GetName() const { return FName; }

  // Appends the node under its current name (names may repeat) and takes
  // ownership. A missing node is an assertion failure.
  void AddChild(std::unique_ptr<TkxParseNode> node);
  // Raises "TkxParseNode: Accessing no existant child" for an index outside the children.
  TkxParseNode* GetChild(int index) const;
  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // Searching from the last child backwards: the index of the first child
  // registered under the name (case-sensitive); -1 when none.
  int IndexOfChild(const std::string& name) const;
  TkxParseNode* ChildByName(const std::string& name) const;
  bool IsLeaf() const { return FChildren.empty(); }
  bool HasChildren() const { return !FChildren.empty(); }
  // -1 without a parent; else this node's position among the parent's children.
  int Parentindex() const;
  // Frees all children; index value -1, name empty.
  void Clear();

  int IndexValue() const { return FIndexValue; }
  void SetIndexValue(int value) { FIndexValue = value; }
  TkxParseNode* Parent() const { return FParent; }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TkxParseNode>>> FChildren;
  std::string FName;
  int FIndexValue = -1;
  TkxParseNode* FParent;
};

}  // namespace kx
