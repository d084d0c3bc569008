// The structure grammar: the template lexer and builder, back-tracking
// matching with its paths and parse tree, the built-in structures, and the
// step budget that bounds a hostile segment list.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <typeinfo>
#include <vector>

#include "HL7SegmentIDs.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7MapExceptions.h"
#include "hl7/HL7StructureGrammar.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

// The template of version 2.1 results as the resource holds it (one line
// indented by a tab and four blanks).
const std::string kORU21 =
    "MSH\r\nMSA\r\n{\r\n    [\r\n\t    PID\r\n        [{NTE}]\r\n        [PV1]\r\n    ]\r\n"
    "    {\r\n        [ORC]\r\n        OBR\r\n        {[NTE]}\r\n        {[OBX]\r\n"
    "            {[NTE]}\r\n        }\r\n    }\r\n}\r\n[DSC]\r\n";

// A structure in compact notation: [ ] optional, { } repeated, NAME{ } a
// repeating group, [ ... ] (with blanks) an optional group, X( ) children of
// a segment, A | B alternatives.
std::string Describe(const TStructureNode& node);

std::string DescribeChildren(const TStructureNode& node, const char* separator = " ") {
  std::string text;
  for (int i = 0; i < node.ChildCount(); ++i)
    text += (i ? separator : "") + Describe(node.Child(i));
  return text;
}

std::string Describe(const TStructureNode& node) {
  const auto& type = typeid(node);
  if (type == typeid(TDefinedNode))
    return node.ChildCount() ? node.Name() + "(" + DescribeChildren(node) + ")" : node.Name();
  if (type == typeid(TOptionalNode)) return "[" + DescribeChildren(node) + "]";
  if (type == typeid(TRepeatingNode)) return "{" + DescribeChildren(node) + "}";
  if (type == typeid(TRepeatingGroup)) return node.Name() + "{ " + DescribeChildren(node) + " }";
  if (type == typeid(TOptionalGroup)) return "[ " + DescribeChildren(node) + " ]";
  if (type == typeid(TORNode)) return DescribeChildren(node, " | ");
  return DescribeChildren(node);
}

std::vector<std::string> Dump(TRootNode& root, const std::vector<std::string>& ids, int& position,
                              bool& matched) {
  TStringList dump;
  position = 0;
  matched = root.Parse(ids, position, &dump);
  std::vector<std::string> lines;
  for (int i = 0; i < dump.Count(); ++i) lines.push_back(dump[i]);
  return lines;
}

TEST(HL7StructureLexer, LevelsComeFromTheWhiteSpaceSinceTheLineOrLastBracket) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> symbols;  // VALUE=LEVEL
  };
  const std::vector<Case> cases = {
      {"words at the start of lines", "MSH\r\nMSA\r\n", {"MSH=0", "MSA=0"}},
      {"two tabs", "\t\tPID\r\n", {"PID=2"}},
      {"items after a bracket start again at 0",
       "        [{NTE}]\r\n",
       {"[=2", "{=0", "NTE=0", "}=0", "]=0"}},
      {"the blank that ends a word counts", "   PID \r\n", {"PID=1"}},
      {"comments and names beginning with $ are left out", "$$$ORU\r\n;note\r\nOBR", {"OBR=0"}},
      {"alternatives", "A | B", {"A=0", "|=0", "B=0"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& symbol : LexSegmentTemplate(c.text))
      got.push_back(symbol.Value + "=" + std::to_string(symbol.Level));
    EXPECT_EQ(got, c.symbols) << c.name;
  }
}

TEST(HL7StructureBuilder, TemplatesBuildTheStructuresTheyDescribe) {
  struct Case {
    const char* name;
    std::string text;
    std::string structure;
  };
  const std::vector<Case> cases = {
      {"version 2.1 results", kORU21,
       "MSH MSA REPEAT1{ [ PID [{NTE}] [PV1] ] REPEAT2{ [ORC] OBR {[NTE]} REPEAT3{ [OBX] {[NTE]} } "
       "} } [DSC]"},
      {"a single optional item is a plain optional node", "[ORC]", "[ORC]"},
      {"two items in brackets form an optional group", "[PID [PV1]]", "[ PID [PV1] ]"},
      {"indented items become children of the item above", "{\r\n    OBR\r\n        OBX\r\n}",
       "REPEAT1{ OBR(OBX) }"},
      {"alternatives collect into one node", "MSH\r\nA | B | C", "MSH A | B | C"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(*BuildStructureFromTemplate(c.text, "ROOT")), c.structure) << c.name;
}

TEST(HL7StructureBuilder, BrokenTemplatesRaiseAndBuildNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // the beginning of the error's text
  };
  const std::vector<Case> cases = {
      {"a brace closed without an open one", "MSH\r\n}", "Unmatched \"}\""},
      {"a square bracket closed without an open one", "MSH]", "Unmatched \"]\""},
      {"a bracket left open", "MSH\r\n[PID", "Inserting Nil Node"},
      {"crossed brackets", "{ [ PID } ]", "Inserting Nil Node"},
      {"an indented first item", "    PID\r\n{\r\nOBR\r\n}", "Did not find parent"},
  };
  for (const auto& c : cases) {
    try {
      (void)BuildStructureFromTemplate(c.text, "ROOT");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << c.name << ": " << e.Message();
    }
  }
}

