#include "hl7/HL7StructureGrammar.h"

#include <algorithm>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "hl7/HL7MapExceptions.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

// ---------------------------------------------------------------------------
// Parsed nodes

void TParsedNodeList::Pop() {
  if (FItems.empty()) RaiseAssertion("No items on stack", __FILE__, __LINE__);
  FItems.pop_back();
}

void TParsedNodeList::TruncateTo(int count) {
  if (Count() > count) FItems.resize(static_cast<size_t>(std::max(count, 0)));
}

void TParsedNodeList::DumpTo(TStrings& strings) const {
  for (const auto& item : FItems) strings.Add(item.Path + "@" + std::to_string(item.Position));
}

// ---------------------------------------------------------------------------
// The base node

TStructureNode& TStructureNode::Add(std::unique_ptr<TStructureNode> child) {
  if (!child) RaiseAssertion("Inserting Nil Node", __FILE__, __LINE__);
  FChildren.push_back(std::move(child));
  return *this;
}

void TStructureNode::InsertFirst(std::unique_ptr<TStructureNode> child) {
  if (!child) RaiseAssertion("Inserting Nil Node", __FILE__, __LINE__);
  FChildren.insert(FChildren.begin(), std::move(child));
}

int64_t TStructureNode::NodeCount() const {
  int64_t count = 1;
  for (const auto& child : FChildren) count += child->NodeCount();
  return count;
}

bool TStructureNode::NameMatches(const std::string& id) const {
  return FName == "*" || SameText(id, FName);
}

bool TStructureNode::TryMatch(TMatchContext& context, int& position, int number,
                              const std::string& prefix) {
  if (--context.StepsLeft < 0)
    throw EHL7MessageRuleException(
        "Message structure too complex to check: the match needs more steps than " +
        std::to_string(context.Segments.size()) + " segments allow");
  const int start = position;
  const int parsed = context.Parsed.Count();
  if (Match(context, position, number, prefix)) return true;
  position = start;
  context.Parsed.TruncateTo(parsed);
  return false;
}

bool TStructureNode::MatchAllChildren(TMatchContext& context, int& position, int number,
                                      const std::string& prefix) {
  for (const auto& child : FChildren)
    if (!child->TryMatch(context, position, number, prefix)) return false;
  return true;
}

int64_t TStructureNode::MatchRepetitions(TMatchContext& context, int& position, int number,
                                         const std::string& prefix, bool namedGroup) {
  int64_t succeeded = 0;
  for (int repetition = 0;; ++repetition) {
    const int start = position;
    const int parsed = context.Parsed.Count();
    const bool matched =
        namedGroup
            ? MatchAllChildren(context, position, number,
                               PathPrefix(prefix) + FName + "=" + std::to_string(repetition) + ",")
            : MatchAllChildren(context, position, repetition, prefix);
    if (!matched) {
      position = start;
      context.Parsed.TruncateTo(parsed);
      break;
    }
    ++succeeded;
    if (position == start) break;
  }
  return succeeded;
}

std::string TStructureNode::PathPrefix(const std::string& prefix) {
  if (prefix.empty() || prefix.back() == ',') return prefix;
  return prefix + ",";
}

namespace {

void Indent(int level, std::string& buffer) {
  buffer.append(static_cast<size_t>(level) * 4, ' ');
}

}  // namespace

void TStructureNode::WriteChildren(int level, std::string& buffer, bool onOwnLine) const {
  for (const auto& child : FChildren) child->WriteTo(level, buffer, onOwnLine);
}

void TStructureNode::WriteTo(int level, std::string& buffer, bool onOwnLine) const {
  WriteChildren(level + 1, buffer, onOwnLine);
}

// ---------------------------------------------------------------------------
// The node classes

bool TDefinedNode::Match(TMatchContext& context, int& position, int number,
                         const std::string& prefix) {
  if (position < 0 || static_cast<size_t>(position) >= context.Segments.size()) return false;
  if (!NameMatches(context.Segments[static_cast<size_t>(position)])) return false;
  std::string path = PathPrefix(prefix) + Name() + "=" + std::to_string(number);
  context.Parsed.Add({1, position, path});
  ++position;
  return MatchAllChildren(context, position, 0, path);
}

