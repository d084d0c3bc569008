// Identifier checks as tables of accepted and refused texts, with the
// generators checked against their own validators.
#include <gtest/gtest.h>

#include <string>

#include "StoredValues.h"
#include "core/object/ComponentBases.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Validators.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace kx {
namespace {

struct TTextCase {
  const char* Text;
  bool Valid;
};

void ExpectTable(bool (*check)(const std::string&), std::initializer_list<TTextCase> cases) {
  for (const TTextCase& c : cases) EXPECT_EQ(check(c.Text), c.Valid) << '"' << c.Text << '"';
}

TEST(HL7ValidatorsTest, Luhn16AcceptsOnlyTheOneCheckDigit) {
  for (char last = '0'; last <= '9'; ++last)
    EXPECT_EQ(IsLuhn16(std::string("800361000000000") + last), last == '6') << last;
  ExpectTable(IsLuhn16, {{"8003610000000006", true},
                         {"800361000000006", false},    // 15 digits
                         {"80036100000000060", false},  // 17 digits
                         {"800361000000000A", false},
                         {"", false}});
  ExpectTable(IsHPIIPrefixed, {{"8003610000000006", true}, {"8003620000000006", false}});
  int32_t sum = 0;
  EXPECT_FALSE(LuhnSum("12x4", false, sum));
  EXPECT_EQ(sum, 2 + 2 + 4) << "the other digits are still added";
}

TEST(HL7ValidatorsTest, NationalIdentifiersAndTheirOIDs) {
  // 8003620000000005 passes the Luhn check; the organisation OID carries it.
  ASSERT_TRUE(IsHPIOPrefixed("8003620000000005"));
  ExpectTable(IsHPIIAtHPIO, {{"8003610000000006@8003620000000005", true},
                             {"8003620000000005@8003610000000006", false},
                             {"8003610000000006#8003620000000005", false}});
  ExpectTable(IsHPIOOID, {{"1.2.36.1.2001.1003.0.8003620000000005", true},
                          {"1.2.36.1.2001.1003.0.8003620000000004", false},
                          {"1.2.36.1.2001.1003.1.8003620000000005", false},
                          {"1.2.36.1.2001.1003.0.800.3620000000004", false}});
}

TEST(HL7ValidatorsTest, MedicareNumbers) {
  ExpectTable(ValidateMedicareNumber, {
                                          {"2123 45670 1", true},
                                          {"2123-45670-1-9", true},  // 11 digits, last two free
                                          {"2123456709", true},
                                          {"2123 45671 1", false},  // check digit
                                          {"1123 45670 1", false},  // first digit 2 to 6
                                          {"7123 45670 1", false},
                                          {"2123 45670", false},     // 9 digits
                                          {"2123 45670 1A", false},  // a letter
                                          {"", false},
                                      });
  EXPECT_NE(MedicareNumberMessage().find("\rSpaces and dashes"), std::string::npos);
}

TEST(HL7ValidatorsTest, ProviderNumbersGeneratedPassAndTheirCheckMatters) {
  for (const char* location : {"0", "9", "A", "H", "J", "T", "Y"}) {
    const std::string number = GenerateProviderNumber("204918", location);
    EXPECT_TRUE(ValidateProviderNumber(number)) << number;
    EXPECT_TRUE(isValidProviderID(number));
    std::string wrong = number;
    wrong[7] = wrong[7] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(ValidateProviderNumber(wrong)) << wrong;
  }
  // Short numbers are checked in their zero-padded form.
  const std::string padded = GenerateProviderNumber("000123", "4");
  EXPECT_TRUE(ValidateProviderNumber(padded.substr(3)));
  ExpectTable(ValidateProviderNumber, {{"0000000Y", true},
                                       {"1234", false},
                                       {"123456789", false},
                                       {"12345I4X", false},
                                       {"abcdefgh", false}});
  int32_t kind = -1;
  EXPECT_FALSE(GetProviderNumberKind("0000000Y", kind)) << "valid, but not a routing identity";
  EXPECT_FALSE(isValidProviderID("0000000Y"));

  struct TError {
    const char* Stem;
    const char* Location;
    const char* Message;
  };
  for (const TError& e : {TError{"12345", "1", "Provider stem must be 6 digits"},
                          TError{"123456", "12", "Location digit must be 1 digits"},
                          TError{"12345X", "1", "All stem characters must be digits (0-9)"},
                          TError{"123456", "I", "Location digit is invalid"}}) {
    try {
      GenerateProviderNumber(e.Stem, e.Location);
      ADD_FAILURE() << "no error for " << e.Stem << "/" << e.Location;
    } catch (const Exception& x) {
      EXPECT_EQ(x.Message(), e.Message);
    }
  }
}

TEST(HL7ValidatorsTest, CentrelinkVeteransSafetyNetPrescriberAndAuthorityNumbers) {
  // CRN 100000000: 512 mod 11 = 6, the check letter is "J".
  ExpectTable(ValidateCRN11Char, {{"100000000J", true},
                                  {"100000000J ", true},
                                  {"100000000JA", true},
                                  {"100000000K", false},
                                  {"000000000X", false},
                                  {"100000000J1", false}});
  ExpectTable(ValidateDVAFileNumber, {{"NX123456", true},  // 8 characters: a blank appended
                                      {"QCNK1234A", true},
                                      {"W 123456 ", true},
                                      {"N1234567", false},  // no war code
                                      {"AX123456", false},
                                      {"NZZ12345", false}});
  // CN + 12345678: 1+6+21+36+5+18+49+72 = 208, check digit 8.
  ExpectTable(ValidateSafetyNetNumbersCNandSN, {{"CN123456788", true},
                                                {"SN123456788", true},
                                                {"CN123456789", false},
                                                {"XN123456788", false}});
  // 1234567: 1+6+21+36+5+18 = 87 -> 7. 0123452: (5+16+12+8+5) mod 11 = 2.
  ExpectTable(ValidatePrescriberNumber, {{"1234567", true},
                                         {"1234568", false},
                                         {"0123452", true},
                                         {"0123453", false},
                                         {"12+4567", false},
                                         {"A234567", false}});
  // 1234567: 28 mod 9 = 1.
  ExpectTable(ValidateAuthorityPrescriptionNumber,
              {{"12345671", true}, {"12345672", false}, {"1234567", false}});
}

TEST(HL7ValidatorsTest, NewZealandProviderIndexIdentifiers) {
  // F: B-index 6; 7*6 + 6*1 + 5*2 + 4*3 + 3*4 + 2*5 = 92, 92 mod 11 = 4 -> "D".
  ExpectTable(IsNZHPIOrgOrFacility,
              {{"F12345-D", true}, {"F12345-E", false}, {"G12345-D", false}, {"F1I345-D", false}});
  EXPECT_TRUE(IsNZHPIFacility("F12345-D"));
  EXPECT_FALSE(IsNZHPIOrganisation("F12345-D"));
  // 1?AAAA: 6 + 5+4+3+2 = 20, 20 mod 11 = 9 -> check 2.
  ExpectTable(IsNZHPICPN,
              {{"12AAAA", true}, {"13AAAA", false}, {"02AAAA", false}, {"12AAIA", false}});
  ExpectTable(IsNZCPNAtOrgOrFacility, {{"12AAAA@F12345-D", true}, {"12AAAA@F12345-E", false}});
  int32_t kind = 0;
  EXPECT_TRUE(GetProviderNumberKind("12AAAA@F12345-D", kind));
  EXPECT_EQ(kind, 7);
}

TEST(HL7ValidatorsTest, TheMakersIdentifiersRoundTrip) {
  const std::string generated = GenerateOrvaneID("Mary-Ann", "O'Brien", "4000", 1234);
  ASSERT_EQ(generated.size(), 11u);
  EXPECT_EQ(generated.substr(0, 6), "MO9999");
  EXPECT_TRUE(ValidateOrvaneID(generated, false));
  int32_t kind = 0;
  EXPECT_FALSE(GetProviderNumberKind(generated, kind)) << "the generated form is not routable";
  EXPECT_EQ(kind, 3);
  EXPECT_TRUE(isValidProviderID(generated));
  std::string broken = generated;
  broken[10] = broken[10] == '0' ? '1' : '0';
  EXPECT_FALSE(ValidateOrvaneID(broken, false));

  // The short form drops the zeros of the middle part and comes back whole.
  const std::string withZeros = GenerateOrvaneID("Al", "Bo", "", 5);  // middle "005"
  const std::string shortForm = ConvertOrvaneIDShortForm(withZeros);
  EXPECT_EQ(shortForm.size(), 9u);
  EXPECT_TRUE(ValidateOrvaneID(shortForm, true));
  EXPECT_FALSE(ValidateOrvaneID(shortForm, false));
  EXPECT_EQ(ConvertOrvaneIDFullForm(shortForm), withZeros);
  EXPECT_FALSE(ValidateOrvaneID(withZeros + "0", true)) << "12 characters";
  EXPECT_THROW(ConvertOrvaneIDFullForm("nonsense"), EAssertionFailed);

  EXPECT_FALSE(ValidateOrvaneIDWithData(generated, "Mary", "OBrien", "4000"))
      << "the generated form never carries a postcode";
  EXPECT_THROW(ValidateOrvaneIDWithData(generated, "M", "O", "40A0"), EOVNumber);
}

TEST(HL7ValidatorsTest, TextFormsMatchTheWholeTextAndRefuseControlCharacters) {
  ExpectTable(IsGUID, {
                          {"6B61A9A7-82DA-4AF3-A298-28928CE21724", true},
                          {"{6b61a9a7-82da-4af3-a298-28928ce21724}", true},
                          {"6B61A9A782DA4AF3A29828928CE21724", true},
                          {"{6B61A9A782DA4AF3A29828928CE21724}", true},
                          {"x\n6B61A9A7-82DA-4AF3-A298-28928CE21724", false},
                          {"6B61A9A7-82DA-4AF3-A298-28928CE21724\n", false},
                          {"\n", false},
                          {"x", false},
                          {"{6B61A9A7-82DA-4AF3-A298-28928CE21724", false},
                          {"7D3E3682-91V6-11O2-8D2A-444553540000", false},
                      });
  ExpectTable(IsDNSName, {{"lab.example.org", true},
                          {"a_b-c.d", true},
                          {"localhost", false},
                          {"lab.example.org\nevil", false},
                          {"evil\nlab.example.org", false},
                          {"lab..org", false}});
  ExpectTable(IsOID, {{"1.2.36.1.2001.1003.0", true},
                      {"2.0", true},
                      {"3.1", false},
                      {"1.02", false},
                      {"1", false},
                      {"1.2\n", false}});
  ExpectTable(ValidateEmailSMTPAddress, {{"results@lab.example.org", true},
                                         {"a@b", false},
                                         {"a b@c.d", false},
                                         {"x@y.z\r\nRCPT TO:<evil@e.f>", false}});
  // Long input is refused quickly, not matched at length.
  EXPECT_FALSE(IsDNSName(std::string(100000, 'a') + ".org"));
}

TEST(HL7ValidatorsTest, DatesOfBirth) {
  int year, month, day;
  DecodeDate(Date(), year, month, day);
  auto yearsAgo = [&](int years) { return HL7DTEncode(year - years, month, day); };
  struct TCase {
    std::string Date;
    bool Valid;
    int Errors;
    int Level;
  };
  const TCase cases[] = {
      {yearsAgo(40), true, 0, 0},   {yearsAgo(100), true, 1, 1}, {yearsAgo(125), true, 1, 1},
      {yearsAgo(126), false, 1, 3}, {"", false, 1, 3},           {"2024AB", false, 1, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Date);
    TkxErrorList errors;
    EXPECT_EQ(CheckDateOfBirth(c.Date, &errors, false), c.Valid);
    ASSERT_EQ(errors.Count(), c.Errors);
    if (c.Errors) {
      EXPECT_EQ(errors.Items(0).Kind, c.Level);
    }
  }
  EXPECT_TRUE(CheckDateOfBirth("", nullptr, true));
  TkxErrorList errors;
  CheckDateOfBirth(yearsAgo(126), &errors, true);
  EXPECT_NE(errors.Items(0).Message.find(") was over 126 years ago."), std::string::npos);
}

TEST(HL7ValidatorsTest, HDValues) {
  struct TCase {
    const char* NameSpace;
    const char* UniversalID;
    const char* Type;
    bool Valid;
    const char* Message;
  };
  const TCase cases[] = {
      {"", "1.2.3", "ISO", true, ""},
      {"", "1.2.3", "", false, ""},
      {"LAB", "1.2.3", "ISO", true, ""},
      {"LAB", "1.2.x", "ISO", false, "Universal ID is not valid OID"},
      {"LAB", "1.2.36.1.2001.1003.0.8003620000000004", "ISO", false,
       "Universal ID contains prefix '1.2.36.1.2001.1003.0.' but last dot part is not a valid "
       "HPIO OID"},
      {"8003620000000005", "1.2.36.1.2001.1003.0.8003620000000005", "ISO", true, ""},
      {"8003620000000004", "1.2.36.1.2001.1003.0.8003620000000004", "ISO", false,
       "Universal ID contains prefix '1.2.36.1.2001.1003.0.' but last dot part is not a valid "
       "HPIO OID"},
      {"8003620000000005", "1.2.3", "ISO", false,
       "Namespace ID and Universal ID fields mismatch. When HPIO is specified in Namespace ID, "
       "the Universal ID must be of the form 1.2.36.1.2001.1003.0.800362XXXXXXXXXX"},
      {"8003620000000005", "1.2.36.1.2001.1003.0.8003620000000005", "DNS", false,
       "When HPIO is specified in Namespace ID, the Universal ID Type must be 'ISO'"},
      {"8003620000000005", "", "", false,
       "Namespace ID and Universal ID fields mismatch. When HPIO is specified in Namespace ID, "
       "the Universal ID must be of the form 1.2.36.1.2001.1003.0.800362XXXXXXXXXX"},
      {"LAB", "6B61A9A7-82DA-4AF3-A298-28928CE21724", "GUID", true, ""},
      {"LAB", "not-a-guid", "GUID", false, "Universal ID is not a valid GUID"},
      {"LAB", "lab.example.org", "DNS", true, ""},
      {"LAB", "lab", "DNS", false, "Universal ID is not a valid DNS name"},
      {"LAB", "1.2.36.1.2001.1003.0.8003620000000005", "L", false, ""},
      {"LAB", "anything", "L", true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.NameSpace) + "^" + c.UniversalID + "^" + c.Type);
    TDefaultHD hd(c.NameSpace, c.UniversalID, c.Type);
    std::string message = "stale";
    EXPECT_EQ(ValidateHD(&hd, message), c.Valid);
    EXPECT_EQ(message, c.Message);
    EXPECT_EQ(IsValidHD(&hd), c.Valid);
  }
  std::string message;
  EXPECT_FALSE(ValidateHD(nullptr, message));
}

