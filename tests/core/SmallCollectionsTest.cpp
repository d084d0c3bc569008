#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TextTestSupport.h"
#include "core/data/BitArray.h"
#include "core/data/IntegerList.h"
#include "core/object/InterfaceMap.h"
#include "core/text/ObjectStringList.h"
#include "core/text/ParallelStringLists.h"
#include "core/text/StringListUtils.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

using texttest::AssertionMessageOf;
using texttest::IsAssertion;
using texttest::Lines;
using texttest::LinesOf;

class TMapped : public IInterface {};

TEST(IntegerListTest, HoldsIntegersWithCheckedIndexes) {
  TIntegerList list;
  EXPECT_EQ(list.Add(5), 0);
  EXPECT_EQ(list.Add(-7), 1);
  EXPECT_EQ(list.Add(5), 2);
  list.SetItems(1, 9);
  EXPECT_EQ(list.Items(1), 9);
  EXPECT_EQ(list.IndexOf(5), 0);
  EXPECT_EQ(list.IndexOf(42), -1);

  list.AddList(list);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list[5], 5);

  TStringList strings;
  strings.Add("keep");
  list.AddToStrings(strings);
  EXPECT_EQ(LinesOf(strings), (Lines{"keep", "5", "9", "5", "5", "9", "5"}));

  EXPECT_EQ(test::MessageOf<EListError>([&] { list.Get(6); }), "List index out of bounds (6)");
  EXPECT_THROW(list.Put(-1, 0), EListError);
  list.Delete(0);
  EXPECT_EQ(list.Items(0), 9);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(IntegerListTest, NewIntegerListIsAnInterfacedObject) {
  IIntegerListPtr shared = NewIntegerList();
  ASSERT_NE(shared, nullptr);
  shared->List().Add(3);
  EXPECT_EQ(shared->GetList().Items(0), 3);
  EXPECT_NE(Supports<IkxObject>(shared), nullptr);
  EXPECT_EQ(Supports<IkxObject>(shared)->GetObjectClassName(), "TIntList");
}

TEST(InterfaceMapTest, FindsUnderUpperCasedKeysAndHoldsOneReference) {
  auto x = std::make_shared<TMapped>();
  TInterfaceMap map;
  EXPECT_EQ(map.Add("abc", x), 0);
  EXPECT_EQ(x.use_count(), 2);
  EXPECT_EQ(map.Keys(0), "ABC");
  EXPECT_EQ(map.Find("ABC"), x);
  EXPECT_EQ(map.IndexOf("aBc"), 0);
  EXPECT_EQ(map.Find("abd"), nullptr);

  IInterfacePtr y;
  EXPECT_TRUE(map.Remove("Abc", y));
  EXPECT_EQ(y, x);
  EXPECT_EQ(x.use_count(), 2);  // x and y; the map holds none
  EXPECT_EQ(map.Count(), 0);
  EXPECT_FALSE(map.Remove("abc", y));
  EXPECT_EQ(y, nullptr);

  EXPECT_EQ(map.AddInt(5, x), 0);
  EXPECT_EQ(map.Keys(0), "5");
  EXPECT_TRUE(map.RemoveInt(5));
  EXPECT_FALSE(map.RemoveInt(5));
  EXPECT_EQ(x.use_count(), 1);

  EXPECT_TRUE(IsAssertion(AssertionMessageOf([&] { map.Add("k", nullptr); }), "Assertion failed",
                          "lib\\collections\\InterfaceMap"));
}

TEST(InterfaceMapTest, ReleasesEveryReferenceItHolds) {
  auto a = std::make_shared<TMapped>();
  auto b = std::make_shared<TMapped>();
  {
    TInterfaceMap map;
    map.Add("a", a);
    map.Add("b", b);
    map.Put(1, "Name=Value", a);  // key kept as given
    EXPECT_EQ(map.Keys(1), "Name=Value");
    EXPECT_EQ(map.Names(1), "Name");
    EXPECT_EQ(map.Names(0), "");
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_EQ(a.use_count(), 3);
    map.Insert(0, "first", b);
    EXPECT_EQ(map.Keys(0), "first");
    EXPECT_EQ(map.Items(0), b);
    map.Delete(0);
    EXPECT_EQ(b.use_count(), 1);
    map.Add("c", b);
  }
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(b.use_count(), 1);

  TInterfaceMap sorted;
  sorted.SetSorted(true);
  sorted.SetDuplicates(dupIgnore);
  sorted.Add("k", a);
  EXPECT_EQ(sorted.Add("K", b), 0);
  EXPECT_EQ(sorted.Count(), 1);
  EXPECT_EQ(sorted.Find("k"), a);
  EXPECT_EQ(b.use_count(), 1);  // the refused entry holds nothing
  sorted.Clear();
  EXPECT_EQ(a.use_count(), 1);
}

TEST(DualStringsTest, KeepsBothListsInStep) {
  IDualStringsPtr pairs = std::make_shared<TDualStrings>();
  EXPECT_EQ(pairs->Add("a", "1"), 0);
  EXPECT_EQ(pairs->Add("b", "2"), 1);
  EXPECT_EQ(pairs->First(1), "b");
  EXPECT_EQ(pairs->Second(1), "2");
  pairs->Delete(0);
  EXPECT_EQ(pairs->Count(), 1);
  EXPECT_EQ(pairs->First(0), "b");
  EXPECT_EQ(pairs->Second(0), "2");
  EXPECT_THROW(pairs->Delete(3), EStringListError);
  EXPECT_EQ(pairs->Count(), 1);
  pairs->Clear();
  EXPECT_EQ(pairs->Count(), 0);
}