void TDefinedNode::WriteTo(int level, std::string& buffer, bool onOwnLine) const {
  if (onOwnLine) {
    Indent(level, buffer);
    buffer += Name() + "\n";
  } else {
    buffer += Name();
  }
  WriteChildren(level, buffer, onOwnLine);
}

bool TRepeatingNode::Match(TMatchContext& context, int& position, int number,
                           const std::string& prefix) {
  return MatchRepetitions(context, position, number, prefix, false) > 0;
}

void TRepeatingNode::WriteTo(int level, std::string& buffer, bool onOwnLine) const {
  if (onOwnLine) Indent(level, buffer);
  buffer += "{";
  WriteChildren(level, buffer, false);
  buffer += "}\n";
}

bool TOptionalNode::Match(TMatchContext& context, int& position, int number,
                          const std::string& prefix) {
  const int start = position;
  const int parsed = context.Parsed.Count();
  if (!MatchAllChildren(context, position, number, prefix)) {
    position = start;
    context.Parsed.TruncateTo(parsed);
  }
  return true;
}

void TOptionalNode::WriteTo(int level, std::string& buffer, bool onOwnLine) const {
  if (onOwnLine) Indent(level, buffer);
  buffer += "[";
  WriteChildren(level, buffer, false);
  buffer += onOwnLine ? "]\n" : "]";
}

bool TRepeatingGroup::Match(TMatchContext& context, int& position, int number,
                            const std::string& prefix) {
  const int64_t count = MatchRepetitions(context, position, number, prefix, true);
  return count >= FMinCount && count <= FMaxCount;
}

void TRepeatingGroup::WriteTo(int level, std::string& buffer, bool onOwnLine) const {
  if (!onOwnLine) buffer += "\n";
  Indent(level, buffer);
  buffer += "{          \"" + Name() + "\" Cardinality" + std::to_string(FMinCount) + "-" +
            std::to_string(FMaxCount) + "\n";
  WriteChildren(level + 1, buffer, true);
  Indent(level, buffer);
  buffer += "}\n";
}

bool TOptionalGroup::Match(TMatchContext& context, int& position, int number,
                           const std::string& prefix) {
  MatchRepetitions(context, position, number, prefix, false);
  return true;
}

void TOptionalGroup::WriteTo(int level, std::string& buffer, bool onOwnLine) const {
  if (!onOwnLine) buffer += "\n";
  Indent(level, buffer);
  buffer += "[          \"Optional Group\" " + Name() + "\n";
  WriteChildren(level + 1, buffer, true);
  Indent(level, buffer);
  buffer += "]\n";
}

bool TORNode::Match(TMatchContext& context, int& position, int number, const std::string& prefix) {
  for (int i = 0; i < ChildCount(); ++i)
    if (Child(i).TryMatch(context, position, number, prefix)) return true;
  return false;
}

void TORNode::WriteTo(int level, std::string& buffer, bool onOwnLine) const {
  if (onOwnLine) Indent(level, buffer);
  for (int i = 0; i < ChildCount(); ++i) {
    if (i > 0) buffer += " | ";
    Child(i).WriteTo(level, buffer, false);
  }
}

// ---------------------------------------------------------------------------
// The parse tree

TParseTreeNode& TParseTreeNode::Child(int index) const {
  if (FChildren.empty()) RaiseAssertion("Assertion failure", __FILE__, __LINE__);
  return *FChildren.at(static_cast<size_t>(index));
}

std::string TParseTreeNode::Key(const std::string& name, int repetition) {
  std::string key = name;
  key += '\0';
  key += std::to_string(repetition);
  return key;
}

int TParseTreeNode::FindChild(const std::string& name, int repetition) const {
  const auto found = FLastChild.find(Key(name, repetition));
  return found == FLastChild.end() ? -1 : found->second;
}