TEST(HL7ValidatorsTest, AssignedValues) {
  auto xcn = test::XCN("", "", "");
  EXPECT_FALSE(IsXCNAssigned(xcn.get()));
  EXPECT_TRUE(IsNameEmpty(xcn.get()));
  xcn->SetDegree("MD");
  EXPECT_FALSE(IsNameEmpty(xcn.get()));
  EXPECT_FALSE(IsXPNAssigned(xcn.get()));
  xcn->SetIDNumber(std::string(179, '1'));
  EXPECT_TRUE(IsXCNAssigned(xcn.get()));
  EXPECT_FALSE(IsCompleteXCN(xcn.get())) << "no family name";
  xcn->SetFamilyName("Smith");
  EXPECT_TRUE(IsCompleteXCN(xcn.get()));
  xcn->SetIDNumber(std::string(180, '1'));
  EXPECT_FALSE(IsCompleteXCN(xcn.get()));
  EXPECT_FALSE(IsCEAssigned(nullptr));
  EXPECT_TRUE(IsCEAssigned(test::CE("", "", "L").get()));

  auto cx = test::Make<test::TStoredCX>();
  cx->SetIDNumber(" _ ");
  EXPECT_FALSE(IsValidCX(cx.get()));
  EXPECT_TRUE(IsCXIDAssigned(cx.get()));
  auto hic = test::Make<test::TStoredHD>();
  hic->SetNameSpaceID("AUSHIC");
  cx->SetAssigningAuthority(hic);
  cx->SetIdentifierTypeCode("MC");
  cx->SetIDNumber("2123 45670 1");
  EXPECT_TRUE(IsValidCX(cx.get()));
  cx->SetIDNumber("2123 45671 1");
  EXPECT_FALSE(IsValidCX(cx.get())) << "a Medicare number must pass its check";
  cx->SetIdentifierTypeCode("MR");
  EXPECT_TRUE(IsValidCX(cx.get()));
}

}  // namespace
}  // namespace kx
