// Identity, name and code comparisons, the hashed coding-system form, and the
// list maintenance of provider lists.
#include <gtest/gtest.h>

#include "StoredValues.h"
#include "hl7/HL7Compare.h"

namespace kx::test {
namespace {

TEST(HL7CompareTest, IdentitiesCompareExactlyNamesWithoutCase) {
  auto lab = Make<TStoredHD>(), upper = Make<TStoredHD>();
  lab->SetNameSpaceID("lab");
  upper->SetNameSpaceID("LAB");
  EXPECT_FALSE(SameHD(lab, upper));
  upper->SetNameSpaceID("lab");
  EXPECT_TRUE(SameHD(lab, upper));
  EXPECT_FALSE(SameHD(lab.get(), nullptr));
  EXPECT_FALSE(IsHDSet(Make<TStoredHD>().get(), 10));

  auto smith = XCN("049960CT", "SMITH", "John"), other = XCN("049960ct", "Smith", "JOHN");
  EXPECT_TRUE(SameXCN(smith.get(), other.get(), false));
  other->SetMiddleName("Q");
  EXPECT_FALSE(SameXCN(smith.get(), other.get(), true));
  EXPECT_TRUE(
      SameProvider(XCN("0000000Y", "Smith", "John").get(), XCN("1234567A", "smith", "john").get()));
  EXPECT_FALSE(
      SameProvider(XCN("1111111B", "Smith", "John").get(), XCN("1234567A", "Smith", "John").get()));
}

TEST(HL7CompareTest, CodedElementsMatchOnAnySharedPairAndTheHashedSystem) {
  // The hash folds the length and each little-endian word: "ABCDEFGH" is one
  // word (0x4847464544434241) after the length 8 shifted left once.
  EXPECT_EQ(HashedCodingSystem("ABCDEFGH"), "99A-4847464544434251");
  EXPECT_EQ(HashedCodingSystem("ABCDEFGHI"), "99A-908E8C8A888684EF");
  EXPECT_EQ(HashedCodingSystem(""), "");

  const std::string longSystem = "Royal College of Pathologists codes";
  auto full = CE("HB", "Haemoglobin", longSystem);
  auto hashed = CE("HB", "Hb", HashedCodingSystem(longSystem));
  EXPECT_TRUE(SameCE(full.get(), hashed.get(), false)) << "full name against its hashed form";
  EXPECT_FALSE(SameCE(hashed.get(), full.get(), false)) << "and not the other way round";
  EXPECT_FALSE(SameCE(full.get(), hashed.get(), true));

  auto primary = CE("718-7", "Hb", "LN");
  auto alternate = CE("HB", "Hb", "L", "718-7", "LN");
  EXPECT_TRUE(CEEquals(primary.get(), alternate.get()));
  EXPECT_TRUE(CEEquals(alternate.get(), primary.get()));
  EXPECT_FALSE(CEEquals(primary.get(), CE("718-7", "Hb", "99X").get()));
  EXPECT_TRUE(CECodeMatches(alternate.get(), "718-7", "ln", false));
  EXPECT_TRUE(CECodeInSnomed(CE("1", "", "snomed-ct").get(), "1"));

  const TCEList list = {CE("1", "a", "L"), alternate};
  EXPECT_EQ(CEListIndexOf(primary.get(), list), 1);
  int index = 5;
  EXPECT_FALSE(CEListFindIndex(CE("9", "", "L").get(), list, index));
  EXPECT_EQ(index, -1);
}

TEST(HL7CompareTest, ProviderListsDropAndCollectDuplicateIDs) {
  TXCNList list = {XCN("A", "One", ""), XCN("B", "Two", ""), XCN("A", "Three", ""),
                   XCN("A", "Four", ""), XCN("B", "Five", "")};
  TXCNList merged;
  XCNListMergeDuplicates(list, merged);
  ASSERT_EQ(merged.size(), 3u) << "each duplicate appended, none copied over another";
  EXPECT_EQ(merged[0]->GetFamilyName(), "Three");
  EXPECT_EQ(merged[1]->GetFamilyName(), "Four");
  EXPECT_EQ(merged[2]->GetFamilyName(), "Five");

  XCNListRemoveDuplicates(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetFamilyName(), "One");
  EXPECT_EQ(list[1]->GetFamilyName(), "Two");
  EXPECT_TRUE(XCNListHasID("b", list));
  EXPECT_LT(CompareXCN(list[0].get(), list[1].get(), false), 0);
  EXPECT_GT(CompareXCN(list[0].get(), list[1].get(), true), 0);
}

}  // namespace
}  // namespace kx::test