TEST(HL7StructureMatch, Version21ResultsGiveTheirPathsCountsAndIndexes) {
  auto root = BuildStructureFromTemplate(kORU21, "ORU_");
  int position = 0;
  bool matched = false;
  const auto lines =
      Dump(*root, test::SegmentIDs("MSH MSA PID OBR OBX OBX OBR OBX"), position, matched);
  EXPECT_TRUE(matched);
  EXPECT_EQ(position, 8);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "MSH=0@0", "MSA=0@1", "REPEAT1=0,PID=0@2", "REPEAT1=0,REPEAT2=0,OBR=0@3",
                "REPEAT1=0,REPEAT2=0,REPEAT3=0,OBX=0@4", "REPEAT1=0,REPEAT2=0,REPEAT3=1,OBX=0@5",
                "REPEAT1=0,REPEAT2=1,OBR=0@6", "REPEAT1=0,REPEAT2=1,REPEAT3=0,OBX=0@7"}));
  EXPECT_EQ(root->HL7SegmentCount("REPEAT1,REPEAT2,REPEAT3"), 2);
  EXPECT_EQ(root->HL7SegmentCount("REPEAT1,REPEAT2=1,REPEAT3"), 1);
  EXPECT_EQ(root->HL7SegmentIndex("REPEAT1,REPEAT2=1,OBR"), 6);
  EXPECT_EQ(root->HL7SegmentIndex("REPEAT1=0,REPEAT2=0,REPEAT3=1,OBX=0"), 5);
  EXPECT_EQ(root->HL7SegmentIndex("REPEAT1,REPEAT2=2,OBR"), -1);
  EXPECT_EQ(root->HL7SegmentCount("REPEAT1,REPEAT2,REPEAT3=0,OBX=0"), 0)
      << "a last step with a number names no child";
  EXPECT_THROW(root->HL7SegmentIndex("REPEAT1=x"), EConvertError);
  EXPECT_THROW(root->HL7SegmentCount(""), EAssertionFailed);

  // The next parse replaces the tree.
  EXPECT_TRUE(root->Parse(test::SegmentIDs("MSH MSA PID OBR"), position = 0));
  EXPECT_EQ(root->HL7SegmentIndex("REPEAT1,REPEAT2=1,OBR"), -1);
}

TEST(HL7StructureMatch, BuiltInStructures) {
  int position = 0;
  bool matched = false;
  // A document with a second OBX: the match stops one short.
  auto mdm = BuildMDMStructure();
  const auto lines = Dump(*mdm, test::SegmentIDs("MSH EVN PID PV1 TXA OBX OBX"), position, matched);
  EXPECT_TRUE(matched);
  EXPECT_EQ(position, 6);
  EXPECT_EQ(lines, (std::vector<std::string>{"MSH=0@0", "EVN=0@1", "PID=0@2", "PV1=0@3", "TXA=0@4",
                                             "OBX=0@5"}));

  // A referral: groups keep their names; OBX repeats under its OBR.
  auto ref = BuildREFStructure();
  EXPECT_TRUE(
      ref->Parse(test::SegmentIDs("MSH RF1 PRD PRD PID OBR OBX OBX ORC OBR OBX PV1 ORC RXO RXR"),
                 position = 0));
  EXPECT_EQ(position, 15);
  EXPECT_EQ(ref->HL7SegmentIndex("PRD=1"), 3);
  EXPECT_EQ(ref->HL7SegmentIndex("HISTORY=1,OBR,OBX"), 10);
  EXPECT_EQ(ref->HL7SegmentCount("HISTORY=0,OBR,OBX"), 2);
  EXPECT_EQ(ref->HL7SegmentIndex("MEDICATIONS,DRUGS,RXR"), 14);

  // Without PRD the whole referral fails and nothing is kept.
  EXPECT_FALSE(ref->Parse(test::SegmentIDs("MSH RF1 PID"), position = 0));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(ref->ParseTree()->ChildCount(), 0);
  EXPECT_EQ(ref->HL7SegmentIndex("MSH"), -1);

  // Image identifiers: a run from the first title to the last image.
  auto images = BuildImageListStructure();
  EXPECT_TRUE(images->Parse(
      test::SegmentIDs("OV_IMAGE_TITLE^L OV_IMAGE^L ov_image^l OV_IMAGE_COMMENT^L OTHER^L"),
      position = 0));
  EXPECT_EQ(position, 4);
  EXPECT_EQ(images->HL7SegmentCount("IMAGES"), 2);
  EXPECT_EQ(images->HL7SegmentIndex("IMAGES=1,OV_IMAGE_COMMENT^L"), 3);
}