TEST(ObjectStringListTest, OwningListFreesObjectsWithTheirLines) {
  TObjectStringList list(true);
  EXPECT_TRUE(list.OwnsObjects());
  auto first = std::make_shared<TObject>();
  auto second = std::make_shared<TObject>();
  std::weak_ptr<TObject> firstAlive = first;
  std::weak_ptr<TObject> secondAlive = second;
  list.AddObject("a", TListObject(std::move(first)));
  list.AddObject("b", TListObject(std::move(second)));
  list.Delete(0);
  EXPECT_TRUE(firstAlive.expired());
  EXPECT_FALSE(secondAlive.expired());
  list.Clear();
  EXPECT_TRUE(secondAlive.expired());
  EXPECT_FALSE(TObjectStringList(false).OwnsObjects());
}

TEST(StringListUtilsTest, CountsTextsIgnoringCase) {
  TStringInstanceCounter counter;
  EXPECT_EQ(counter.Count("a"), 1);
  EXPECT_EQ(counter.Count("A"), 2);
  EXPECT_EQ(counter.Count("b"), 1);
  EXPECT_EQ(counter.Count("a"), 3);
  EXPECT_EQ(counter.Count(""), 1);
}

TEST(StringListUtilsTest, FindsTheRangeOfAPrefix) {
  TStringList list;
  list.SetSorted(true);
  for (const char* line : {"b", "abd", "ab", "abc", "ac"}) list.Add(line);
  const struct {
    const char* Prefix;
    int First;
    int Last;
  } cases[] = {{"ab", 0, 2},  {"abc", 1, 1}, {"b", 4, 4},   {"a", 0, 3},
               {"x", -1, -1}, {"", -1, -1},  {"AB", -1, -1}};
  for (const auto& c : cases) {
    int first = 99, last = 99;
    FindPrefixRange(list, c.Prefix, first, last);
    EXPECT_EQ(first, c.First) << c.Prefix;
    EXPECT_EQ(last, c.Last) << c.Prefix;
  }
  TStringList unsorted;
  unsorted.Add("a");
  int first, last;
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([&] { FindPrefixRange(unsorted, "a", first, last); }),
                          "Stringlist must be sorted!", "lib\\util\\StringListUtils"));
}

TEST(Bits2Test, AddressesBitsLeastSignificantFirst) {
  const std::string unit = "lib\\util\\Bits2";
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([] { TBits2 bits(12); }),
                          "Size must be divisible by 8", unit));
  TBits2 bits(16);
  EXPECT_EQ(bits.Size(), 16);
  EXPECT_EQ(bits.AsHex(), "0000");
  bits.SetBits(9, true);
  EXPECT_EQ(bits.AsHex(), "0002");
  bits.SetBits(0, true);
  bits.SetBits(7, true);
  EXPECT_EQ(bits.AsHex(), "8102");
  EXPECT_TRUE(bits.Bits(9));
  EXPECT_FALSE(bits.Bits(8));
  bits.SetBits(9, false);
  EXPECT_EQ(bits.AsHex(), "8100");
  for (int bad : {16, -1}) {
    EXPECT_EQ(test::MessageOf<ERangeError>([&] { bits.Bits(bad); }), "Index out of bounds") << bad;
    EXPECT_THROW(bits.SetBits(bad, true), ERangeError);
  }
  bits.Clear();
  EXPECT_EQ(bits.AsHex(), "0000");
}

TEST(Bits2Test, ReadsAndWritesHexText) {
  TBits2 bits(16);
  bits.SetAsHex("ff0");  // odd length: the last digit is ignored
  EXPECT_EQ(bits.Size(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(bits.Bits(i));
  bits.SetAsHex("A5c3");
  EXPECT_EQ(bits.AsHex(), "a5c3");
  EXPECT_TRUE(bits.Bits(0));
  EXPECT_FALSE(bits.Bits(1));
  EXPECT_TRUE(bits.Bits(2));
  EXPECT_TRUE(bits.Bits(15));
  EXPECT_TRUE(IsAssertion(AssertionMessageOf([&] { bits.SetAsHex("zz00"); }),
                          "Invalid hexadecimal string (must be lower case)", "lib\\util\\Bits2"));
  EXPECT_EQ(bits.AsHex(), "a5c3");  // unchanged by the failed conversion
}

TEST(Bits2Test, CombinesArraysOverTheCommonSize) {
  TBits2 target(16), source(8), mask(24);
  target.SetAsHex("0f0f");
  source.SetAsHex("f0");
  mask.SetAsHex("3cffff");
  target.CopyMasked(source, mask);
  EXPECT_EQ(target.AsHex(), "330f");

  target.OrWith(source);
  EXPECT_EQ(target.AsHex(), "f30f");
  TBits2 wide(24);
  wide.SetAsHex("aabbcc");
  target.Assign(wide);
  EXPECT_EQ(target.AsHex(), "aabb");
  wide.Assign(source);
  EXPECT_EQ(wide.AsHex(), "f0bbcc");
}

}  // namespace
}  // namespace kx
