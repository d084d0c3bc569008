// Display texts of names, telephone numbers, identifiers and coded elements.
#include <gtest/gtest.h>

#include "StoredValues.h"
#include "hl7/HL7DisplayText.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx::test {
namespace {

TEST(HL7DisplayTextTest, ProviderNamesAndTheirIDsWithoutChangingTheXCN) {
  auto smith = XCN("ab123", "SMITH", "john");
  smith->SetPrefix("DR");
  EXPECT_EQ(XCNToDisplayText(smith.get(), false, true, false, true), "Dr John Smith (AB123)");
  EXPECT_EQ(smith->GetIDNumber(), "ab123") << "showing the ID leaves the value as it was";
  EXPECT_EQ(XCNToDisplayText(smith.get(), true, false), "Dr J SMITH");
  EXPECT_EQ(XCNToDisplayText(smith.get(), false, false, true), "Dr SMITH");
  EXPECT_EQ(XCNToDisplayText(XCN("", "Jones", "").get(), false, true), "Jones");
  EXPECT_EQ(XCNToDisplayText(nullptr, false, true), "Not assigned");

  struct TCase {
    const char* Name;
    const char* Proper;
  };
  for (const TCase& c : {TCase{"o'BRIEN", "O'Brien"}, TCase{"smith-JONES", "Smith-Jones"},
                         TCase{"mcdonald", "McDonald"}, TCase{"macintyre", "MacIntyre"},
                         TCase{"mack", "MacK"}, TCase{"", ""}})
    EXPECT_EQ(ProperCaseName(c.Name), c.Proper) << c.Name;
}

TEST(HL7DisplayTextTest, TelephoneKindsAndTexts) {
  struct TCase {
    const char* Use;
    const char* Equipment;
    int32_t Kind;
    const char* Name;
  };
  for (const TCase& c :
       {TCase{"PRN", "PH", 2, "Home phone number"}, TCase{"WPN", "CP", 9, "Work mobile number"},
        TCase{"BPN", "anything", 11, "Beeper number"},
        TCase{"NET", "internet", 12, "Email address"}, TCase{"NET", "x.400", 1, "Unknown"},
        TCase{"prn", "PH", 1, "Unknown"}, TCase{"PRN", "BP", 1, "Unknown"}}) {
    EXPECT_EQ(GetXTNKind(c.Use, c.Equipment), c.Kind) << c.Use << " " << c.Equipment;
    EXPECT_EQ(XTNKindName(c.Kind), c.Name);
  }
  EXPECT_EQ(XTNKindName(99), "Unknown contact type");

  EXPECT_EQ(PhoneDisplayText("61", "07", "3333 4444", "", ""), "61 (07) 3333 4444");
  auto email = Make<TStoredXTN>();
  email->SetTelecommunicationUseCode("NET");
  email->SetEmailAddress("lab@example.org");
  EXPECT_EQ(XTNToDisplayText(email.get()), "lab@example.org ");
  EXPECT_EQ(XTNToDisplayText(nullptr), "Not assigned");

  TStringList lines;
  PhoneTextToList("+61 (07) 3333-4444, X123 C9", lines);
  EXPECT_EQ(lines.Text(),
            "AREA_CODE=07\r\nCOUNTRY_CODE=+61\r\nPHONE_NUMBER=33334444\r\nEXTENSION=123\r\n"
            "COMMENT=9\r\n");
  PhoneTextToList("3333 4444", lines);
  EXPECT_EQ(lines.Text(), "PHONE_NUMBER=33334444\r\n");
}

TEST(HL7DisplayTextTest, IdentifierKinds) {
  auto cx = Make<TStoredCX>();
  cx->SetIDNumber("2123456701");
  auto facility = Make<TStoredHD>();
  facility->SetNameSpaceID("NORTH");
  cx->SetAssigningFacility(facility);
  EXPECT_EQ(CXToDisplayTextOfKind(*cx, 4, false), " (Medicare Number)");
  EXPECT_EQ(CXToDisplayTextOfKind(*cx, 4, true), "2123456701 (Medicare Number)");
  EXPECT_EQ(CXToDisplayTextOfKind(*cx, 13, true), "2123456701 (UR number NORTH)");
  EXPECT_EQ(CXToDisplayTextOfKind(*cx, 2, true), "2123456701 NORTH(Our Orvane ID)");
  EXPECT_EQ(CXToDisplayTextOfKind(*cx, 33, true),
            " (NZ Healthcare Provider Identifier for Organisation)")
      << "the identifier of this kind is never shown";
  cx->SetIdentifierTypeCode("MR");
  EXPECT_EQ(CXToDisplayTextOfKind(*cx, 0, true), "2123456701 ID Type: MR ");
  EXPECT_EQ(CXKindName(26), "Australian Unique Individual Identifier (IHI)");
  EXPECT_EQ(CXKindName(36), "Unknown identifier");
  EXPECT_EQ(CXKindFromName("dva gold NUMBER"), 7);
  EXPECT_EQ(CXKindFromName("nothing"), 0);
  EXPECT_EQ(CXToCommaText(cx.get()), "2123456701, (), , MR, (NORTH)");
}

TEST(HL7DisplayTextTest, CodedElementsAndCommaTexts) {
  auto ce = CE("718-7", "Haemoglobin", "LN", "HB", "L");
  EXPECT_EQ(CEToDisplayText(ce.get(), false, true), "Haemoglobin (LN:718-7)");
  EXPECT_EQ(CEToDisplayText(ce.get(), false, false), "Haemoglobin");
  EXPECT_EQ(CEToDisplayText(CE("X1", "", "", "A1", "L").get(), false, true), "X1 (L:A1)");
  EXPECT_EQ(CEDisplayText(CE("", "", "").get(), "nothing"), "nothing");
  EXPECT_EQ(ResultNameText(CE("HB", "Hb", "L", "718-7", "LN").get()), "718-7");
  EXPECT_EQ(ResultNameText(CE("", "glucose", "L").get()), "GLUCOSE");
  EXPECT_EQ(ResultNameText(CE("", "", "").get()), "UNIDENTIFIED RESULT");
  EXPECT_EQ(CEToCommaText(ce.get()), "718-7, Haemoglobin, LN, HB, L");

  auto range = Make<TStoredDR>();
  EXPECT_EQ(DRToCommaText(range.get()), "");
  range->SetRangeStartDate("20240101");
  EXPECT_EQ(DRToCommaText(range.get()), "20240101,");
  EXPECT_THROW(EIToDisplayText(nullptr), EAssertionFailed);
}

}  // namespace
}  // namespace kx::test
