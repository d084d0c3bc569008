#include "hl7/HL7MessageMap.h"

#include <algorithm>
#include <utility>

#include "hl7/HL7CustomHandlers.h"
#include "hl7/HL7SegmentsIntf.h"
#include "platform/Exception.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"

namespace kx {

// ---------------------------------------------------------------------------
// Map items

std::string TkxMapNode::DisplayText() const {
  if (IsRepeatGroup()) return "{----}";
  if (GetName().empty()) return "ROOT";
  std::string text = FOptional ? "[" + GetName() + "]" : GetName();
  return FRepeating ? "{" + text + "}" : text;
}

namespace {

// A group takes a segment among its leading optional items or as its first
// required one.
bool GroupAccept(const TkxMapNode& group, const std::string& id) {
  for (int i = 0; i < group.ChildCount(); ++i) {
    const TkxMapNode& child = group.Item(i);
    if (child.GetName() == id) return true;
    if (!child.Optional()) return false;
  }
  return false;
}

// The first required item of a map node, searching inside groups.
std::string FirstRequiredItem(const TkxMapNode& node) {
  for (int i = 0; i < node.ChildCount(); ++i) {
    const TkxMapNode& child = node.Item(i);
    if (child.IsRepeatGroup()) {
      std::string inside = FirstRequiredItem(child);
      if (!inside.empty()) return inside;
    } else if (!child.Optional()) {
      return child.GetName();
    }
  }
  return {};
}

}  // namespace

int TkxMapNode::AcceptSegmentasChild(const std::string& id, const std::string& lastName,
                                     std::string& groupName) const {
  if (IsLeaf()) return 1;
  int start = 0;
  if (!lastName.empty()) {
    const int last = IndexOfChild(lastName);
    // The segment tree only holds names of this node's items, so this is a
    // fault of the map itself; it still ends as a rule error of the message.
    if (last < 0)
      throw EHL7MessageRuleException(
          "TkxMapNode.AcceptSegmentasChild: should have found last child", id);
    start = Item(last).Repeating() ? last : last + 1;
  }
  for (int i = start; i < ChildCount(); ++i) {
    const TkxMapNode& child = Item(i);
    if (child.GetName() == id) return 0;
    if (child.IsRepeatGroup() && GroupAccept(child, id)) {
      groupName = child.GetName();
      return 2;
    }
    // A repeating item the message already holds is satisfied: further
    // segments may follow it.
    const bool alreadyHeld = !lastName.empty() && child.GetName() == lastName;
    if (!child.Optional() && !child.IsRepeatGroup() && !alreadyHeld)
      throw EHL7MessageRuleException("Missing required Segment: " + child.GetName(),
                                     child.GetName());
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The checked message's tree

TkxSegmentNode* TkxSegmentNode::AcceptSegment(const std::string& id, int position,
                                              const TkxSegmentNode* fromChild) {
  const std::string lastName =
      fromChild && HasChildren() ? GetChild(ChildCount() - 1)->GetName() : std::string();
  std::string groupName;
  switch (FMapNode->AcceptSegmentasChild(id, lastName, groupName)) {
    case 0: {
      auto child = std::make_unique<TkxSegmentNode>(
          this, id, static_cast<const TkxMapNode*>(FMapNode->ChildByName(id)), position);
      TkxSegmentNode* accepted = child.get();
      AddChild(std::move(child));
      return accepted;
    }
    case 2: {
      auto child = std::make_unique<TkxSegmentNode>(
          this, groupName, static_cast<const TkxMapNode*>(FMapNode->ChildByName(groupName)), -1);
      TkxSegmentNode* group = child.get();
      AddChild(std::move(child));
      return group->AcceptSegment(id, position, nullptr);
    }
    default: {
      auto* parent = static_cast<TkxSegmentNode*>(Parent());
      if (!parent) return nullptr;
      CheckExpecting(id);
      return parent->AcceptSegment(id, position, this);
    }
  }
}

void TkxSegmentNode::CheckExpecting(const std::string& id) const {
  std::string expected;
  if (HasChildren()) {
    const int last = FMapNode->IndexOfChild(GetChild(ChildCount() - 1)->GetName());
    for (int i = last + 1; last >= 0 && i < FMapNode->ChildCount(); ++i) {
      const TkxMapNode& item = FMapNode->Item(i);
      if (!item.Optional() || item.IsRepeatGroup()) {
        expected = item.GetName();
        break;
      }
    }
  } else {
    expected = FirstRequiredItem(*FMapNode);
  }
  if (!expected.empty())
    throw EHL7MessageRuleException("Invalid Segment: " + id + "  Expecting: " + expected, id);
}

// ---------------------------------------------------------------------------
// The indentation mapper

TkxMapRoot::TkxMapRoot() = default;
TkxMapRoot::~TkxMapRoot() = default;

void TkxMapRoot::ForgetCurrent() {
  ClearParse();
  FCurrentMap = nullptr;
  FUnstoredMap.reset();
}

void TkxMapRoot::ClearParse() {
  FRootSegment.Clear();
  FRootSegment.SetMapNode(nullptr);
}

namespace {

bool IsIndentation(char c) {
  return c == ' ' || c == '\t';
}

// Builds the map of one template: each item goes under the nearest item
// above it with less indentation; "{" lines open groups REPEAT1, REPEAT2 ...
class TkxMapList {
 public:
  std::unique_ptr<TkxMapNode> Build(const TStrings& lines) {
    for (int i = 0; i < lines.Count(); ++i) AddLine(lines[i]);
    return std::move(FRoot);
  }

 private:
  void AddLine(const std::string& line) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty()) return;
    const int indentation =
        static_cast<int>(std::find_if_not(line.begin(), line.end(), IsIndentation) - line.begin());
    std::string name = trimmed;
    if (name.size() > 1)
      std::erase_if(
          name, [](char c) { return c == ' ' || c == '[' || c == ']' || c == '{' || c == '}'; });
    const bool optional = trimmed.find_first_of("[]") != std::string::npos;
    const bool repeating = trimmed.find_first_of("{}") != std::string::npos;
    if (indentation == 0)
      FStack.clear();
    else
      while (!FStack.empty() && FStack.back().second >= indentation) FStack.pop_back();
    if (name == "{") name = "REPEAT" + std::to_string(++FGroups);
    if (name == "}") return;
    if (!FRoot) FRoot = std::make_unique<TkxMapNode>(nullptr, "", false, false);
    TkxMapNode* parent = FRoot.get();
    for (const auto& [step, indent] : FStack) {
      parent = static_cast<TkxMapNode*>(parent->ChildByName(step));
      if (!parent)
        RaiseAssertion("TkxMapRoot.Addmapnode: could not find parentnode", __FILE__, __LINE__);
    }
    parent->AddChild(std::make_unique<TkxMapNode>(parent, name, optional, repeating));
    FStack.emplace_back(name, indentation);
  }

  std::unique_ptr<TkxMapNode> FRoot;
  std::vector<std::pair<std::string, int>> FStack;
  int FGroups = 0;
};

}  // namespace

void TkxMapRoot::AddMessageMap(const std::string& name, const TStrings& lines, bool store) {
  ForgetCurrent();
  std::unique_ptr<TkxMapNode> map = TkxMapList().Build(lines);
  FCurrentMap = map.get();
  if (store)
    FStoredMaps[UpperCase(name)] = std::move(map);
  else
    FUnstoredMap = std::move(map);
}

void TkxMapRoot::SelectMap(const std::string& name) {
  ForgetCurrent();
  const auto found = FStoredMaps.find(UpperCase(name));
  if (found == FStoredMaps.end()) throw EHL7MessageNameException("Unknown Message: " + name);
  FCurrentMap = found->second.get();
}

bool TkxMapRoot::HasMap(const std::string& name) const {
  return FStoredMaps.count(UpperCase(name)) > 0;
}

void TkxMapRoot::ParstList(const std::vector<std::string>& segmentIDs) {
  ClearParse();
  if (segmentIDs.empty()) throw EHL7MessageRuleException("Nothing to validate");
  // An empty template leaves no map; a message of its type is refused like
  // any other that does not fit, never with an assertion.
  if (!FCurrentMap) throw EHL7MessageRuleException("TkxMapRoot:ParstList - Root rule is nil");
  FRootSegment.SetMapNode(FCurrentMap);
  TkxSegmentNode* cursor = &FRootSegment;
  for (size_t i = 0; i < segmentIDs.size(); ++i) {
    cursor = cursor->AcceptSegment(segmentIDs[i], static_cast<int>(i), nullptr);
    if (!cursor)
      throw Exception("Invalid Segment: " + segmentIDs[i] + " at index " + std::to_string(i));
  }
}

TkxSegmentNode* TkxMapRoot::HL7SegmentNode(TkxSegmentNode* parent, const std::string& name,
                                           int number) const {
  if (!parent) RaiseAssertion("Passed nil Parent to TkxMapRoot.HL7SegmentNode", __FILE__, __LINE__);
  if (name.empty())
    RaiseAssertion("Passed null name to TkxMapRoot.HL7SegmentNode", __FILE__, __LINE__);
  if (number < 0)
    RaiseAssertion("Negative index passed to TkxMapRoot.HL7SegmentNode", __FILE__, __LINE__);
  for (int i = 0, seen = 0; i < parent->ChildCount(); ++i) {
    TkxSegmentNode& child = parent->Item(i);
    if (child.GetName() == name && seen++ == number) return &child;
  }
  return nullptr;
}

TkxSegmentNode* TkxMapRoot::FollowSteps(const std::vector<std::string>& steps, size_t count) const {
  auto* node = const_cast<TkxSegmentNode*>(&FRootSegment);
  for (size_t s = 0; s < count && node; ++s) {
    if (steps[s].empty()) continue;
    const auto [name, number] = SplitMapStep(steps[s]);
    node = HL7SegmentNode(node, name, number);
  }
  return node;
}

int TkxMapRoot::HL7SegmentIndex(const std::string& path) const {
  const auto steps = SplitMapPath(path);
  const TkxSegmentNode* node = FollowSteps(steps, steps.size());
  return node ? node->Index() : -1;
}

int TkxMapRoot::HL7SegmentCount(const std::string& path) const {
  if (path.empty())
    RaiseAssertion("TkxMapRoot.HL7SegmentCount passed nothing to count", __FILE__, __LINE__);
  const auto steps = SplitMapPath(path);
  const TkxSegmentNode* node = FollowSteps(steps, steps.size() - 1);
  if (!node) return 0;
  int count = 0;
  for (int i = 0; i < node->ChildCount(); ++i)
    if (node->GetChild(i)->GetName() == steps.back()) ++count;
  return count;
}

namespace {

std::string JoinSteps(const TStrings& path) {
  std::string joined;
  for (int i = 0; i < path.Count(); ++i) joined += (i ? "," : "") + path[i];
  return joined;
}

}  // namespace

int TkxMapRoot::HL7SegmentIndex(const TStrings& path) const {
  return HL7SegmentIndex(JoinSteps(path));
}

int TkxMapRoot::HL7SegmentCount(const TStrings& path) const {
  return HL7SegmentCount(JoinSteps(path));
}

// ---------------------------------------------------------------------------
// THL7Map

namespace {

// Templates read by the structure grammar, by the names that select them.
// Both spellings of the version 2.1 result name reach its one template.
struct TStructureTemplate {
  const char* SelectedBy;
  const char* TemplateName;
  const char* RootName;
};
constexpr TStructureTemplate kStructureTemplates[] = {
    {"ORU__v2.1", "ORU__v2.1", "ORU_"},
    {"ORU_v2.1", "ORU__v2.1", "ORU"},
};
constexpr std::string_view kReferralPrefix = "REF_I12";

bool IsTemplateComment(const std::string& line) {
  const std::string trimmed = Trim(line);
  return trimmed.empty() || trimmed[0] == '#' || trimmed[0] == '/' || trimmed[0] == ';';
}

bool IsTemplateHeader(const std::string& line) {
  return line.rfind("$$$", 0) == 0;
}

// The header names a template without regard to case or trailing blanks.
bool HeaderNames(const std::string& line, const std::string& name) {
  if (!IsTemplateHeader(line)) return false;
  size_t end = line.size();
  while (end > 3 && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
  return SameText(std::string_view(line).substr(3, end - 3), name);
}

std::string CutBeforeFirst(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? text : text.substr(0, at);
}

std::string CutBeforeLast(const std::string& text, char marker) {
  const size_t at = text.rfind(marker);
  return at == std::string::npos ? text : text.substr(0, at);
}

}  // namespace

THL7Map::THL7Map(TComponent* owner) : TComponent(owner) {}
THL7Map::~THL7Map() = default;

void THL7Map::SetCurrentTemplate(const TStrings&) {
  throw Exception("Can not set them via this - only view them");
}

void THL7Map::SetUseStructure(bool value) {
  FUseStructure = value;
  if (!value) FCurrentStructure = nullptr;
}

void THL7Map::SetTemplateName(const std::string& name) {
  if (name.empty()) {
    FTemplateName.clear();
    FCurrentTemplate.Clear();
    SetUseStructure(false);
    return;
  }
  SetUseStructure(false);
  SetUseStructure(SelectStructure(name));
  if (!FUseStructure) {
    if (!FMapRoot.HasMap(name)) {
      LoadTemplate(name);
      FMapRoot.AddMessageMap(name, FCurrentTemplate, true);
    }
    FMapRoot.SelectMap(name);
  }
  FTemplateName = name;
}

bool THL7Map::SelectStructure(const std::string& name) {
  const std::string key = UpperCase(name);
  if (const auto cached = FStructures.find(key); cached != FStructures.end()) {
    FCurrentStructure = cached->second.get();
    return true;
  }
  std::unique_ptr<TRootNode> root;
  for (const auto& structure : kStructureTemplates)
    if (SameText(name, structure.SelectedBy)) {
      LoadTemplate(structure.TemplateName);
      std::string text;
      for (int i = 0; i < FCurrentTemplate.Count(); ++i) text += FCurrentTemplate[i] + "\r\n";
      root = BuildStructureFromTemplate(text, structure.RootName);
    }
  // A referral name, or a name whose alias is one, such as REF_Z16=REF_I12:
  // the referral template has no lines, its structure is built in.
  if (!root && (name.rfind(kReferralPrefix, 0) == 0 ||
                FTemplateMaps.Values(name).rfind(kReferralPrefix, 0) == 0 ||
                FTemplateMaps.Values(CutBeforeFirst(name, "_v")).rfind(kReferralPrefix, 0) == 0))
    root = BuildREFStructure();
  if (!root) {
    FCurrentStructure = nullptr;
    return false;
  }
  FCurrentStructure = root.get();
  FStructures[key] = std::move(root);
  return true;
}

bool THL7Map::LoadTemplateLines(const std::string& templateName) {
  const int count = FAllTemplates.Count();
  int header = 0;
  while (header < count && !HeaderNames(FAllTemplates.At(header), templateName)) ++header;
  if (header == count) return false;
  FCurrentTemplate.Clear();
  for (int i = header + 1; i < count && !IsTemplateHeader(FAllTemplates.At(i)); ++i)
    if (!IsTemplateComment(FAllTemplates.At(i))) FCurrentTemplate.Add(FAllTemplates.At(i));
  return true;
}

void THL7Map::LoadTemplate(const std::string& name) {
  const std::string unversioned = CutBeforeFirst(name, "_v");
  std::vector<std::string> candidates = {name, unversioned, CutBeforeLast(unversioned, '_')};
  for (const std::string& aliased : {name, unversioned})
    if (std::string alias = FTemplateMaps.Values(aliased); !alias.empty())
      candidates.push_back(std::move(alias));
  for (const auto& candidate : candidates)
    if (LoadTemplateLines(candidate)) return;
  const size_t underscore = name.find('_');
  ICustomMessageHandlerPtr handler;
  const auto handlers = GetCustomMessageHandlerList();
  if (handlers &&
      handlers->Find(name.substr(0, underscore),
                     underscore == std::string::npos ? "" : name.substr(underscore + 1), handler) &&
      handler) {
    FCurrentTemplate.SetCommaText(handler->Map());
    return;
  }
  throw Exception("No Message map defined for \"" + name + "\"");
}

void THL7Map::ParseMessage(const std::string& name, THL7Translator& translator) {
  std::vector<std::string> ids;
  const int32_t count = translator.SegmentCount();
  ids.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) ids.push_back(translator.SegmentName(i));
  ParseMessage(name, ids);
}

void THL7Map::ParseRecordMessage(const std::string& name, THL7Translator& translator) {
  std::vector<std::string> ids;
  const int32_t count = translator.SegmentCount();
  ids.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    std::string id = translator.SegmentName(i);
    if (id == "RDT") {
      IInterfacePtr segment;
      translator.GetSegment(i, segment);
      const IRDTPtr record = Supports<IRDT>(segment);
      if (!record) throw EHL7MessageRuleException("No record at segment " + std::to_string(i), id);
      id = record->GetColumn(0);
    }
    ids.push_back(std::move(id));
  }
  ParseMessage(name, ids);
}

void THL7Map::ParseMessage(const std::string& name, const std::vector<std::string>& segmentIDs) {
  SetTemplateName(name);
  FMapRoot.ClearParse();
  if (FUseStructure) {
    int position = 0;
    (void)FCurrentStructure->Parse(segmentIDs, position);
  } else {
    FMapRoot.ParstList(segmentIDs);
  }
}

int THL7Map::HL7SegmentCount(const std::string& path) const {
  return FUseStructure ? FCurrentStructure->HL7SegmentCount(path) : FMapRoot.HL7SegmentCount(path);
}

int THL7Map::HL7SegmentIndex(const std::string& path) const {
  return FUseStructure ? FCurrentStructure->HL7SegmentIndex(path) : FMapRoot.HL7SegmentIndex(path);
}

void LoadMessageMapResource(TStrings& lines) {
  lines.SetText(FindResource("TXT", "MESSAGEMAP"));
}

}  // namespace kx
