// The structure grammar: a message structure as a tree of matching nodes (a
// segment, an optional part, a repeated part, a named repeating group, an
// optional group, alternatives), matched against a list of segment IDs with
// back-tracking. A mismatch raises nothing: the match consumes what fits and
// records a path per accepted segment, from which the root builds a parse
// tree that answers HL7SegmentCount and HL7SegmentIndex.
//
// The lists matched come from outside, so every Parse has a budget of
// matching steps linear in the number of segments; a list that would need
// more (a structure that back-tracks over long runs) ends in
// EHL7MessageRuleException instead of running on.
//
// No locks: a root keeps the parse tree of its last Parse, so one root serves
// one message at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/StringList.h"

namespace kx {

// One accepted segment: its position in the list and its path
// (REPEAT1=0,REPEAT2=1,OBR=0).
struct TParsedNode {
  int Kind = 1;
  int Position = 0;
  std::string Path;
};

class TParsedNodeList {
 public:
  void Add(TParsedNode node) { FItems.push_back(std::move(node)); }
  int Count() const { return static_cast<int>(FItems.size()); }
  const TParsedNode& Item(int index) const { return FItems.at(static_cast<size_t>(index)); }
  void Pop();
  void TruncateTo(int count);
  // Appends "<path>@<position>" per node.
  void DumpTo(TStrings& strings) const;

 private:
  std::vector<TParsedNode> FItems;
};

// What one match works on: the segment IDs, the nodes accepted so far and the
// steps left.
struct TMatchContext {
  const std::vector<std::string>& Segments;
  TParsedNodeList& Parsed;
  int64_t StepsLeft;
};

class TStructureNode {
 public:
  explicit TStructureNode(std::string name) : FName(std::move(name)) {}
  virtual ~TStructureNode() = default;
  TStructureNode(const TStructureNode&) = delete;
  TStructureNode& operator=(const TStructureNode&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }

  // Appends a child; answers this node so that structures build by chaining.
  TStructureNode& Add(std::unique_ptr<TStructureNode> child);
  // A missing child fails the assertion "Inserting Nil Node".
  void InsertFirst(std::unique_ptr<TStructureNode> child);
  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  TStructureNode& Child(int index) const { return *FChildren.at(static_cast<size_t>(index)); }
  // The nodes of this subtree, this one included.
  int64_t NodeCount() const;

  // The ID equals the name without regard to case, or the name is "*".
  virtual bool NameMatches(const std::string& id) const;
  // Match, undone (position and parsed nodes) when it fails.
  virtual bool TryMatch(TMatchContext& context, int& position, int number,
                        const std::string& prefix);
  // Renders the node as text, four blanks of indentation per level.
  virtual void WriteTo(int level, std::string& buffer, bool onOwnLine) const;

 protected:
  virtual bool Match(TMatchContext& context, int& position, int number,
                     const std::string& prefix) = 0;
  // Each child in order; false at the first that fails.
  bool MatchAllChildren(TMatchContext& context, int& position, int number,
                        const std::string& prefix);
  // Repetitions of all children until one fails (undone) or consumes
  // nothing; the number of successful ones. A named group hands its own
  // number down and adds NAME=r to the prefix; the others hand r down.
  int64_t MatchRepetitions(TMatchContext& context, int& position, int number,
                           const std::string& prefix, bool namedGroup);
  void WriteChildren(int level, std::string& buffer, bool onOwnLine) const;
  static std::string PathPrefix(const std::string& prefix);

 private:
  std::string FName;
  std::vector<std::unique_ptr<TStructureNode>> FChildren;
};

// A segment ID; its children are matched right after it, under its path.
class TDefinedNode : public TStructureNode {
 public:
  using TStructureNode::TStructureNode;
  void WriteTo(int level, std::string& buffer, bool onOwnLine) const override;

 protected:
  bool Match(TMatchContext& context, int& position, int number, const std::string& prefix) override;
};

// {X}: one or more repetitions.
class TRepeatingNode : public TStructureNode {
 public:
  using TStructureNode::TStructureNode;
  void WriteTo(int level, std::string& buffer, bool onOwnLine) const override;

 protected:
  bool Match(TMatchContext& context, int& position, int number, const std::string& prefix) override;
};

// [X]: all children or nothing; always true.
class TOptionalNode : public TStructureNode {
 public:
  using TStructureNode::TStructureNode;
  void WriteTo(int level, std::string& buffer, bool onOwnLine) const override;

 protected:
  bool Match(TMatchContext& context, int& position, int number, const std::string& prefix) override;
};

// NAME{...}: repetitions that add NAME=r to the path; true when their number
// lies from MinCount to MaxCount.
class TRepeatingGroup : public TStructureNode {
 public:
  static constexpr int32_t kUnbounded = 2147483647;
  TRepeatingGroup(std::string name, int32_t maxCount = kUnbounded, int32_t minCount = 1)
      : TStructureNode(std::move(name)), FMaxCount(maxCount), FMinCount(minCount) {}
  int32_t MaxCount() const { return FMaxCount; }
  int32_t MinCount() const { return FMinCount; }
  void WriteTo(int level, std::string& buffer, bool onOwnLine) const override;

