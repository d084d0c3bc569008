// HD values paired with strings: exact and namespace look-ups, and the
// refusals.
#include <gtest/gtest.h>

#include "hl7/HDStringPairList.h"
#include "hl7/HL7DefaultHD.h"

namespace kx {
namespace {

IHL7HDPtr HD(const std::string& ns, const std::string& id = "", const std::string& type = "") {
  return TkxInterfacedObject::Create<TDefaultHD>(ns, id, type);
}

THDStringPairList& Filled(THDStringPairList& list) {
  list.Add(HD("LAB", "1.2.36", "ISO"), "pathology");
  list.Add(HD("LAB", "1.2.36", "DNS"), "pathology");
  list.Add(HD("XRAY"), "radiology");
  return list;
}

TEST(HDStringPairList, IndexOfNeedsEveryHDPartAndTheExactString) {
  THDStringPairList list;
  Filled(list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(HD("LAB", "1.2.36", "DNS"), "pathology"), 1);
  EXPECT_EQ(list.IndexOf(HD("LAB", "1.2.36", "L"), "pathology"), -1);  // ID type differs
  EXPECT_EQ(list.IndexOf(HD("lab", "1.2.36", "ISO"), "pathology"), -1);
  EXPECT_EQ(list.IndexOf(HD("LAB", "1.2.36", "ISO"), "Pathology"), -1);
  EXPECT_EQ(list.IndexOf(nullptr, "pathology"), -1);
}

TEST(HDStringPairList, IndexOfTextComparesTheNamespaceWithOrWithoutCase) {
  THDStringPairList list;
  Filled(list);
  struct TCase {
    const char* Text;
    const char* S;
    bool CaseSensitive;
    int32_t Expected;
  } const cases[] = {
      {"LAB", "pathology", true, 0},    {"lab", "pathology", false, 0},
      {"lab", "pathology", true, -1},   {"xray", "radiology", false, 2},
      {"XRAY", "pathology", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " " + c.S);
    EXPECT_EQ(list.IndexOfText(c.Text, c.S, c.CaseSensitive), c.Expected);
  }
}

TEST(HDStringPairList, KeepsItsOwnCopiesAndBothListsInStep) {
  THDStringPairList list;
  auto given = HD("LAB", "1.2.36", "ISO");
  EXPECT_EQ(list.Add(given, "a"), 0);
  given->SetNameSpaceID("CHANGED");
  EXPECT_EQ(list.HD(0)->GetNameSpaceID(), "LAB");
  EXPECT_EQ(list.Strings(0), "a");
  Filled(list);
  list.Delete(1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(1), "pathology");
  EXPECT_EQ(list.HD(1)->GetUniversalIDType(), "DNS");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(HDStringPairList, RefusesANilHDAndIndexesOutOfRange) {
  THDStringPairList list;
  EXPECT_THROW(list.Add(nullptr, "x"), EAssertionFailed);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW(list.HD(0), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
}

}  // namespace
}  // namespace kx