TParseTreeNode& TParseTreeNode::FindOrAdd(const std::string& name, int repetition, int index) {
  const int found = FindChild(name, repetition);
  if (found >= 0) return *FChildren[static_cast<size_t>(found)];
  FChildren.push_back(std::make_unique<TParseTreeNode>(name, repetition, index));
  FLastChild[Key(name, repetition)] = ChildCount() - 1;
  return *FChildren.back();
}

// ---------------------------------------------------------------------------
// The root

TRootNode::TRootNode(std::string name) : TStructureNode(std::move(name)) {}
TRootNode::~TRootNode() = default;

bool TRootNode::Match(TMatchContext& context, int& position, int number,
                      const std::string& prefix) {
  return MatchAllChildren(context, position, number, prefix);
}

bool TRootNode::TryMatch(TMatchContext& context, int& position, int number,
                         const std::string& prefix) {
  const bool matched = TStructureNode::TryMatch(context, position, number, prefix);
  FParseTree = std::make_unique<TParseTreeNode>(Name(), -1, -1);
  return matched;
}

bool TRootNode::Parse(const std::vector<std::string>& segments, int& position, TStrings* dump,
                      int number, const std::string& prefix) {
  TParsedNodeList parsed;
  const int64_t segmentsAndOne = static_cast<int64_t>(segments.size()) + 1;
  TMatchContext context{segments, parsed, kStepsPerSegmentAndNode * segmentsAndOne * NodeCount()};
  FParseTree.reset();
  const bool matched = TryMatch(context, position, number, prefix);
  BuildTree(parsed);
  if (dump) parsed.DumpTo(*dump);
  return matched;
}

std::pair<std::string, int> SplitMapStep(const std::string& step) {
  const size_t equals = step.find('=');
  if (equals == std::string::npos) return {step, 0};
  int32_t repetition = 0;
  if (!TryStrToInt(step.substr(equals + 1), repetition)) repetition = 0;
  return {step.substr(0, equals), repetition};
}