TEST(HL7StructureMatch, NodeRules) {
  struct Case {
    const char* name;
    std::string text;
    std::string ids;
    bool matched;
    int position;
  };
  const std::vector<Case> cases = {
      {"{X} takes every consecutive X", "MSH\r\n{OBX}", "MSH OBX OBX OBX NTE", true, 4},
      {"{X} needs one X", "MSH\r\n{OBX}", "MSH NTE", false, 0},
      {"[X] on another segment takes nothing", "MSH\r\n[PID]\r\nOBR", "MSH OBR", true, 2},
      {"a star matches any segment", "MSH\r\n*\r\nOBR", "MSH ZZZ OBR", true, 3},
      {"names match without regard to case", "MSH\r\nOBR", "msh obr", true, 2},
      {"alternatives take the first that fits", "MSH\r\nPID | PV1", "MSH PV1", true, 2},
      {"no alternative fits", "MSH\r\nPID | PV1", "MSH OBR", false, 0},
      {"a group whose items take nothing counts once and stops", "{\r\n    [A]\r\n    [B]\r\n}",
       "C", true, 0},
      {"the end of the list", "MSH\r\nPID", "MSH", false, 0},
  };
  for (const auto& c : cases) {
    auto root = BuildStructureFromTemplate(c.text, "T");
    int position = 0;
    EXPECT_EQ(root->Parse(test::SegmentIDs(c.ids), position), c.matched) << c.name;
    EXPECT_EQ(position, c.position) << c.name;
  }
}

TEST(HL7StructureMatch, ARepetitionUndoneLeavesNoPathsBehind) {
  // The second repetition takes ORC and fails at OBX: its ORC path goes too.
  auto root = BuildStructureFromTemplate("{\r\n    ORC\r\n    OBR\r\n}", "T");
  int position = 0;
  TStringList dump;
  EXPECT_TRUE(root->Parse(test::SegmentIDs("ORC OBR ORC OBX"), position, &dump));
  EXPECT_EQ(position, 2);
  EXPECT_EQ(dump.Count(), 2);
  EXPECT_EQ(root->HL7SegmentCount("REPEAT1"), 1);
}

TEST(HL7StructureMatch, WriteToRendersTheStructure) {
  auto root = BuildStructureFromTemplate("MSH\r\n[ORC]\r\n{\r\n    OBR\r\n    {OBX}\r\n}", "T");
  std::string text;
  root->WriteTo(0, text, true);
  EXPECT_EQ(text,
            "    MSH\n    [ORC]\n    {          \"REPEAT1\" Cardinality1-2147483647\n"
            "        OBR\n        {OBX}\n    }\n");
}

// A structure that back-tracks over the rest of the list at every step: each
// repetition first tries {A} B over all the A's left, then takes one A.
TEST(HL7StructureMatch, HostileListsEndInTheRuleErrorWithinTheBudget) {
  auto root = BuildStructureFromTemplate("{\r\n    [ {A} B ]\r\n    A\r\n}", "T");
  ASSERT_EQ(Describe(*root), "REPEAT1{ [ {A} B ] A }");
  int position = 0;
  EXPECT_TRUE(root->Parse(test::SegmentIDs("A A A A A"), position));
  EXPECT_EQ(position, 5);

  const std::vector<std::string> hostile(6000, "A");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(root->Parse(hostile, position = 0), EHL7MessageRuleException);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

  // A long list that fits linearly stays within the budget.
  auto results = BuildStructureFromTemplate(kORU21, "ORU_");
  std::vector<std::string> ids = {"MSH", "MSA", "PID"};
  for (int i = 0; i < 2000; ++i) {
    ids.push_back("OBR");
    ids.push_back("OBX");
    ids.push_back("NTE");
  }
  EXPECT_TRUE(results->Parse(ids, position = 0));
  EXPECT_EQ(position, static_cast<int>(ids.size()));
  EXPECT_EQ(results->HL7SegmentIndex("REPEAT1,REPEAT2=1999,REPEAT3,OBX"),
            static_cast<int>(ids.size()) - 2);
}

}  // namespace
}  // namespace kx
