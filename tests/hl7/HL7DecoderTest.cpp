#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HL7Cursor.h"
#include "core/errors/Exceptions.h"
#include "core/text/StringBuffer.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7FTConverter.h"
#include "platform/StringList.h"

namespace kx {
namespace {

THL7_MessagePtr DecoderParse(const std::string& text, bool readDelimiters = false) {
  auto message = THL7_Message::Create();
  message->SetReadDelimitors(readDelimiters);
  message->SetHL7MessageString(text);
  return message;
}

using test::ValueAt;

void DecoderWrite(THL7_Message& m, int seg, int field, int rep, int comp, int sub,
                  const std::string& value) {
  test::MoveTo(m, seg, field, rep, comp, sub);
  m.SetValue(value);
}

// Builds every segment's tree, so that encoding goes through the trees
// instead of the received text.
void DecoderBuildTrees(THL7_Message& m) {
  for (int i = 0; i < m.SegmentCount(); ++i) (void)m.SegmentFields(i);
}

const std::string MSH = "MSH|^~\\&|APP|FAC|||20240316123000||ORU^R01|1|P|2.3.1";

// ---------------------------------------------------------------------------
// Parse errors

struct TParseErrorCase {
  const char* Name;
  std::string Text;
  bool ReadDelimiters;
  const char* ClassName;
  std::string Message;
};

class ParseErrorTest : public ::testing::TestWithParam<TParseErrorCase> {};

TEST_P(ParseErrorTest, RaisesThePartsErrorAndLeavesTheMessageEmpty) {
  const auto& c = GetParam();
  auto message = THL7_Message::Create();
  message->SetReadDelimitors(c.ReadDelimiters);
  message->SetHL7MessageString(MSH + "\rPID|1");
  const int32_t before = message->ChangeCount();
  try {
    message->SetHL7MessageString(c.Text);
    FAIL() << "no error for " << c.Name;
  } catch (const EHL7ParserException& e) {
    EXPECT_EQ(e.ClassName(), c.ClassName);
    EXPECT_EQ(e.Message(), c.Message);
    EXPECT_EQ(e.RaisedBy(), "THL7_Message");
  }
  EXPECT_EQ(message->SegmentCount(), 0);
  EXPECT_GT(message->ChangeCount(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, ParseErrorTest,
    ::testing::Values(
        TParseErrorCase{"Empty", "", false, "EHL7ParserTooFewSegmentsException",
                        "Invalid Message, too few segments"},
        TParseErrorCase{"BlankLines", " \r\n\t\r  ", false, "EHL7ParserTooFewSegmentsException",
                        "Invalid Message, too few segments"},
        TParseErrorCase{"NoHeader", "PID|1\r" + MSH, false, "EHL7ParserNoMSHFHSException",
                        "No MSH/FHS at start of message"},
        TParseErrorCase{"NoHeaderAtAll", "ZZZ|1\rBTS|1", false, "EHL7ParserNoMSHFHSException",
                        "No MSH/FHS at start of message"},
        TParseErrorCase{"NulWithTextAfterIt", MSH + "\rPID|1\r" + std::string(1, '\0') + "ZZZ|x",
                        false, "EHL7ParserException",
                        "NUL character at position 60 of the message"},
        TParseErrorCase{"ShortLine", MSH + "\rPI\rOBX|1", false,
                        "EHl7ParserSegmentTooShortException", "Segment PI  too short"},
        TParseErrorCase{"ShortHeader", "MSH|^~", false, "EHl7ParserInvalidSegmentTooShortException",
                        "Invalid MSH - too short"},
        TParseErrorCase{"ShortBatchHeader", MSH + "\rBHS|^~\\&", false,
                        "EHl7ParserInvalidSegmentTooShortException", "Invalid BHS - too short"},
        // Delimiter sets that cannot be read safely: two delimiters that are
        // the same character would move every field without a word.
        TParseErrorCase{"RepeatedEncodingCharacter", "MSH|^^\\&|APP", false,
                        "EHl7ParserInvalidDelimitersInMSHFHSException",
                        "Invalid delimilters in MSH/FHS Segment"},
        TParseErrorCase{"SubComponentEqualsRepetition", "MSH|^~\\~|A^B|C~D\rPID|x^y&z", true,
                        "EHl7ParserInvalidDelimitersInMSHFHSException",
                        "Invalid delimilters in MSH/FHS Segment"},
        TParseErrorCase{"ComponentEqualsField", "MSH||~\\&|x&y|z~w\rPID|a&b", true,
                        "EHl7ParserInvalidDelimitersInMSHFHSException",
                        "Invalid delimilters in MSH/FHS Segment"},
        TParseErrorCase{"TwoEncodingCharacters", "MSH|^~|APP", true,
                        "EHl7ParserInvalidDelimitersInMSHFHSException",
                        "Invalid delimilters in MSH/FHS Segment"},
        TParseErrorCase{"SixEncodingCharacters", "MSH|^~\\&#$|APP", true,
                        "EHl7ParserInvalidDelimitersInMSHFHSException",
                        "Invalid delimilters in MSH/FHS Segment"},
        TParseErrorCase{"LowerCaseHeaderWithRepeatedDelimiter", "msh|^^\\&|APP", true,
                        "EHl7ParserInvalidDelimitersInMSHFHSException",
                        "Invalid delimilters in MSH/FHS Segment"},
        TParseErrorCase{"OtherSeparatorNotRead", "MSH#^~\\&#APP", false,
                        "EHL7ParserFieldSeparatorNotFoundException",
                        "Field separator not found after segment name"},
        TParseErrorCase{"SegmentWithoutSeparator", MSH + "\rPIDX1", false,
                        "EHL7ParserFieldSeparatorNotFoundException",
                        "Field separator not found after segment name"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DecoderParse, LineEndsReadAlikeBlankLinesAndTrailingNulsAreSkipped) {
  const std::string expected = MSH + "\rPID|1|X\rOBX|1|ST\r";
  for (const std::string& text :
       {MSH + "\rPID|1|X\rOBX|1|ST", MSH + "\nPID|1|X\nOBX|1|ST\n",
        MSH + "\r\nPID|1|X\r\nOBX|1|ST\r\n", "\r\n \r" + MSH + "\rPID|1|X\nOBX|1|ST\r\n\r\n  ",
        // Blank lines between segments, whatever their line ends.
        MSH + "\r\rPID|1|X\n\rOBX|1|ST", MSH + "\r\n\r\n  \t \rPID|1|X\r \nOBX|1|ST",
        // NUL padding after the message.
        MSH + "\rPID|1|X\rOBX|1|ST\r" + std::string(3, '\0') + "\r\n"}) {
    auto message = DecoderParse(text);
    EXPECT_EQ(message->SegmentCount(), 3);
    EXPECT_EQ(message->GetHL7MessageString(), expected);
  }
}

TEST(DecoderParse, LowerCaseHeaderIsReadAsAHeader) {
  // Read as any other segment, its encoding characters would split like a
  // field and every field would move.
  for (const bool readDelimiters : {false, true}) {
    auto message = DecoderParse("msh|^~\\&|A|B^C\rPID|1\rbhs|^~\\&|Z", readDelimiters);
    ASSERT_EQ(message->SegmentCount(), 3);
    EXPECT_EQ(message->SegmentName(0), "MSH");
    EXPECT_EQ(message->SegmentFields(0)->Count(), 3);
    EXPECT_EQ(ValueAt(*message, 0, 2), "A");
    EXPECT_EQ(ValueAt(*message, 0, 3, 1, 2), "C");
    EXPECT_EQ(ValueAt(*message, 2, 2), "Z");
    EXPECT_EQ(message->GetHL7MessageString(), "MSH|^~\\&|A|B^C\rPID|1\rBHS|^~\\&|Z\r");
  }
}

TEST(DecoderParse, ReadDelimitorsTakesTheDelimitersFromTheHeaderLine) {
  auto message = DecoderParse("MSH#$%!@#APP#A$B%C$D!F!x@y\rPID#1#Q$R", true);
  EXPECT_EQ(message->Field_Sep(), "#");
  EXPECT_EQ(message->Component_Sep(), "$");
  EXPECT_EQ(message->Repetition_Sep(), "%");
  EXPECT_EQ(message->Escape_Char(), "!");
  EXPECT_EQ(message->SubComponent_Sep(), "@");
  EXPECT_EQ(ValueAt(*message, 0, 2), "APP");
  EXPECT_EQ(ValueAt(*message, 0, 3, 1, 2), "B");
  EXPECT_EQ(ValueAt(*message, 0, 3, 2, 2, 1), "D#x");
  EXPECT_EQ(ValueAt(*message, 1, 2, 1, 2), "R");

  // Three encoding characters: the sender has no sub-component separator, so
  // "&" is text.
  auto other = DecoderParse("MSH|^~\\||APP", true);
  EXPECT_EQ(other->SubComponent_Sep(), "");
  EXPECT_EQ(ValueAt(*other, 0, 3), "APP");
}

TEST(DecoderParse, BatchParsesIntoOneFlatList) {
  const std::string batch =
      "FHS|^~\\&|LAB\rBHS|^~\\&|LAB\r" + MSH + "\rPID|1\r" + MSH + "\rPID|2\rBTS|2\rFTS|1\r";
  auto message = DecoderParse(batch);
  std::vector<std::string> ids;
  for (int i = 0; i < message->SegmentCount(); ++i) ids.push_back(message->SegmentName(i));
  EXPECT_EQ(ids,
            (std::vector<std::string>{"FHS", "BHS", "MSH", "PID", "MSH", "PID", "BTS", "FTS"}));
  EXPECT_EQ(message->GetHL7MessageString(), batch);
  EXPECT_EQ(message->IndexOfSegment("pid"), 3);
  EXPECT_EQ(message->IndexOfSegment("ZZZ"), -1);
}

TEST(DecoderParse, HeaderLinesOfABatchKeepTheirOwnSeparatorOnOutput) {
  // Each header brings its own delimiters; every segment is written with the
  // separator it was split with, so the output reads back.
  const std::string batch = "FHS#^~\\&#LAB#X^Y\r" + MSH + "\rPID|1|A^B\r";
  auto message = DecoderParse(batch, true);
  EXPECT_EQ(message->Field_Sep(), "|");
  EXPECT_EQ(message->GetHL7MessageString(), batch);
  DecoderBuildTrees(*message);
  EXPECT_EQ(message->GetHL7MessageString(), batch);
  auto again = DecoderParse(message->GetHL7MessageString(), true);
  EXPECT_EQ(again->GetHL7MessageString(), batch);
}

TEST(DecoderParse, NotifiesANewMessageAfterEachSuccessfulParse) {
  auto message = THL7_Message::Create();
  std::vector<THL7ChangeType> seen;
  TObject* sender = nullptr;
  message->SetOnNewMessages([&](TObject* s, THL7ChangeType type) {
    sender = s;
    seen.push_back(type);
  });
  message->SetHL7MessageString(MSH);
  EXPECT_THROW(message->SetHL7MessageString("PID|1"), EHL7ParserNoMSHFHSException);
  message->AddSegment("PID");
  EXPECT_EQ(seen, std::vector<THL7ChangeType>{THL7ChangeType::hl7NewMessage});
  EXPECT_EQ(sender, static_cast<TObject*>(message.get()));
}

// ---------------------------------------------------------------------------
// Encoding: trailing empty items are not written, at any level

struct TEncodeCase {
  const char* Name;
  std::string Input;
  std::string Expected;
  bool ReadDelimiters = false;
  // A header written without any field after its encoding characters is too
  // short to be read again.
  bool ReadsBack = true;
};

class EncodeTest : public ::testing::TestWithParam<TEncodeCase> {};

TEST_P(EncodeTest, TextAndTreesEncodeAlike) {
  const auto& c = GetParam();
  auto fromText = DecoderParse(c.Input, c.ReadDelimiters);
  EXPECT_EQ(fromText->GetHL7MessageString(), c.Expected);
  auto fromTrees = DecoderParse(c.Input, c.ReadDelimiters);
  DecoderBuildTrees(*fromTrees);
  EXPECT_EQ(fromTrees->GetHL7MessageString(), c.Expected);
  // Encoding again changes nothing.
  EXPECT_EQ(fromText->GetHL7MessageString(), c.Expected);
  if (c.ReadsBack)
    EXPECT_EQ(DecoderParse(c.Expected, c.ReadDelimiters)->GetHL7MessageString(), c.Expected);
  else
    EXPECT_THROW(DecoderParse(c.Expected, c.ReadDelimiters),
                 EHl7ParserInvalidSegmentTooShortException);
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, EncodeTest,
    ::testing::Values(
        TEncodeCase{"SegmentIDAlone", MSH + "\rPID", MSH + "\rPID|\r"},
        TEncodeCase{"TrailingEmptyFields", MSH + "|||\rPID|1||", MSH + "\rPID|1\r"},
        TEncodeCase{"TrailingEmptyRepetitions", MSH + "\rPID|1|A~~", MSH + "\rPID|1|A\r"},
        TEncodeCase{"InnerEmptyRepetitionStays", MSH + "\rPID|1|A~~B", MSH + "\rPID|1|A~~B\r"},
        TEncodeCase{"EmptyComponentsOfAMiddleField", MSH + "\rPID|1|^|B", MSH + "\rPID|1||B\r"},
        TEncodeCase{"EveryLevelTrimmed", MSH + "\rPID|1|A^B^~C&&^|", MSH + "\rPID|1|A^B~C\r"},
        TEncodeCase{"LeadingEmptiesStay", MSH + "\rPID|||^^X&&Y", MSH + "\rPID|||^^X&&Y\r"},
        TEncodeCase{"EncodingCharactersAreOneField", "MSH|^~\\&|A", "MSH|^~\\&|A\r"},
        // A header keeps the field separator after its encoding characters,
        // without which it could not be read back.
        TEncodeCase{"EmptyFieldsOfAHeader", "FHS|^~\\&|||||X||\rMSH|^~\\&|||",
                    "FHS|^~\\&|||||X\rMSH|^~\\&|\r"},
        TEncodeCase{"ShortHeadersOfEveryForm", "MSH|^~\\&#|\rBHS|^~\\|\rFHS#^~\\&#",
                    "MSH|^~\\&#|\rBHS|^~\\|\rFHS#^~\\&#\r", true},
        TEncodeCase{"CustomDelimiters", "MSH#$%!@#A$B%C!D@E$#", "MSH#$%!@#A$B%C!D@E\r", true},
        TEncodeCase{"ZSegmentsAndBlanks", MSH + "\rZXT|1| |A B ", MSH + "\rZXT|1| |A B \r"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DecoderEncode, EncodingDropsTrailingItemsFromTheTreeToo) {
  auto message = DecoderParse(MSH + "\rPID|1||A~B~|");
  message->SetSegmentIndex(1);
  EXPECT_EQ(message->Hl7FieldCount(), 4);
  message->GetHL7MessageString();
  EXPECT_EQ(message->Hl7FieldCount(), 3);
  message->SetHL7Field(3);
  EXPECT_EQ(message->RepeatCount(), 2);

  // The same when the tree is made after the encoding.
  auto later = DecoderParse(MSH + "\rPID|1||A~B~|");
  later->GetHL7MessageString();
  later->SetSegmentIndex(1);
  EXPECT_EQ(later->Hl7FieldCount(), 3);
  later->SetHL7Field(3);
  EXPECT_EQ(later->RepeatCount(), 2);
}

TEST(DecoderEncode, SegmentStringsAndWriteSegment) {
  auto message = DecoderParse(MSH + "\rPID|1||");
  EXPECT_EQ(message->GetHL7SegmentString(1), "PID|1");
  TStringBuffer buffer(16, 16);
  buffer.Append("<");
  message->WriteSegment(0, buffer);
  EXPECT_EQ(buffer.GetText(), "<" + MSH);
  EXPECT_THROW(message->GetHL7SegmentString(2), EStringListError);
}

// ---------------------------------------------------------------------------
// Reading values

TEST(DecoderGetValue, ReadsEachLevelFromTextAndTree) {
  // The same reads from the received text and from the segment's tree.
  for (const bool trees : {false, true}) {
    SCOPED_TRACE(trees ? "tree" : "text");
    auto m = DecoderParse(MSH + "\rPID|A^B|C~D^E|x&y|\"\"|a\\F\\b\\S\\c|P^Q&R~S");
    if (trees) DecoderBuildTrees(*m);
    struct TCase {
      int Field, Rep, Comp, Sub;
      std::string Expected;
    };
    const std::vector<TCase> cases = {
        {1, 0, 0, 0, "A"}, {1, 0, 1, 0, "A"},     {1, 0, 2, 0, "B"}, {1, 0, 3, 0, ""},
        {1, 2, 0, 0, ""},  {2, 1, 0, 0, "C"},     {2, 2, 1, 0, "D"}, {2, 2, 2, 0, "E"},
        {2, 3, 0, 0, ""},  {3, 0, 0, 0, "x"},     {3, 1, 1, 2, "y"}, {3, 1, 1, 3, ""},
        {4, 0, 0, 0, ""},  {5, 0, 0, 0, "a|b^c"}, {6, 1, 2, 2, "R"}, {6, 2, 1, 1, "S"},
        {6, 2, 2, 0, ""},  {0, 0, 0, 0, ""},      {30, 0, 0, 0, ""}};
    for (const auto& c : cases)
      EXPECT_EQ(ValueAt(*m, 1, c.Field, c.Rep, c.Comp, c.Sub), c.Expected)
          << c.Field << "." << c.Rep << "." << c.Comp << "." << c.Sub;
  }
}

TEST(DecoderGetValue, ZeroPositionsBecomeOneAndFarFieldsDoNotGrowTheMessage) {
  auto m = DecoderParse(MSH + "\rPID|1|2|3|4|5");
  EXPECT_EQ(ValueAt(*m, 1, 2), "2");
  EXPECT_EQ(m->HL7RepeatNo(), 1);
  EXPECT_EQ(m->HL7Component(), 1);
  EXPECT_EQ(m->HL7SubComponent(), 1);
  EXPECT_EQ(ValueAt(*m, 1, 30), "");
  EXPECT_EQ(m->Hl7FieldCount(), 5);
  EXPECT_EQ(m->HL7RepeatNo(), 1);
  EXPECT_EQ(ValueAt(*m, 1, 2'000'000'000, 5, 0, 0), "");
  EXPECT_EQ(m->HL7Component(), 0);
  EXPECT_EQ(m->Hl7FieldCount(), 5);
  EXPECT_EQ(m->GetHL7SegmentString(1), "PID|1|2|3|4|5");
}

TEST(DecoderGetValue, NullValueAndRawReading) {
  auto m = DecoderParse(MSH + "\rPID|\"\"|\\T\\");
  EXPECT_EQ(ValueAt(*m, 1, 1), "");
  m->SetClearNullFieldValues(false);
  EXPECT_EQ(ValueAt(*m, 1, 1), "\"\"");
  EXPECT_EQ(ValueAt(*m, 1, 2), "&");
  m->SetRaw(true);
  EXPECT_EQ(ValueAt(*m, 1, 2), "\\T\\");
  EXPECT_EQ(ValueAt(*m, 0, 1), "^~\\&");
}

TEST(DecoderGetValue, EncodingCharactersReadAsWritten) {
  // The escape character without a closing one is text, not an error.
  auto m = DecoderParse(MSH);
  EXPECT_EQ(ValueAt(*m, 0, 1), "^~\\&");
  EXPECT_EQ(ValueAt(*m, 0, 2), "APP");
  EXPECT_EQ(ValueAt(*m, 0, 8, 0, 2), "R01");
}

TEST(DecoderGetValue, CursorOutsideTheSegmentList) {
  auto m = DecoderParse(MSH);
  m->SetSegmentIndex(-1);
  m->SetHL7Field(1);
  EXPECT_THROW(m->GetValue(), EStringListError);
  m->SetValue("x");  // does nothing
  EXPECT_EQ(m->GetHL7MessageString(), MSH + "\r");
  m->SetSegmentIndex(5);
  EXPECT_THROW(m->GetValue(), EStringListError);
  EXPECT_THROW(m->RepeatCount(), EStringListError);
  m->SetHL7Field(0);
  EXPECT_EQ(m->GetValue(), "");
}

TEST(DecoderGetValue, CountsAtTheCursor) {
  auto m = DecoderParse(MSH + "\rPID|A|A^B||C^D~E|x&y^z|~F^G&H&I");
  m->SetSegmentIndex(1);
  struct TCase {
    int Field, Rep, Repeats, Components;
  };
  for (const TCase& c : std::vector<TCase>{{1, 0, 1, 0},
                                           {2, 0, 1, 2},
                                           {3, 0, 0, 0},
                                           {4, 1, 2, 2},
                                           {4, 2, 2, 1},
                                           {4, 3, 2, 0},
                                           {5, 0, 1, 2},
                                           {6, 2, 2, 2},
                                           {9, 0, 0, 0}}) {
    m->SetHL7Field(c.Field);
    m->SetHL7RepeatNo(c.Rep);
    EXPECT_EQ(m->RepeatCount(), c.Repeats) << c.Field;
    EXPECT_EQ(m->GetHL7ComponentCount(), c.Components) << c.Field << "~" << c.Rep;
  }
  EXPECT_EQ(m->SubComponentCount(5, 0, 1), 2);
  EXPECT_EQ(m->SubComponentCount(5, 0, 2), 0);
  EXPECT_EQ(m->SubComponentCount(6, 2, 2), 3);
  EXPECT_EQ(m->SubComponentCount(6, 1, 1), 0);
  EXPECT_EQ(m->SubComponentCount(0, 1, 1), 0);
  m->SetHL7Field(6);
  m->SetHL7RepeatNo(2);
  m->SetHL7Component(2);
  EXPECT_EQ(m->GetHL7SubComponentCount(), 3);
}

// ---------------------------------------------------------------------------
// Writing values

struct TSetValueCase {
  const char* Name;
  std::string Segment;  // the second line; the first is MSH
  int Field, Rep, Comp, Sub;
  std::string Value;
  bool Raw;
  bool ReplaceOnWrite;
  std::string Expected;  // the second line afterwards
};

class SetValueTest : public ::testing::TestWithParam<TSetValueCase> {};

TEST_P(SetValueTest, WritesAtTheCursor) {
  const auto& c = GetParam();
  auto m = DecoderParse(MSH + "\r" + c.Segment);
  m->SetRaw(c.Raw);
  m->SetReplaceOnWrite(c.ReplaceOnWrite);
  const int32_t changes = m->ChangeCount();
  DecoderWrite(*m, 1, c.Field, c.Rep, c.Comp, c.Sub, c.Value);
  EXPECT_EQ(m->GetHL7SegmentString(1), c.Expected);
  EXPECT_EQ(m->ChangeCount(), changes);
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, SetValueTest,
    ::testing::Values(
        TSetValueCase{"Escapes", "PID|1", 2, 0, 0, 0, "a|b^c", false, true, "PID|1|a\\F\\b\\S\\c"},
        TSetValueCase{"RawStoresAsGiven", "PID|1", 2, 0, 0, 0, "a|b^c", true, true, "PID|1|a|b^c"},
        TSetValueCase{"ComponentOfAPlainField", "PID|A", 1, 0, 2, 0, "X", false, true, "PID|A^X"},
        TSetValueCase{"RepetitionOfComponents", "PID|A^B", 1, 2, 0, 0, "X", false, true,
                      "PID|A^B~X"},
        TSetValueCase{"ReplacesOnlyTheFirstRepetition", "PID|C^D~E", 1, 0, 0, 0, "X", false, true,
                      "PID|X~E"},
        TSetValueCase{"WithoutReplaceTheTreeWins", "PID|C^D", 1, 0, 0, 0, "X", false, false,
                      "PID|C^D"},
        TSetValueCase{"SubComponent", "PID|A^B", 1, 0, 2, 3, "Z", false, true, "PID|A^B&&Z"},
        TSetValueCase{"BeyondTheLastField", "PID|1", 4, 0, 0, 0, "v", false, true, "PID|1|||v"},
        TSetValueCase{"EmptyValueClearsTheField", "PID|1|A^B", 2, 0, 0, 0, "", false, true,
                      "PID|1"},
        TSetValueCase{"LineBreaksAndHighlights", "OBX|1", 5, 0, 0, 0, "a\r\nb\x02!\x03", false,
                      true, "OBX|1||||a\\.br\\b\\H\\!\\N\\"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DecoderSetValue, NewSegmentsAndTheEncodingCharacters) {
  auto m = DecoderParse(MSH);
  const int32_t index = m->AddSegment("zzz");
  DecoderWrite(*m, index, 5, 0, 0, 0, "v");
  EXPECT_EQ(m->GetHL7SegmentString(index), "ZZZ|||||v");
  DecoderWrite(*m, 0, 1, 0, 0, 0, "ignored");
  EXPECT_EQ(m->GetHL7SegmentString(0), MSH);
  m->SetField_Sep("|");
  m->SetComponent_Sep("$");
  DecoderWrite(*m, 0, 1, 0, 0, 0, "ignored");
  EXPECT_EQ(m->GetHL7SegmentString(0).substr(0, 9), "MSH|$~\\&|");
  DecoderWrite(*m, 0, 2, 0, 0, 0, "A$B");
  EXPECT_EQ(m->GetHL7SegmentString(0).substr(0, 15), "MSH|$~\\&|A\\S\\B|");
  m->SetSegmentIndex(index);
  m->SetHL7Field(0);
  EXPECT_THROW(m->SetValue("x"), EStringListError);
}

TEST(DecoderSetValue, CursorRejectsNegativeNumbers) {
  auto m = THL7_Message::Create();
  EXPECT_THROW(m->SetHL7Field(-1), EAssertionFailed);
  EXPECT_THROW(m->SetHL7RepeatNo(-1), EAssertionFailed);
  EXPECT_THROW(m->SetHL7Component(-2), EAssertionFailed);
  try {
    m->SetHL7SubComponent(-1);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Negative value supplied to THL7_Message.SetHL7SubComponent", 0),
              0u);
  }
  THL7Position position{3, 4, 5, 6, 7};
  m->RestorePosition(position);
  THL7Position saved;
  m->SavePosition(saved);
  EXPECT_EQ(saved, position);
  m->ResetPosition();
  m->SavePosition(saved);
  EXPECT_EQ(saved, (THL7Position{3, 0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Segment editing

std::string DecoderIds(THL7_Message& m) {
  std::string ids;
  for (int i = 0; i < m.SegmentCount(); ++i) ids += m.SegmentName(i) + " ";
  return ids;
}

TEST(DecoderSegments, AddInsertDeleteAndNotifications) {
  auto m = DecoderParse(MSH);
  std::vector<THL7ChangeType> seen;
  m->SetOnNewMessages([&](TObject*, THL7ChangeType type) { seen.push_back(type); });
  int32_t changes = m->ChangeCount();
  EXPECT_EQ(m->AddSegment("pid"), 1);
  EXPECT_EQ(m->AddSegment("obx", THL7Version::v25), 2);
  m->InsertSegment(1, "zAb");
  EXPECT_EQ(DecoderIds(*m), "MSH zAb PID OBX ");
  m->DeleteSegment(2);
  EXPECT_EQ(DecoderIds(*m), "MSH zAb OBX ");
  EXPECT_EQ(m->ChangeCount(), changes + 4);
  EXPECT_EQ(seen, (std::vector<THL7ChangeType>{THL7ChangeType::hl7InsertSegment,
                                               THL7ChangeType::hl7DeleteSegment}));
  EXPECT_EQ(m->GetHL7MessageString(), MSH + "\rzAb|\rOBX|\r");

  EXPECT_THROW(m->AddSegment("PIDX"), EAssertionFailed);
  EXPECT_THROW(m->InsertSegment(0, "PI"), EAssertionFailed);
  EXPECT_THROW(m->InsertSegment(9, "PID"), EStringListError);
  EXPECT_THROW(m->DeleteSegment(3), EStringListError);
}

TEST(DecoderSegments, MoveAndSwap) {
  auto make = [] {
    auto m = DecoderParse("MSH|^~\\&|A\rAAA|1\rBBB|2\rCCC|3\rDDD|4");
    m->DeleteSegment(0);
    m->AddSegment("EEE");
    return m;
  };
  auto m = make();
  m->MoveSegments(3, 0, 2);
  EXPECT_EQ(DecoderIds(*m), "DDD EEE AAA BBB CCC ");
  m = make();
  int32_t changes = m->ChangeCount();
  m->MoveSegments(0, 2, 2);
  EXPECT_EQ(DecoderIds(*m), "BBB AAA DDD CCC EEE ");
  EXPECT_EQ(m->ChangeCount(), changes + 1);
  m->MoveSegments(0, 0, 0);
  EXPECT_EQ(m->ChangeCount(), changes + 2);
  m->SwapSegment(0, 4);
  EXPECT_EQ(DecoderIds(*m), "EEE AAA DDD CCC BBB ");
  EXPECT_EQ(m->GetHL7SegmentString(4), "BBB|2");
  m->MoveSegment(1, 3);
  EXPECT_EQ(DecoderIds(*m), "EEE DDD CCC AAA BBB ");

  // A bad target loses nothing.
  EXPECT_THROW(m->MoveSegment(0, 5), EStringListError);
  EXPECT_EQ(m->SegmentCount(), 5);
  try {
    m->MoveSegments(-1, 0, 1);
    FAIL();
  } catch (const EHL7Exception& e) {
    EXPECT_EQ(e.Message(), "THL7_Message.MoveSegment Invalid CurIndex -1");
  }
  try {
    m->MoveSegments(0, -2, 1);
    FAIL();
  } catch (const EHL7Exception& e) {
    EXPECT_EQ(e.Message(), "THL7_Message.MoveSegment Invalid NewIndex -2");
  }
}

TEST(DecoderSegments, SegmentTextsAndLines) {
  auto m = DecoderParse(MSH + "\rPID|1|A");
  int32_t changes = m->ChangeCount();
  m->SetHL7SegmentString(1, "PID|2|B^C");
  EXPECT_EQ(m->GetHL7SegmentString(1), "PID|2|B^C");
  m->SetHL7SegmentString(1, "3|D");
  EXPECT_EQ(m->GetHL7SegmentString(1), "PID|3|D");
  EXPECT_EQ(m->ChangeCount(), changes);
  const int32_t added = m->AddSegment("OBX");
  m->SetHL7SegmentString(added, "OBX|1|ST");
  EXPECT_EQ(m->ChangeCount(), changes + 2);  // the segment, then its field list

  EXPECT_EQ(m->AddSegmentWithText("NTE", "  NTE|1||a comment  \r\n"), 3);
  EXPECT_EQ(m->GetHL7SegmentString(3), "NTE|1||a comment");
  EXPECT_EQ(m->AddSegmentLine("ZZ1|x^y"), 4);
  EXPECT_EQ(ValueAt(*m, 4, 1, 0, 2), "y");
  EXPECT_EQ(m->AddSegmentLine("ZZ1"), -1);
  EXPECT_EQ(m->AddSegmentLine("ZZ1#x"), -1);
  EXPECT_EQ(m->SegmentCount(), 5);

  // A header segment's text starts with its encoding characters.
  m->SetHL7SegmentString(0, "MSH|^~\\&|NEW|FAC");
  EXPECT_EQ(m->GetHL7SegmentString(0), "MSH|^~\\&|NEW|FAC");
  EXPECT_EQ(ValueAt(*m, 0, 2), "NEW");
}

TEST(DecoderSegments, DeleteAndSwapRepeatsAndFields) {
  auto m = DecoderParse(MSH + "\rPID|A~B~C|D^E|F|G");
  m->DeleteRepeat(1, 1, 2);
  EXPECT_EQ(m->GetHL7SegmentString(1), "PID|A~C|D^E|F|G");
  m->DeleteRepeat(1, 2, 1);  // components without repetitions: the field empties
  EXPECT_EQ(m->GetHL7SegmentString(1), "PID|A~C||F|G");
  m->DeleteRepeat(1, 3, 0);
  EXPECT_EQ(m->GetHL7SegmentString(1), "PID|A~C|||G");
  m->DeleteRepeat(1, 4, 2);  // nothing
  EXPECT_EQ(m->GetHL7SegmentString(1), "PID|A~C|||G");
  EXPECT_THROW(m->DeleteRepeat(1, 1, 3), EAssertionFailed);
  EXPECT_THROW(m->DeleteRepeat(1, 1, 0), EStringListError);
  EXPECT_THROW(m->DeleteRepeat(1, 9, 1), EStringListError);

  auto s = DecoderParse(MSH + "\rPID|A~B^b~C|D|E");
  s->SwapRepeat(1, 1, 1, 2);
  EXPECT_EQ(s->GetHL7SegmentString(1), "PID|B^b~A~C|D|E");
  s->SwapField(1, 1, 3);
  EXPECT_EQ(s->GetHL7SegmentString(1), "PID|E|D|B^b~A~C");
  EXPECT_THROW(s->SwapField(1, 1, 4), EStringListError);
  EXPECT_THROW(s->SwapRepeat(1, 3, 1, 5), EStringListError);
  const int32_t changes = s->ChangeCount();
  s->SwapField(1, 1, 2);
  EXPECT_EQ(s->ChangeCount(), changes);
}

TEST(DecoderSegments, SegmentListGivesIDsWithTheirFieldLists) {
  auto m = DecoderParse(MSH + "\rPID|1|A^B");
  m->AddSegment("NTE");
  TStringList list;
  m->SegmentList(list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "PID");
  const THL7List* fields = list.Objects(1).As<THL7List*>();
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields, m->SegmentFields(1));
  EXPECT_EQ(fields->Strings(0), "1");
  EXPECT_EQ(fields->Objects(1)->Delimiter(), "^");
  EXPECT_EQ(list.Objects(2).As<THL7List*>(), nullptr);
}

// ---------------------------------------------------------------------------
// THL7List

TEST(HL7List, SplitBuildsOnlyTheLevelsTheTextHas) {
  auto m = THL7_Message::Create();
  m->AddSegment("PID");
  m->SetHL7SegmentString(0, "PID|A~B^C|x&y|plain");
  THL7List* fields = m->SegmentFields(0);
  ASSERT_EQ(fields->Count(), 3);
  EXPECT_EQ(fields->Delimiter(), "|");
  const THL7List* reps = fields->Objects(0);
  ASSERT_NE(reps, nullptr);
  EXPECT_EQ(reps->Delimiter(), "~");
  EXPECT_EQ(reps->Strings(0), "A");
  EXPECT_EQ(reps->Objects(0), nullptr);
  EXPECT_EQ(reps->Objects(1)->Delimiter(), "^");
  const THL7List* comps = fields->Objects(1);
  EXPECT_EQ(comps->Delimiter(), "^");
  ASSERT_EQ(comps->Count(), 1);
  EXPECT_EQ(comps->Objects(0)->Delimiter(), "&");
  EXPECT_EQ(fields->Objects(2), nullptr);
  EXPECT_EQ(fields->Strings(2), "plain");
  EXPECT_THROW(fields->Strings(3), EStringListError);
}

TEST(HL7List, SubListsAndEncoding) {
  THL7List list;
  try {
    list.GetSubList();
    FAIL();
  } catch (const EHL7ParserException& e) {
    EXPECT_EQ(e.Message(), "Item index not specified in THL7List");
  }
  EXPECT_FALSE(list.HasSubList());
  list.SetDelimiter("|");
  list.SetHL7MessageString("a|b");
  EXPECT_EQ(list.Count(), 2);
  list.SetItemIndex(4);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_TRUE(list.HasContent());
  list.SetItemIndex(1);
  THL7List* sub = list.GetSubList();
  EXPECT_EQ(sub->Count(), 1);
  EXPECT_EQ(sub->Strings(0), "b");
  EXPECT_EQ(list.Strings(1), "");
  EXPECT_TRUE(list.HasSubList());
  sub->SetHL7MessageString("c");  // no delimiter: the whole text is one item
  EXPECT_EQ(sub->Count(), 2);
  try {
    list.HL7MessageString();
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("No Delimiter:b\r\nc\r\n", 0), 0u);
  }
  sub->SetDelimiter("^");
  EXPECT_EQ(list.HL7MessageString(), "a|b^c");
  EXPECT_EQ(list.Count(), 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.HL7MessageString(), "");
}

}  // namespace
}  // namespace kx