std::vector<std::string> SplitMapPath(const std::string& path) {
  std::vector<std::string> steps;
  size_t start = 0;
  for (;;) {
    const size_t comma = path.find(',', start);
    steps.push_back(path.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return steps;
}

void TRootNode::BuildTree(const TParsedNodeList& parsed) {
  FParseTree = std::make_unique<TParseTreeNode>(Name(), -1, -1);
  for (int i = 0; i < parsed.Count(); ++i) {
    const TParsedNode& item = parsed.Item(i);
    const auto steps = SplitMapPath(item.Path);
    TParseTreeNode* node = FParseTree.get();
    for (size_t s = 0; s < steps.size(); ++s) {
      const auto [name, repetition] = SplitMapStep(steps[s]);
      node = &node->FindOrAdd(name, repetition, s + 1 == steps.size() ? item.Position : -1);
    }
  }
}

int TRootNode::HL7SegmentIndex(const std::string& path) const {
  if (!FParseTree) return -1;
  const TParseTreeNode* node = FParseTree.get();
  for (std::string step : SplitMapPath(path)) {
    if (step.empty()) continue;
    if (step.find('=') == std::string::npos) step += "=0";
    const size_t equals = step.find('=');
    const int32_t repetition = StrToInt(step.substr(equals + 1));
    const int found = node->FindChild(step.substr(0, equals), repetition);
    if (found < 0) return -1;
    node = &node->Child(found);
  }
  return node->Index();
}

int TRootNode::HL7SegmentCount(const std::string& path) const {
  if (path.empty())
    RaiseAssertion("TRootNode.HL7SegmentCount passed nothing to count", __FILE__, __LINE__);
  if (!FParseTree) return 0;
  const auto steps = SplitMapPath(path);
  const TParseTreeNode* node = FParseTree.get();
  for (size_t s = 0; s + 1 < steps.size(); ++s) {
    if (steps[s].empty()) continue;
    const auto [name, repetition] = SplitMapStep(steps[s]);
    const int found = node->FindChild(name, repetition);
    if (found < 0) return 0;
    node = &node->Child(found);
  }
  const std::string& id = steps.back();
  int count = 0;
  for (int i = 0; i < node->ChildCount(); ++i)
    if (node->Child(i).Name() == id) ++count;
  return count;
}

namespace {

void NumberGroupsFrom(TStructureNode& node, int& counter) {
  if (typeid(node) == typeid(TRepeatingGroup))
    node.SetName(node.Name() + std::to_string(counter++));
  for (int i = 0; i < node.ChildCount(); ++i) NumberGroupsFrom(node.Child(i), counter);
}

}  // namespace

void TRootNode::NumberGroups() {
  int counter = 1;
  NumberGroupsFrom(*this, counter);
}

// ---------------------------------------------------------------------------
// The template lexer

std::vector<TSegmentSymbol> LexSegmentTemplate(const std::string& text) {
  std::vector<TSegmentSymbol> symbols;
  int counter = 0;
  std::string word;
  const auto endWord = [&] {
    if (!word.empty() && word[0] != '$' && word[0] != ';')
      symbols.push_back({TSegmentSymbol::skWord, word, counter / 4});
    word.clear();
  };
  for (const char c : text) {
    switch (c) {
      case '\t':
        counter += 4;
        endWord();
        break;
      case ' ':
        counter += 1;
        endWord();
        break;
      case '\r':
      case '\n':
        endWord();
        counter = 0;
        break;
      case '[':
      case ']':
      case '{':
      case '|':
      case '}': {
        endWord();
        const auto kind = c == '{'   ? TSegmentSymbol::skOpenBrace
                          : c == '}' ? TSegmentSymbol::skCloseBrace
                          : c == '[' ? TSegmentSymbol::skOpenSquare
                          : c == ']' ? TSegmentSymbol::skCloseSquare
                                     : TSegmentSymbol::skBar;
        symbols.push_back({kind, std::string(1, c), counter / 4});
        counter = 0;
        break;
      }
      default:
        word += c;
    }
  }
  endWord();
  return symbols;
}

// ---------------------------------------------------------------------------
// The template builder: a stack of entries with their levels; a closing
// bracket folds the entries above its opening one into one node, placing
// the deeper-indented ones under their parent items.

namespace {

class TSegmentYacc {
 public:
  explicit TSegmentYacc(const std::string& rootName)
      : FRoot(std::make_unique<TRootNode>(rootName)) {}

  std::unique_ptr<TRootNode> Build(const std::vector<TSegmentSymbol>& symbols) {
    for (const auto& symbol : symbols) Step(symbol);
    while (!FStack.empty()) {
      std::unique_ptr<TEntry> entry = PopEntry();
      if (entry->Level > 0)
        ParentStructure(*entry).InsertFirst(TakeStructure(*entry));
      else
        FRoot->InsertFirst(TakeStructure(*entry));
    }
    FRoot->NumberGroups();
    return std::move(FRoot);
  }

 private:
  struct TEntry {
    TSegmentSymbol::TKind Kind;
    int Level;
    TEntry* Parent;
    std::string Word;
    std::unique_ptr<TStructureNode> Node;
  };

  void Step(const TSegmentSymbol& symbol) {
    switch (symbol.Kind) {
      case TSegmentSymbol::skOpenBrace:
        Push(TSegmentSymbol::skOpenBrace, symbol.Level, {});
        ++FOpenBraces;
        break;
      case TSegmentSymbol::skCloseBrace:
        if (FOpenBraces == 0) throw Exception("Unmatched \"}\"");
        --FOpenBraces;
        Reduce(TSegmentSymbol::skOpenBrace, symbol.Level);
        break;
      case TSegmentSymbol::skOpenSquare:
        ++FOpenSquares;
        Push(TSegmentSymbol::skOpenSquare, symbol.Level, {});
        break;
      case TSegmentSymbol::skCloseSquare:
        if (FOpenSquares == 0) throw Exception("Unmatched \"]\"");
        --FOpenSquares;
        Reduce(TSegmentSymbol::skOpenSquare, symbol.Level);
        break;
      case TSegmentSymbol::skWord:
        if (!FStack.empty() && FStack.back()->Kind == TSegmentSymbol::skBar)
          FStack.back()->Node->Add(std::make_unique<TDefinedNode>(symbol.Value));
        else
          Push(TSegmentSymbol::skWord, symbol.Level, symbol.Value);
        break;
      case TSegmentSymbol::skBar:
        if (FStack.empty()) RaiseAssertion("Alternatives without a first item", __FILE__, __LINE__);
        ReduceAlternatives();
        break;
      default:
        throw Exception("Unknown lex result");
    }
  }

  void Push(TSegmentSymbol::TKind kind, int level, std::string word) {
    auto entry = std::make_unique<TEntry>(TEntry{kind, level, nullptr, std::move(word), nullptr});
    if (level > 0)
      for (auto it = FStack.rbegin(); it != FStack.rend(); ++it)
        if ((*it)->Level == level - 1) {
          entry->Parent = it->get();
          break;
        }
    FStack.push_back(std::move(entry));
  }

  std::unique_ptr<TEntry> PopEntry() {
    std::unique_ptr<TEntry> entry = std::move(FStack.back());
    FStack.pop_back();
    return entry;
  }

  // An item's structure, made on first need; brackets left open have none.
  static TStructureNode* Structure(TEntry& entry) {
    if (!entry.Node && entry.Kind == TSegmentSymbol::skWord)
      entry.Node = std::make_unique<TDefinedNode>(entry.Word);
    return entry.Node.get();
  }
  static std::unique_ptr<TStructureNode> TakeStructure(TEntry& entry) {
    Structure(entry);
    return std::move(entry.Node);
  }
  static TStructureNode& ParentStructure(TEntry& entry) {
    TStructureNode* parent = entry.Parent ? Structure(*entry.Parent) : nullptr;
    if (!parent) RaiseAssertion("Did not find parent", __FILE__, __LINE__);
    return *parent;
  }

  void Reduce(TSegmentSymbol::TKind open, int level) {
    size_t bracket = FStack.size();
    while (bracket > 0 && FStack[bracket - 1]->Kind != open) --bracket;
    if (bracket == 0) RaiseAssertion("Crossed brackets", __FILE__, __LINE__);
    TEntry& opening = *FStack[bracket - 1];
    const bool single = FStack.size() - bracket == 1;
    std::unique_ptr<TStructureNode> node;
    if (open == TSegmentSymbol::skOpenBrace)
      node = single ? std::unique_ptr<TStructureNode>(std::make_unique<TRepeatingNode>(""))
                    : std::make_unique<TRepeatingGroup>("REPEAT");
    else
      node = single ? std::unique_ptr<TStructureNode>(std::make_unique<TOptionalNode>(""))
                    : std::make_unique<TOptionalGroup>("");
    while (FStack.size() > bracket) {
      std::unique_ptr<TEntry> entry = PopEntry();
      if (entry->Level > level + 1)
        ParentStructure(*entry).InsertFirst(TakeStructure(*entry));
      else
        node->InsertFirst(TakeStructure(*entry));
    }
    opening.Kind = TSegmentSymbol::skWord;
    opening.Node = std::move(node);
    TStructureNode* parent =
        opening.Level > 0 && opening.Parent ? opening.Parent->Node.get() : nullptr;
    if (!parent) return;
    if (open == TSegmentSymbol::skOpenSquare)
      parent->InsertFirst(std::move(opening.Node));
    else
      parent->Add(std::move(opening.Node));
    FStack.pop_back();
  }

  void ReduceAlternatives() {
    TEntry& top = *FStack.back();
    if (top.Kind == TSegmentSymbol::skBar) return;
    auto alternatives = std::make_unique<TORNode>("");
    alternatives->Add(TakeStructure(top));
    top.Node = std::move(alternatives);
    top.Kind = TSegmentSymbol::skBar;
  }

  std::unique_ptr<TRootNode> FRoot;
  std::vector<std::unique_ptr<TEntry>> FStack;
  int FOpenBraces = 0;
  int FOpenSquares = 0;
};

}  // namespace

std::unique_ptr<TRootNode> BuildStructureFromTemplate(const std::string& text,
                                                      const std::string& rootName) {
  return TSegmentYacc(rootName).Build(LexSegmentTemplate(text));
}

// ---------------------------------------------------------------------------
// The built-in structures

namespace {

template <class T, class... Children>
std::unique_ptr<TStructureNode> Node(std::string name, Children... children) {
  std::unique_ptr<TStructureNode> node;
  if constexpr (std::is_same_v<T, TRepeatingGroup>)
    node = std::make_unique<TRepeatingGroup>(std::move(name));
  else
    node = std::make_unique<T>(std::move(name));
  (node->Add(std::move(children)), ...);
  return node;
}

template <class... Children>
std::unique_ptr<TStructureNode> Seg(std::string name, Children... children) {
  return Node<TDefinedNode>(std::move(name), std::move(children)...);
}
std::unique_ptr<TStructureNode> Opt(std::unique_ptr<TStructureNode> child) {
  return Node<TOptionalNode>("", std::move(child));
}
std::unique_ptr<TStructureNode> Rep(std::unique_ptr<TStructureNode> child) {
  return Node<TRepeatingNode>("", std::move(child));
}
template <class... Children>
std::unique_ptr<TStructureNode> Group(std::string name, Children... children) {
  return Node<TRepeatingGroup>(std::move(name), std::move(children)...);
}
std::unique_ptr<TStructureNode> OptRep(std::string segment) {
  return Rep(Opt(Seg(std::move(segment))));
}

// PRB({[VAR]}) {[ROL({[VAR]})]} {[OBX]} and the same for GOL and PTH.
std::unique_ptr<TStructureNode> CarePlanGroup(std::string name, std::string head) {
  return Opt(Group(std::move(name), Seg(std::move(head), OptRep("VAR")),
                   Rep(Opt(Seg("ROL", OptRep("VAR")))), OptRep("OBX")));
}

std::unique_ptr<TRootNode> Root(std::string name,
                                std::vector<std::unique_ptr<TStructureNode>> children) {
  auto root = std::make_unique<TRootNode>(std::move(name));
  for (auto& child : children) root->Add(std::move(child));
  return root;
}

template <class... Children>
std::vector<std::unique_ptr<TStructureNode>> List(Children... children) {
  std::vector<std::unique_ptr<TStructureNode>> list;
  (list.push_back(std::move(children)), ...);
  return list;
}

}  // namespace

std::unique_ptr<TRootNode> BuildREFStructure() {
  return Root("REF",
              List(Seg("MSH"), Seg("RF1"), Rep(Seg("PRD")), Seg("PID"), Opt(Seg("PD1")),
                   OptRep("NK1"), OptRep("DG1"), OptRep("PR1"),
                   Node<TOptionalNode>("ALLERGIES", Node<TRepeatingNode>("ALLERGY", Seg("AL1"))),
                   Opt(Group("HISTORY", Opt(Seg("ORC")), Seg("OBR", Rep(Seg("OBX"))))),
                   Opt(Seg("PV1")), Opt(Seg("PV2")), Opt(Seg("NTE")),
                   Opt(Group("MEDICATIONS", Group("DRUGS", Seg("ORC"), Seg("RXO"), OptRep("RXR"),
                                                  OptRep("RXC"), OptRep("OBX")))),
                   CarePlanGroup("PROBLEMS", "PRB"), CarePlanGroup("GOALS", "GOL"),
                   CarePlanGroup("PATHWAYS", "PTH")));
}

std::unique_ptr<TRootNode> BuildImageListStructure() {
  return Root("IMAGELIST", List(Group("IMAGES", Opt(Seg("OV_IMAGE_TITLE^L")), Seg("OV_IMAGE^L"),
                                      Opt(Seg("OV_IMAGE_COMMENT^L")))));
}

std::unique_ptr<TRootNode> BuildMDMStructure() {
  return Root("MDM", List(Seg("MSH"), Seg("EVN"), Seg("PID"), Seg("PV1"), Seg("TXA"), Seg("OBX")));
}

}  // namespace kx
