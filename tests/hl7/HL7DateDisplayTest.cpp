// Partial HL7 dates and times shown through display formats, format tokens,
// and dates typed by people read back as HL7 dates.
#include <gtest/gtest.h>

#include "core/errors/Exceptions.h"
#include "hl7/HL7DateDisplay.h"
#include "hl7/HL7DateTime.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

using test::MessageOf;

TEST(HL7DateDisplayTest, PartialValuesDropTheFormatPartsOfMissingFields) {
  struct TCase {
    const char* Value;
    const char* Format;
    const char* Text;
  };
  for (const TCase& c : {
           TCase{"20240305", "dd/mm/yyyy", "05/03/2024"},
           TCase{"202403", "dd/mm/yyyy", "03/2024"},
           TCase{"2024", "dd/mm/yyyy", "2024"},
           TCase{"202403", "mmmm yyyy", "March 2024"},
           TCase{"202403", "d-mmm-yy", "Mar-24"},
           TCase{"", "dd/mm/yyyy", ""},
       })
    EXPECT_EQ(HL7DTToDisplayString(c.Value, c.Format), c.Text) << c.Value << " " << c.Format;
  // "?" stands for the configured date separator ("/" without a framework).
  EXPECT_EQ(HL7DTToDisplayString("20240305", "dd?mm?yyyy"), "05/03/2024");

  for (const TCase& c : {
           TCase{"202403051430", "dd/mm/yyyy hh:nn:ss", "05/03/2024 14:30"},
           TCase{"20240305", "dd/mm/yyyy hh:nn", "05/03/2024"},
           TCase{"2024030514", "dd/mm/yyyy hh:nn", "05/03/2024 14:00"},
           TCase{"20240305143005.25", "hh:nn:ss.zzz", "14:30:05.250"},
           TCase{"2024030514+1000", "d.m.yyyy hh:nn", "5.3.2024 14:00"},
           TCase{"20241305", "dd/mm/yyyy", "Invalid date"},
           TCase{"abc", "dd/mm/yyyy", "Invalid date"},
       })
    EXPECT_EQ(HL7TSToDisplayString(c.Value, c.Format), c.Text) << c.Value << " " << c.Format;
  EXPECT_EQ(HL7TSToDisplayStringEx("20241305", "dd/mm/yyyy", DefaultFormatSettings(), true),
            "Invalid Date");
  EXPECT_EQ(MessageOf<EHL7DateTimeConversion>([] {
              HL7TSToDisplayStringEx("20241305", "dd/mm/yyyy", DefaultFormatSettings(), false);
            }),
            "The date is invalid");

  SetShowTimeZone(true);
  EXPECT_EQ(HL7TSToDisplayString("202403051430+1000", "hh:nn"), "14:30 (+1000)");
  SetShowTimeZone(false);
  EXPECT_EQ(HL7TSToDisplayString("202403051430+1000", "hh:nn"), "14:30");

  EXPECT_EQ(HL7TMToDisplayString("1430", "hh:nn:ss"), "14:30");
  EXPECT_EQ(HL7TSToShortDateText("20240305143000"), "05/03/2024");
  EXPECT_EQ(HL7TSToShortDateText("2024133"), "");
  EXPECT_EQ(HL7TMToDisplayString("14", "hh:nn"), "14:00");
}

TEST(HL7DateDisplayTest, FormatTokens) {
  EXPECT_EQ(TokeniseDateFormat("'on' dd/mm/yyyy hh:nn am/pm"),
            (std::vector<std::string>{"'on'", " ", "dd", "/", "mm", "/", "yyyy", " ", "hh", ":",
                                      "nn", " ", "am/pm"}));
  EXPECT_EQ(TrimDateFormat("(dd/mm)"), "dd/mm");
  EXPECT_EQ(TrimDateFormat("--"), "");
  std::vector<std::string> tokens = {"dd", "/", "", "/", "yyyy"};
  RemoveOrphanSeparator(tokens, 2);
  EXPECT_EQ(tokens, (std::vector<std::string>{"dd", "", "", "/", "yyyy"}));
  for (const char* format : {"dd 'unterminated", "dd ax"}) {
    const std::string message =
        MessageOf<EHL7DateTimeConversion>([&] { TokeniseDateFormat(format); });
    EXPECT_TRUE(message.starts_with("Invalid date format string at position ")) << message;
    EXPECT_TRUE(message.ends_with(std::string("\r\n") + format)) << message;
  }
}

