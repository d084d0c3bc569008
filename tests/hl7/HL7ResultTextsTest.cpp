// Result texts and codes: ranges and limits, flags, statuses, display codes,
// SNOMED CT answers and the small text tests.
#include <gtest/gtest.h>

#include "StoredValues.h"
#include "hl7/HL7ResultTexts.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx::test {
namespace {

TEST(HL7ResultTextsTest, RangesLimitsFlagsAndStatuses) {
  std::string low, high;
  EXPECT_TRUE(ParseReferenceRange("3.5 - 5.2", low, high));
  EXPECT_EQ(low + "|" + high, "3.5|5.2");
  EXPECT_TRUE(ParseReferenceRange("-1.5-2", low, high));
  EXPECT_EQ(low + "|" + high, "-1.5|2");
  EXPECT_FALSE(ParseReferenceRange("3.5 to 5.2", low, high));
  EXPECT_FALSE(ParseReferenceRange(std::string(5000, '1') + "-1", low, high));
  std::string comparator, value;
  bool orEqual = false;
  EXPECT_TRUE(ParseReferenceLimit("<= 5.0", comparator, orEqual, value));
  EXPECT_EQ(comparator + "|" + value, "<|5.0");
  EXPECT_TRUE(orEqual);
  EXPECT_TRUE(ParseReferenceLimit(">-3", comparator, orEqual, value));
  EXPECT_FALSE(orEqual);
  EXPECT_FALSE(ParseReferenceLimit("=5", comparator, orEqual, value));

  struct TCase {
    const char* Symbols;
    const char* Flag;
  };
  for (const TCase& c : {TCase{"+", "H"}, TCase{" + + ", "HH"}, TCase{"+++", "HH"}, TCase{"-", "L"},
                         TCase{"- - -", "LL"}, TCase{" N ", "N"}})
    EXPECT_EQ(AbnormalFlagFromSymbols(c.Symbols), c.Flag) << c.Symbols;

  EXPECT_EQ(ResultStatusText("F", false), "Final result");
  EXPECT_EQ(ResultStatusText("I", false),
            "No results available; specimen received, procedure incomplete");
  EXPECT_EQ(ResultStatusText("Q", true), "Q");
  EXPECT_EQ(ResultStatusExplanation("F", true, true), "");
  EXPECT_EQ(ResultStatusExplanation("FF", false, false), "invalid result status supplied");
  EXPECT_EQ(ResultStatusExplanation("p", true, false), "  (Provisional result)");
  EXPECT_EQ(ResultStatusExplanation("\x01", false, false),
            "result status supplied as illegal character");
  EXPECT_EQ(ResultStatusExplanation("", false, true), "no result status specified");
  EXPECT_EQ(ResultStatusExplanation("", false, false), "");
  EXPECT_EQ(ResultStatusExplanation("Q", false, false), "unknown result status");
}

TEST(HL7ResultTextsTest, DisplayAndAnswerCodes) {
  EXPECT_TRUE(IsPITDisplayCode(*CE("x", "", "pit")));
  EXPECT_TRUE(IsRTFDisplayCode(*CE("rtf", "", "auspdi")));
  EXPECT_FALSE(IsNZPDFDisplayCode(*CE("pdf", "", "99NZATF")));
  auto report = CE("REPORT", "", "LN");
  EXPECT_TRUE(IsReportDisplayCode(*report, nullptr));
  TStoredHD other;
  other.SetNameSpaceID("OTHER LAB");
  EXPECT_FALSE(IsReportDisplayCode(*report, &other));
  other.SetNameSpaceID("HEALTHSCOPE PATHOLOGY");
  EXPECT_TRUE(IsReportDisplayCode(*report, &other));

  auto answer = CE("", "", "");
  SetSnomedYesNo(*answer, true);
  EXPECT_TRUE(IsSnomedYes(*answer));
  SetSnomedYesNo(*answer, false);
  EXPECT_EQ(answer->GetIdentifier() + answer->GetText(), "64100000False");
  EXPECT_FALSE(IsSnomedYes(*answer));
  EXPECT_TRUE(IsSnomedYes(*CE("Y", "", "L", "31874001", "SCT")));

  auto ce = CE("1", "one", "L", "A", "LN");
  ce->SetCodingSystemVersionID("v1");
  SwapCEPrimaryAlternate(*ce);
  EXPECT_EQ(ce->GetIdentifier() + ce->GetNameOfCodingSystem() + ce->GetAlternateIdentifier() +
                ce->GetAlternateText() + ce->GetAlternateCodingSystemVersionID(),
            "ALN1onev1");
  CopyTextForCodingSystem(*ce, "l");
  EXPECT_EQ(ce->GetText(), "one");
  EXPECT_THROW(PopulateArchetypeHeaderCodes(nullptr), EAssertionFailed);
}

TEST(HL7ResultTextsTest, SmallTextTests) {
  EXPECT_TRUE(IsDashNumberText("AB-12"));
  EXPECT_FALSE(IsDashNumberText("-12"));
  EXPECT_FALSE(IsDashNumberText("AB-"));
  EXPECT_FALSE(IsDashNumberText("AB-x"));
  EXPECT_EQ(NumberBeforeColon("12:34"), 12);
  EXPECT_EQ(NumberAfterColon("12:34"), 34);
  EXPECT_EQ(NumberAfterColon("1234"), -1);
  EXPECT_THROW(NumberBeforeColon("x:1"), EConvertError);
  EXPECT_EQ(TextBeforeColon("a:b:c"), "a");
  EXPECT_FALSE(IsIntegerText("-1"));
  EXPECT_TRUE(IsIntegerText("42"));
  for (const char* yes : {"y", "YES", "1", "Yellow"}) EXPECT_TRUE(IsYesText(yes)) << yes;
  for (const char* no : {"", "no", "0"}) EXPECT_FALSE(IsYesText(no)) << no;
  EXPECT_TRUE(HasMSHHeader("x\rMSH|^~\\&|A"));
  EXPECT_TRUE(HasSTXorETX(std::string("a\x03")));
  EXPECT_EQ(KeepPrintable(std::string("a\tb\rc\x7f\x01", 7)), "ab\rc");
  EXPECT_FALSE(HasNonPrintable("ab\rc"));
  TStringList offsets;
  ListBadCharOffsets(std::string("a\0b\x81", 4), offsets);
  EXPECT_EQ(offsets.CommaText(), "\"Offset 2\",\"Offset 4\"");
}

}  // namespace
}  // namespace kx::test