 protected:
  bool Match(TMatchContext& context, int& position, int number, const std::string& prefix) override;

 private:
  int32_t FMaxCount;
  int32_t FMinCount;
};

// [ ... ] around several items: zero or more repetitions; always true.
class TOptionalGroup : public TStructureNode {
 public:
  using TStructureNode::TStructureNode;
  void WriteTo(int level, std::string& buffer, bool onOwnLine) const override;

 protected:
  bool Match(TMatchContext& context, int& position, int number, const std::string& prefix) override;
};

// A | B | ...: the first alternative that matches.
class TORNode : public TStructureNode {
 public:
  using TStructureNode::TStructureNode;
  void WriteTo(int level, std::string& buffer, bool onOwnLine) const override;

 protected:
  bool Match(TMatchContext& context, int& position, int number, const std::string& prefix) override;
};

// One node of the parse tree: a segment (Index its position) or a group
// repetition (Index -1), below the root (Repetition -1).
class TParseTreeNode {
 public:
  TParseTreeNode(std::string name, int repetition, int index)
      : FName(std::move(name)), FRepetition(repetition), FIndex(index) {}
  const std::string& Name() const { return FName; }
  int Index() const { return FIndex; }
  int Repetition() const { return FRepetition; }
  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // Fails the assertion "Assertion failure" on a node without children.
  TParseTreeNode& Child(int index) const;
  // The last child with that exact name and repetition; -1 when none.
  int FindChild(const std::string& name, int repetition) const;
  TParseTreeNode& FindOrAdd(const std::string& name, int repetition, int index);

 private:
  static std::string Key(const std::string& name, int repetition);
  std::string FName;
  int FRepetition;
  int FIndex;
  std::vector<std::unique_ptr<TParseTreeNode>> FChildren;
  // (name, repetition) to the last child so named, so that adding stays
  // constant time however many repetitions a node holds.
  std::unordered_map<std::string, int> FLastChild;
};

class TRootNode : public TStructureNode {
 public:
  // Matching steps granted per segment and per node of the structure.
  static constexpr int64_t kStepsPerSegmentAndNode = 8;

  explicit TRootNode(std::string name);
  ~TRootNode() override;

  // Matches segments from position (moved as far as the match got), rebuilds
  // the parse tree and, when dump is given, appends the accepted paths to it.
  // Raises EHL7MessageRuleException when the match runs out of steps.
  bool Parse(const std::vector<std::string>& segments, int& position, TStrings* dump = nullptr,
             int number = 0, const std::string& prefix = {});
  // Path: a comma text of NAME=r steps. -1 when a step finds nothing.
  int HL7SegmentIndex(const std::string& path) const;
  // The number of children named as the path's last step under the node the
  // steps before it reach; 0 when a step finds nothing.
  int HL7SegmentCount(const std::string& path) const;
  // Appends 1, 2, ... to the names of the repeating groups in pre-order.
  void NumberGroups();
  const TParseTreeNode* ParseTree() const { return FParseTree.get(); }

  bool TryMatch(TMatchContext& context, int& position, int number,
                const std::string& prefix) override;

 protected:
  bool Match(TMatchContext& context, int& position, int number, const std::string& prefix) override;

 private:
  void BuildTree(const TParsedNodeList& parsed);
  std::unique_ptr<TParseTreeNode> FParseTree;
};

// Builds a structure from a template in the bracket grammar. Raises Exception
// "Unmatched \"}\"" / "Unmatched \"]\"" for a closing bracket without an open
// one, and fails an assertion for brackets left open or crossed.
std::unique_ptr<TRootNode> BuildStructureFromTemplate(const std::string& text,
                                                      const std::string& rootName);
// The built-in structures.
std::unique_ptr<TRootNode> BuildREFStructure();
std::unique_ptr<TRootNode> BuildImageListStructure();
std::unique_ptr<TRootNode> BuildMDMStructure();

// The steps of a comma-text path, empty ones included.
std::vector<std::string> SplitMapPath(const std::string& path);
// NAME=r split at its first "="; r is 0 when it is missing or not a number.
std::pair<std::string, int> SplitMapStep(const std::string& step);

// A symbol of the template lexer: brackets, words and bars with the level of
// the white space before them.
struct TSegmentSymbol {
  enum TKind {
    skOpenBrace = 0,
    skCloseBrace = 1,
    skOpenSquare = 2,
    skCloseSquare = 3,
    skWord = 4,
    skBar = 5
  };
  TKind Kind;
  std::string Value;
  int Level;
};
std::vector<TSegmentSymbol> LexSegmentTemplate(const std::string& text);

}  // namespace kx