TEST(HL7DateDisplayTest, TypedDatesBecomeHL7Dates) {
  struct TCase {
    const char* Text;
    const char* DT;
  };
  for (const TCase& c :
       {TCase{"5/3/24", "20240305"}, TCase{"5-3-45", "19450305"}, TCase{"5.3.38", "20380305"},
        TCase{"03/2024", "202403"}, TCase{" 5 / 3 / 2024 ", "20240305"}, TCase{"2024", "2024"},
        TCase{"", ""}, TCase{"5/3/39", "19390305"}})
    EXPECT_EQ(DateStrToHL7DTInYear(c.Text, true, false, 2024), c.DT) << c.Text;

  struct TError {
    const char* Text;
    const char* Message;
  };
  for (const TError& e : {
           TError{"5/3/202", "Invalid year \"202\""},
           TError{"5/3/4", "Invalid year \"4\""},
           TError{"5//2024", "'5//2024' is not a valid date"},
           TError{"1/5/3/2024", "'1/5/3/2024' is not a valid date"},
           TError{"31/2/2024", "Invalid date \"31/2/2024\""},
           TError{"5/13/2024", "Invalid date \"5/13/2024\""},
       })
    EXPECT_EQ(
        MessageOf<EHL7DateTimeConversion>([&] { DateStrToHL7DTInYear(e.Text, true, false, 2024); }),
        e.Message)
        << e.Text;
  EXPECT_EQ(
      MessageOf<EHL7DateTimeConversion>([] { DateStrToHL7DTInYear("5/3/24", false, false, 2024); }),
      "\"24\" invalid. Use a 4-digit year.");
  EXPECT_THROW(DateStrToHL7DTInYear("x/3/2024", true, false, 2024), EConvertError);
  EXPECT_EQ(DateStrToHL7DTInYear("5/3/2024", true, true, 2024), "20240305" + HL7LocalTimeZone());

  std::string day, month, year, error;
  EXPECT_TRUE(ScanDateStr_withError("5/3/24", day, month, year, error));
  EXPECT_EQ(day + "|" + month + "|" + year, "5|3|24");
}

TEST(HL7DateDisplayTest, CompletingMedicalDirectorDatesAndMinutes) {
  int year, month, day;
  DecodeDate(Date(), year, month, day);
  const std::string m = std::to_string(month), y = std::to_string(year);
  EXPECT_EQ(AutoCompleteDate("5", false), "5/" + m + "/");
  EXPECT_EQ(AutoCompleteDate("5/3", false), "5/3/" + y);
  EXPECT_EQ(AutoCompleteDate("", false), std::to_string(day) + "/");
  EXPECT_EQ(AutoCompleteDate("5/3/2020", false), "5/3/2020");
  EXPECT_EQ(AutoCompleteDate("1/2/3/4", true), "1/2/3/4");
  EXPECT_TRUE(AutoCompleteDate("5/3/2020", true).starts_with("5/3/2020 "));

  EXPECT_EQ(MedicalDirectorDateToHL7DT(" 5 march 24 "), "20240305");
  EXPECT_EQ(MedicalDirectorDateToHL7DT("5 March 1999"), "19990305");
  for (const char* text : {"32 March 2024", "5 Marc 2024", "5 March 0", "5 March", "x March 2024"})
    EXPECT_EQ(MedicalDirectorDateToHL7DT(text), "") << text;
  EXPECT_THROW(MedicalDirectorDateToHL7DT("31 February 2024"), EConvertError);
  EXPECT_EQ(LongMonthStringtoMonth("DECEMBER"), 12);
  EXPECT_EQ(LongMonthStringtoMonth("Dec"), 0);

  // Hours are the whole hours of the minutes; a day and an hour is the limit.
  struct TCase {
    int32_t Minutes;
    const char* TM;
  };
  for (const TCase& c : {TCase{570, "0930"}, TCase{0, "0000"}, TCase{1439, "2359"},
                         TCase{1440, "2400"}, TCase{1499, "2459"}})
    EXPECT_EQ(MinutesToHL7TM(c.Minutes), c.TM) << c.Minutes;
  for (int32_t minutes : {1500, 1501, 1560, -1})
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] {
                MinutesToHL7TM(minutes);
              }).rfind("Hour is out of range - Minutes was: " + std::to_string(minutes), 0),
              0u)
        << minutes;
  EXPECT_EQ(HL7TMtoMinutes("0930"), 570);
  EXPECT_EQ(HL7TMtoMinutes("09"), 540);
  EXPECT_EQ(HL7TMtoMinutes("9"), 0);

  EXPECT_EQ(HL7TMtoOBXDisplayString("0130"), "1 hrs 30 mins ");
  EXPECT_EQ(HL7TMtoOBXDisplayString("000045"), "0 mins 45 secs ");
  EXPECT_EQ(HL7TMtoOBXDisplayString("0000"), "");
}

}  // namespace
}  // namespace kx
