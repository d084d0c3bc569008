// The PIT listing: the column helpers, and the reader over a three-report
// listing checked in under tests/data/pit, with every failure of a broken
// listing and the parsing of names, addresses, telephones and result text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Validators.h"
#include "hl7/PITFile.h"
#include "hl7/PITFormat.h"
#include "support/Files.h"

namespace kx {
namespace {

std::string PITListing() {
  return test::ReadFileBytes(test::TestDataPath("pit/three-reports.pit"));
}

std::vector<std::string> ListingLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  return lines;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(PITFormat, ColumnsAndDates) {
  EXPECT_EQ(MadPad("ABC", 5), "ABC  ");
  EXPECT_EQ(MadPad("ABCDEFG", 5), "ABCDE");
  EXPECT_EQ(MadPad("", 3), "   ");
  const TDateTime when = EncodeDate(2020, 2, 3) + (9 * 60 + 30) / 1440.0;
  EXPECT_EQ(PathDateText(when), "03/02/2020");
  EXPECT_EQ(PathTimeText(when), "09:30:00");
  EXPECT_EQ(PathShortTimeText(when), "09:30");
  EXPECT_EQ(PathDateText(HL7NullDate), std::string(10, ' '));
  EXPECT_EQ(PathTimeText(HL7NullDate), std::string(8, ' '));
  EXPECT_EQ(PITDashRule(TPITLineCode::ReportListEnd), "029 " + std::string(75, '-'));
  EXPECT_EQ(PITLineCodeOf("021 x"), 21);
  EXPECT_EQ(PITLineCodeOf("ABC x"), -1);
  EXPECT_EQ(PITLineCodeOf("02"), -1);
  const struct {
    const char* Text;
    TDateTime Expected;
  } dates[] = {{" 03/02/2020 ", EncodeDate(2020, 2, 3)},
               {"03-02-2020", EncodeDate(2020, 2, 3)},
               {"03022020", HL7NullDate},
               {"31/02/2020", HL7NullDate},
               {"", HL7NullDate}};
  for (const auto& d : dates) {
    TDateTime value = 0;
    EXPECT_EQ(PITReadDate(d.Text, value), d.Expected != HL7NullDate) << d.Text;
    EXPECT_EQ(value, d.Expected) << d.Text;
  }
}

TEST(PITFile, ReadsHeaderDoctorsAndReportList) {
  ASSERT_TRUE(ValidateProviderNumber("2426621B"));
  TPITFile file;
  file.LoadFromText(PITListing());
  const TPITHeader& h = file.Header();
  EXPECT_EQ(h.LabName, "NORTHSIDE PATHOLOGY");
  EXPECT_EQ(h.HeaderDate, EncodeDate(1996, 7, 1));
  EXPECT_EQ(file.RunNumber(), 42);
  EXPECT_EQ(h.CreationDate, EncodeDate(2026, 12, 17));
  EXPECT_EQ(h.SurgeryCode, "OV");
  EXPECT_EQ(h.FirstDate, EncodeDate(2020, 2, 1));
  EXPECT_EQ(h.LastTime, "09:30:00");
  EXPECT_TRUE(file.Warnings().empty());
  ASSERT_EQ(h.Doctors.size(), 1u);
  EXPECT_EQ(h.Doctors[0].Prefix, "Dr") << "the name-prefix form";
  EXPECT_EQ(h.Doctors[0].GivenName, "JOHN");
  EXPECT_EQ(h.Doctors[0].MiddleName, "A");
  EXPECT_EQ(h.Doctors[0].FamilyName, "SMITH");
  EXPECT_EQ(h.Doctors[0].ProviderNumber, "2426621B");
  ASSERT_EQ(h.Patients.size(), 3u);
  EXPECT_EQ(h.Patients[0].FamilyName, "CITIZEN");
  EXPECT_EQ(h.Patients[0].GivenName, "JANE");
  EXPECT_EQ(h.Patients[0].MiddleName, "MARY");
  EXPECT_EQ(h.Patients[1].LabReference, "L200");
  EXPECT_EQ(h.Patients[1].TestName, "histopathology");
  EXPECT_EQ(file.ConversionErrors(), 0);
}

TEST(PITFile, ReadsReportBlocks) {
  TPITFile file;
  file.LoadFromText(PITListing());
  ASSERT_EQ(file.RecordCount(), 3);
  const TPITRecord& a = file.Records(0);
  EXPECT_EQ(a.FamilyName, "CITIZEN");
  EXPECT_EQ(a.MiddleName, "MARY");
  EXPECT_EQ(a.Address.Street, "12 SMITH STREET");
  EXPECT_EQ(a.Address.Suburb, "NEWTOWN");
  EXPECT_EQ(a.Address.State, "QLD");
  EXPECT_EQ(a.Address.Postcode, "4000");
  EXPECT_EQ(a.BirthDate, EncodeDate(1980, 3, 15));
  EXPECT_EQ(a.AgeUnit, "Y");
  EXPECT_EQ(a.AgeNumber, 39);
  EXPECT_EQ(a.Phone.AreaCode, "07");
  EXPECT_EQ(a.Phone.Number, "33334444");
  EXPECT_EQ(a.MedicareNumber, "2123456701");
  EXPECT_EQ(a.LabCode, "OV");
  EXPECT_EQ(a.LabReference, "L100");
  EXPECT_EQ(a.CollectionDate, EncodeDate(2020, 2, 1));
  EXPECT_EQ(a.CollectionTime, "08:15");
  EXPECT_EQ(a.TestCategory, "U");
  EXPECT_EQ(a.NormalIndicator, "Y");
  EXPECT_FALSE(a.Confidential);
  EXPECT_EQ(a.Addressee.ProviderNumber, "2426621B");
  ASSERT_EQ(a.CopyTo.size(), 1u);
  EXPECT_EQ(a.CopyTo[0].FamilyName, "JONES");
  // Unknown provider numbers become the placeholder; known doctors lend theirs.
  EXPECT_EQ(a.ReferringDoctor.ProviderNumber, "2426621B");
  EXPECT_EQ(a.GetResultText({}), "\x02HAEMOGLOBIN\x03   140 g/L\r\nWCC 5.0\r\n");
  EXPECT_EQ(a.RawLines.front().substr(0, 3), "100");
  EXPECT_EQ(a.RawLines.back().substr(0, 3), "319");
  EXPECT_EQ(a.GetRawText(), JoinedLines(a.RawLines));

  const TPITRecord& b = file.Records(1);
  EXPECT_TRUE(b.Confidential) << "\"t\" reads as confidential";
  EXPECT_EQ(b.Address.Street, "12 SMITH STREET");
  EXPECT_EQ(b.Address.Suburb, "NEWTOWN");
  EXPECT_EQ(b.Phone.AreaCode, "");
  EXPECT_EQ(b.Phone.Number, "33334444");
  EXPECT_EQ(b.AgeUnit, "D");
  EXPECT_EQ(b.AgeNumber, 20);
  // An unclosed bold is closed before the final line break; phrases are marked.
  EXPECT_EQ(b.GetResultText({"Microscopic:"}),
            "\x02Microscopic:\x03 normal tissue\r\n\x02Unclosed bold\x03\r\n");
  EXPECT_EQ(file.Records(2).GetResultText({}), "");
  EXPECT_EQ(file.Records(2).Address.Street, "NOT");
}

TEST(PITFile, NamesAddressesAndPhones) {
  TPITDoctor doctor;
  doctor.SetName("JOHN SMITH");
  EXPECT_EQ(doctor.Prefix, "DR");
  EXPECT_EQ(doctor.GivenName, "JOHN");
  EXPECT_EQ(doctor.FamilyName, "SMITH");
  doctor.SetName("Dr Smith, Dr. John");
  EXPECT_EQ(doctor.NameForm, 1);
  EXPECT_EQ(doctor.FamilyName, "DR SMITH");
  EXPECT_EQ(doctor.GivenName, "JOHN");
  doctor.SetProviderNumber("not a number");
  EXPECT_EQ(doctor.ProviderNumber, "0000000Y");
  doctor.SetName("   ");
  EXPECT_TRUE(doctor.IsNameEmpty());

  TPITPatient patient;
  patient.SetName("Smith,John Paul");
  EXPECT_EQ(patient.FamilyName, "SMITH");
  EXPECT_EQ(patient.GivenName, "JOHN");
  EXPECT_EQ(patient.MiddleName, "PAUL");

  const struct {
    const char* Text;
    const char* Street;
    const char* Suburb;
    const char* State;
    const char* Postcode;
  } addresses[] = {
      {"12 Smith Street Newtown QLD 4000", "12 SMITH STREET", "NEWTOWN", "QLD", "4000"},
      {"5 Long Rd, Upper Hill, NSW, 2000", "5 LONG RD", "UPPER HILL", "NSW", "2000"},
      {"Unit 3 Harbourview 123", "UNIT 3 HARBOURVIEW", "123", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : addresses) {
    TPITAddress address;
    address.Parse(c.Text);
    EXPECT_EQ(address.Street, c.Street) << c.Text;
    EXPECT_EQ(address.Suburb, c.Suburb) << c.Text;
    EXPECT_EQ(address.State, c.State) << c.Text;
    EXPECT_EQ(address.Postcode, c.Postcode) << c.Text;
  }
  EXPECT_EQ(TPITRecord::ParseTime("10:30"), (10 * 60 + 30) / 1440.0);
  EXPECT_EQ(TPITRecord::ParseTime("xx:yy"), 0.0);
}

// A listing with one line changed, removed or added.
std::string EditedListing(const std::function<void(std::vector<std::string>&)>& edit) {
  auto lines = ListingLines(PITListing());
  edit(lines);
  return JoinedLines(lines);
}

size_t LineIndexOfCode(const std::vector<std::string>& lines, const std::string& code,
                       int nth = 0) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(code, 0) == 0 && nth-- == 0) return i;
  ADD_FAILURE() << "no line " << code;
  return 0;
}

TEST(PITFile, BrokenListingsFailClearly) {
  const struct {
    const char* Name;
    std::string Text;
    const char* Error;
  } cases[] = {
      {"too short", "001 X\r\n002\r\n", "Input file too short"},
      {"more reports than entries", EditedListing([](auto& l) {
         l.erase(l.begin() + static_cast<long>(LineIndexOfCode(l, "021")));
       }),
       "Actual and expected result numbers are different"},
      {"patient name without comma", EditedListing([](auto& l) {
         auto& line = l[LineIndexOfCode(l, "021")];
         line[line.find(',')] = ' ';
       }),
       "No comma in PIT Header (L:1177)"},
      {"code 30 to 99 in the report list", EditedListing([](auto& l) {
         l.insert(l.begin() + static_cast<long>(LineIndexOfCode(l, "029")), "050 x");
       }),
       "Error parsing Patient Header in PIT file"},
      {"no terminator", EditedListing([](auto& l) { l.resize(LineIndexOfCode(l, "390", 2)); }),
       "No file terminator"},
      {"no report at all", EditedListing([](auto& l) {
         const std::string last = l.back();
         l.resize(LineIndexOfCode(l, "029") + 1);
         l.push_back(last);
       }),
       "No file terminator"},
      {"ends in the header", "001 X\r\n002\r\n003\r\n", "no initial header terminator"},
      {"ends in the doctor list", "001 X\r\n009 -\r\n010 DR A B\r\n",
       "no Surgery Doctor header terminator"},
      {"ends in the report list", "001 X\r\n009\r\n019\r\n021 R           CITIZEN,JANE\r\n",
       "no Patient Header terminator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPITFile file;
    try {
      file.LoadFromText(c.Text);
      ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
    }
  }
}

TEST(PITFile, TolerantReadings) {
  // No 009: a warning; no 021 lines: every report makes its own entry; a line
  // with a letter code is ignored; the last 999 may be missing after a 399.
  const std::string text = EditedListing([](auto& l) {
    l.erase(l.begin() + static_cast<long>(LineIndexOfCode(l, "009")));
    while (true) {
      bool removed = false;
      for (size_t i = 0; i < l.size(); ++i)
        if (l[i].rfind("021", 0) == 0) {
          l.erase(l.begin() + static_cast<long>(i));
          removed = true;
          break;
        }
      if (!removed) break;
    }
    l.insert(l.begin() + static_cast<long>(LineIndexOfCode(l, "201")), "ABC not a code");
    l.pop_back();
  });
  TPITFile file;
  file.LoadFromText(text);
  EXPECT_EQ(file.Warnings(), std::vector<std::string>{"No Line 009 to separate Header"});
  ASSERT_EQ(file.RecordCount(), 3);
  ASSERT_EQ(file.Header().Patients.size(), 3u);
  EXPECT_EQ(file.Header().Patients[2].FamilyName, "ROE");
  EXPECT_EQ(file.Header().Patients[2].TestName, "LIPIDS");
  EXPECT_EQ(file.Records(0).Specimen, "BLOOD");
}

TEST(PITFile, UnreadableHeaderDatesTakeTheDefault) {
  const std::string text = EditedListing([](auto& l) { l[0].replace(66, 10, "99/99/9999"); });
  TPITFile file;
  file.LoadFromText(text, EncodeDate(2021, 5, 6));
  EXPECT_EQ(file.Header().HeaderDate, EncodeDate(2021, 5, 6));
  EXPECT_EQ(file.ConversionErrors(), 1);
}

}  // namespace
}  // namespace kx
