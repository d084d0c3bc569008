// OBR-20 as name=value items on a real segment: reads leave the stored form
// alone, writes keep every item, in both stored forms.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hl7/HL7ComboBase.h"
#include "hl7/HL7OBR20QLD.h"

namespace kx {
namespace {

struct TOBR20 {
  THL7MessageSegmentPtr Segment;
  THL7OBR20QLD* Items;
  std::string Field() {
    const std::string text = Segment->GetSegmentString();
    return text.size() > Prefix().size() ? text.substr(Prefix().size()) : "";
  }
  static std::string Prefix() { return "OBR" + std::string(20, '|'); }
};

TOBR20 FillerItemsOn(const std::string& field20) {
  TOBR20 obr;
  obr.Segment = THL7ComboBase::NewHL7SegmentFromText("OBR", TOBR20::Prefix() + field20);
  obr.Items = obr.Segment->MakeChild<THL7OBR20QLD>(20);
  return obr;
}

TEST(HL7OBR20QLDTest, ReadsGiveTheItemsAndChangeNothing) {
  struct TCase {
    const char* Name;
    std::string Stored;
    THL7Items Items;
    std::string Text;
  } cases[] = {
      {"component form", "A&1^B&2", {"A=1", "B=2"}, "A=1,B=2"},
      {"comma form with blanks", "A=1 , B=2", {"A=1", "B=2"}, "A=1,B=2"},
      {"two commas make an empty item", "A,,B", {"A", "", "B"}, "A,,B"},
      {"a trailing comma adds nothing", "A,", {"A"}, "A"},
      {"empty field", "", {}, ""},
      {"component form stops at the first empty name", "A&1^&2^C&3", {"A=1"}, "A=1"},
      {"a quoted item keeps its comma", "\"N=a,b\",X=1", {"N=a,b", "X=1"}, "\"N=a,b\",X=1"},
      {"doubled quotes inside quotes",
       "\"Q=say \"\"hi\"\"\"",
       {"Q=say \"hi\""},
       "\"Q=say \"\"hi\"\"\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOBR20 obr = FillerItemsOn(c.Stored);
    EXPECT_EQ(obr.Items->GetValues(), c.Items);
    EXPECT_EQ(obr.Items->GetText(), c.Text);
    EXPECT_EQ(obr.Field(), c.Stored) << "a read rewrote the field";
  }
}

TEST(HL7OBR20QLDTest, TheFormChangesOnlyWhenAsked) {
  TOBR20 obr = FillerItemsOn("A&1^B&2");
  obr.Items->SetCommaSeparated(true);
  EXPECT_EQ(obr.Field(), "A=1,B=2");
  obr.Items->SetCommaSeparated(false);
  EXPECT_EQ(obr.Field(), "A&1^B&2");
  obr.Items->SetItemValue("C", "3");
  EXPECT_EQ(obr.Field(), "A&1^B&2^C&3");
  obr.Items->SetItemValue("a", "9");  // names match without regard to case
  EXPECT_EQ(obr.Field(), "a&9^B&2^C&3");
}

TEST(HL7OBR20QLDTest, AnEmptyValueRemovesTheItemInBothForms) {
  for (bool comma : {true, false}) {
    SCOPED_TRACE(comma ? "comma form" : "component form");
    TOBR20 obr = FillerItemsOn(comma ? "A=1,B=2,C=3" : "A&1^B&2^C&3");
    obr.Items->SetCommaSeparated(comma);
    obr.Items->SetItemValue("B", "");
    EXPECT_EQ(obr.Items->GetValues(), (THL7Items{"A=1", "C=3"}));
    obr.Items->SetItemValue("C", "");
    EXPECT_EQ(obr.Items->GetValues(), (THL7Items{"A=1"}));
    EXPECT_EQ(obr.Field(), comma ? "A=1" : "A&1");
  }
}

TEST(HL7OBR20QLDTest, EveryItemReadsBackAsWritten) {
  // Items drawn from the characters that matter to the two forms and to the
  // message's own delimiters; each list is written and read back through a
  // real segment. Bounded: 300 lists.
  const std::string alphabet = "ab=, \"^&~\\|x";
  std::mt19937 random(20240101);
  for (int round = 0; round < 300; ++round) {
    THL7Items items;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      std::string item = "k" + std::to_string(i) + "=";
      const int length = static_cast<int>(random() % 6);
      for (int j = 0; j < length; ++j) item += alphabet[random() % alphabet.size()];
      items.push_back(item);
    }
    SCOPED_TRACE(THL7OBR20QLD::JoinItems(items));
    TOBR20 obr = FillerItemsOn("");
    obr.Items->SetValues(items);
    EXPECT_EQ(obr.Items->GetValues(), items);
    obr.Items->SetText(obr.Items->GetText());
    EXPECT_EQ(obr.Items->GetValues(), items);
  }
}

}  // namespace
}  // namespace kx
