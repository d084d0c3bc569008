// Message structure maps: which segments a message of one type and trigger
// event may hold, in which order, optional or repeating, in which repeating
// groups and under which segments. A checked message leaves a tree of its
// segments behind, which answers by a path of group and segment names how
// many segments of a kind stand under a group repetition (HL7SegmentCount)
// and where the n-th of them stands (HL7SegmentIndex).
//
// Two mappers stand behind THL7Map: the indentation mapper here (TkxMapRoot),
// built from indented template lines, which raises at the first segment that
// does not fit; and the structure grammar (hl7/HL7StructureGrammar.h) for the
// version 2.1 result template and referral messages, which matches what fits.
// Paths are comma texts of NAME=n steps (REPEAT1=0,REPEAT2=1,OBR=0); a step
// without "=" is NAME=0.
//
// No locks: a map holds the state of the last message checked, so one object
// serves one message at a time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hl7/HL7MapExceptions.h"
#include "hl7/HL7StructureGrammar.h"
#include "hl7/HL7Types.h"
#include "parsers/ParseTree.h"
#include "platform/Component.h"
#include "platform/StringList.h"

namespace kx {

// One item of a template: a segment or a repeating group REPEATn.
class TkxMapNode : public TkxParseNode {
 public:
  TkxMapNode(TkxMapNode* parent, std::string name, bool optional, bool repeating)
      : TkxParseNode(parent, std::move(name)), FOptional(optional), FRepeating(repeating) {}
  bool Optional() const { return FOptional; }
  bool Repeating() const { return FRepeating; }
  bool IsRepeatGroup() const { return GetName().rfind("REPEAT", 0) == 0; }
  // "{----}" for a group, else the name in [ ] when optional and { } when
  // repeating; "ROOT" for the nameless map root.
  std::string DisplayText() const;
  TkxMapNode& Item(int index) const { return static_cast<TkxMapNode&>(*GetChild(index)); }

  // 0: a child named id takes the segment; 2: the group named in groupName
  // takes it; 1: no child after lastName does. A required child passed over
  // raises "Missing required Segment: <name>".
  int AcceptSegmentasChild(const std::string& id, const std::string& lastName,
                           std::string& groupName) const;

 private:
  bool FOptional;
  bool FRepeating;
};

// One node of a checked message's tree: a segment at Index, or a group
// repetition (Index -1) named after its group.
class TkxSegmentNode : public TkxParseNode {
 public:
  TkxSegmentNode(TkxSegmentNode* parent, std::string name, const TkxMapNode* mapNode, int index)
      : TkxParseNode(parent, std::move(name)), FMapNode(mapNode) {
    SetIndexValue(index);
  }
  const TkxMapNode* MapNode() const { return FMapNode; }
  void SetMapNode(const TkxMapNode* mapNode) { FMapNode = mapNode; }
  int Index() const { return IndexValue(); }
  // "<name>@<index>".
  std::string DisplayText() const { return GetName() + "@" + std::to_string(Index()); }
  TkxSegmentNode& Item(int index) const { return static_cast<TkxSegmentNode&>(*GetChild(index)); }

  // The node that takes segment id at position; none when no level does.
  TkxSegmentNode* AcceptSegment(const std::string& id, int position,
                                const TkxSegmentNode* fromChild);

 private:
  void CheckExpecting(const std::string& id) const;
  const TkxMapNode* FMapNode;
};

class TkxMapRoot {
 public:
  TkxMapRoot();
  ~TkxMapRoot();
  TkxMapRoot(const TkxMapRoot&) = delete;
  TkxMapRoot& operator=(const TkxMapRoot&) = delete;

  // Builds a map from template lines and makes it current; kept under name
  // when store is set.
  void AddMessageMap(const std::string& name, const TStrings& lines, bool store);
  // Raises EHL7MessageNameException "Unknown Message: <name>".
  void SelectMap(const std::string& name);
  // Names compare without regard to case.
  bool HasMap(const std::string& name) const;
  void ClearParse();
  // Checks the segment IDs of a message against the current map.
  void ParstList(const std::vector<std::string>& segmentIDs);

  TkxSegmentNode* HL7SegmentNode(TkxSegmentNode* parent, const std::string& name, int number) const;
  int HL7SegmentIndex(const std::string& path) const;
  int HL7SegmentIndex(const TStrings& path) const;
  int HL7SegmentCount(const std::string& path) const;
  int HL7SegmentCount(const TStrings& path) const;

  const TkxSegmentNode& RootSegment() const { return FRootSegment; }
  const TkxMapNode* CurrentMap() const { return FCurrentMap; }

 private:
  void ForgetCurrent();
  TkxSegmentNode* FollowSteps(const std::vector<std::string>& steps, size_t count) const;

  TkxSegmentNode FRootSegment{nullptr, "", nullptr, -1};
  const TkxMapNode* FCurrentMap = nullptr;
  std::unique_ptr<TkxMapNode> FUnstoredMap;
  std::map<std::string, std::unique_ptr<TkxMapNode>> FStoredMaps;  // by upper-cased name
};

class THL7Map : public TComponent {
 public:
  explicit THL7Map(TComponent* owner = nullptr);
  ~THL7Map() override;

  // The whole template text, one line an entry.
  const TStringList& AllTemplates() const { return FAllTemplates; }
  void SetAllTemplates(const TStrings& lines) { FAllTemplates.Assign(lines); }
  // Aliases, name=template each.
  const TStringList& TemplateMaps() const { return FTemplateMaps; }
  void SetTemplateMaps(const TStrings& aliases) { FTemplateMaps.Assign(aliases); }
  // The lines of the template loaded last, comments left out.
  const TStringList& CurrentTemplate() const { return FCurrentTemplate; }
  // Raises "Can not set them via this - only view them".
  void SetCurrentTemplate(const TStrings& lines);
  const std::string& TemplateName() const { return FTemplateName; }
  // Selects the map of a message name such as ORU_R01_v2.4; raises "No
  // Message map defined for \"<name>\"" when none is found.
  void SetTemplateName(const std::string& name);
  bool UseStructure() const { return FUseStructure; }
  void SetUseStructure(bool value);

  // Checks the segments of the translator's current message against the
  // map of name.
  void ParseMessage(const std::string& name, THL7Translator& translator);
  void ParseMessage(const std::string& name, const std::vector<std::string>& segmentIDs);
  // As ParseMessage, with each RDT segment listed by its first column (the
  // record's kind) in place of its ID. An RDT the translator cannot hand
  // out as a record raises EHL7MessageRuleException.
  void ParseRecordMessage(const std::string& name, THL7Translator& translator);

  int HL7SegmentCount(const std::string& path) const;
  int HL7SegmentIndex(const std::string& path) const;

  const TkxMapRoot& MapRoot() const { return FMapRoot; }

 private:
  bool SelectStructure(const std::string& name);
  void LoadTemplate(const std::string& name);
  bool LoadTemplateLines(const std::string& templateName);

  TStringList FAllTemplates;
  TStringList FTemplateMaps;
  TStringList FCurrentTemplate;
  std::string FTemplateName;
  TkxMapRoot FMapRoot;
  std::map<std::string, std::unique_ptr<TRootNode>> FStructures;  // by upper-cased name
  TRootNode* FCurrentStructure = nullptr;
  bool FUseStructure = false;
};

// The MESSAGEMAP resource's lines, for a map's AllTemplates.
void LoadMessageMapResource(TStrings& lines);

}  // namespace kx
