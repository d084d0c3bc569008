// Small messages, one per form a sender may legally use (header forms,
// blank lines, escapes, character sets), read the same way through every
// entry point: text, received bytes, files and streams (of the message and of
// its component) and inside a batch. Each is read value by value, compared
// with an independent parser (Python's hl7 package) where that parser is
// authoritative, and re-encoded and read back to the same values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HL7Cursor.h"
#include "core/digests/Base64.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7MessageComponent.h"
#include "platform/Streams.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using test::ValueAt;

struct TExpectedValue {
  int Segment, Field, Rep, Comp, Sub;
  std::string Value;
};

struct TFormCase {
  const char* Name;
  std::string Wire;
  // Python's hl7 package reads this form the way HL7 v2 means it (it does not
  // know three encoding characters, nor escapes other than F, S, T, R, E).
  bool OracleAuthoritative;
  std::vector<TExpectedValue> Values;
};

const std::vector<TFormCase>& FormCases() {
  static const std::vector<TFormCase> cases = {
      {"StandardHeader",
       "MSH|^~\\&|APP|FAC|||20240316||ORU^R01|1|P|2.5\rPID|1||A^B~C&D||X\\F\\Y",
       true,
       {{0, 2, 0, 0, 0, "APP"},
        {0, 8, 1, 2, 0, "R01"},
        {1, 3, 1, 2, 0, "B"},
        {1, 3, 2, 1, 2, "D"},
        {1, 5, 0, 0, 0, "X|Y"}}},
      {"OtherFieldSeparator",
       "MSH#^~\\&#APP#FAC#X|Y\rPID#1##A^B~C&D",
       true,
       {{0, 2, 0, 0, 0, "APP"}, {0, 4, 0, 0, 0, "X|Y"}, {1, 3, 2, 1, 2, "D"}}},
      {"FieldSeparatorAmongEncodingCharacters",
       "MSH^~|\\&^APP^A~B|C\rPID^1^^x~y|z",
       true,
       {{0, 2, 0, 0, 0, "APP"}, {0, 3, 1, 2, 0, "B"}, {0, 3, 2, 1, 0, "C"}, {1, 3, 2, 1, 0, "z"}}},
      {"FiveEncodingCharacters",
       "MSH|^~\\&#|APP|FAC|||20240316||ORU^R01|1|P|2.7\rOBX|1|ST|C||trunc\\P\\|#1",
       false,
       {{0, 1, 0, 0, 0, "^~\\&#"},
        {0, 2, 0, 0, 0, "APP"},
        {1, 5, 0, 0, 0, "trunc#"},
        {1, 6, 0, 0, 0, "#1"}}},
      {"ThreeEncodingCharacters",
       "MSH|^~\\|APP|FAC\rPID|1||A&B^C~D",
       false,
       {{0, 2, 0, 0, 0, "APP"},
        {1, 3, 1, 1, 0, "A&B"},
        {1, 3, 1, 2, 0, "C"},
        {1, 3, 2, 0, 0, "D"}}},
      {"ThreeEncodingCharactersOtherEscape",
       "MSH|^~}|APP|FAC\rPID|1||A}S}B&C",
       false,
       {{0, 2, 0, 0, 0, "APP"}, {1, 3, 0, 0, 0, "A^B&C"}}},
      {"BlankLinesBetweenSegments",
       "\r\nMSH|^~\\&|APP\r\r\n   \n\rPID|1|X\n\n \t\nOBX|1",
       false,
       {{0, 2, 0, 0, 0, "APP"}, {1, 2, 0, 0, 0, "X"}}},
      {"EveryEscapeKind",
       "MSH|^~\\&|APP\rNTE|1|\\F\\\\S\\\\T\\\\R\\\\E\\|\\Zloc\\|\\C2842\\|\\Q\\|\\X41\\|"
       "\\H\\b\\N\\|a\\Xzz",
       false,
       {{1, 2, 0, 0, 0, "|^&~\\"},
        {1, 3, 0, 0, 0, "\\Zloc\\"},
        {1, 4, 0, 0, 0, "\\C2842\\"},
        {1, 5, 0, 0, 0, "\\Q\\"},
        {1, 6, 0, 0, 0, "A"},
        {1, 7, 0, 0, 0,
         "\x02"
         "b\x03"},
        {1, 8, 0, 0, 0, "a\\Xzz"}}},
      {"Latin1HexEscape",
       "MSH|^~\\&|APP|FAC|||20240316||ADT^A08|1|P|2.5||||||8859/"
       "1\rPID|1||M\\XFC\\LLER^J\\XFC\\rgen",
       false,
       {{1, 3, 1, 1, 0, "M\xc3\xbcLLER"}, {1, 3, 1, 2, 0, "J\xc3\xbcrgen"}}},
  };
  return cases;
}

// Each way a text reaches a message; the index of the case's first segment.
struct TEntryPoint {
  const char* Name;
  std::function<THL7_MessagePtr(const std::string& wire)> Read;
  int FirstSegment;
};

THL7_MessagePtr NewReader() {
  auto m = THL7_Message::Create();
  m->SetReadDelimitors(true);
  return m;
}

std::vector<TEntryPoint> EntryPoints(const test::TTempFolder& folder) {
  return {
      {"Text",
       [](const std::string& wire) {
         auto m = NewReader();
         m->SetHL7MessageString(wire);
         return m;
       },
       0},
      {"ReceivedBytes",
       [](const std::string& wire) {
         auto m = NewReader();
         m->SetHL7MessageRawString(wire, nullptr);
         return m;
       },
       0},
      {"File",
       [&folder](const std::string& wire) {
         auto m = NewReader();
         m->LoadFromFile(folder.Write("message.hl7", wire));
         return m;
       },
       0},
      {"Stream",
       [](const std::string& wire) {
         auto m = NewReader();
         TStringStream stream(wire);
         m->LoadFromStream(stream);
         return m;
       },
       0},
      {"ComponentFile",
       [&folder](const std::string& wire) {
         THL7Message component;
         component.SetReadDelimitors(true);
         component.LoadFromFile(folder.Write("component.hl7", wire));
         return component.BoundMessage();
       },
       0},
      {"ComponentStream",
       [](const std::string& wire) {
         THL7Message component;
         component.SetReadDelimitors(true);
         TStringStream stream(wire);
         component.LoadFromStream(stream);
         return component.BoundMessage();
       },
       0},
      {"Batch",
       [](const std::string& wire) {
         // The batch's headers and trailers use the message's own delimiters.
         const size_t msh = wire.find("MSH");
         const char fs = wire[msh + 3];
         const std::string header = wire.substr(msh + 3, wire.find(fs, msh + 4) - msh - 2);
         auto m = NewReader();
         m->SetHL7MessageRawString("FHS" + header + "LAB\rBHS" + header + "LAB\r" + wire + "\rBTS" +
                                       fs + "1\rFTS" + fs + "1\r",
                                   nullptr);
         return m;
       },
       2},
  };
}

void ExpectValues(THL7_Message& m, const TFormCase& c, int first) {
  for (const auto& v : c.Values)
    EXPECT_EQ(ValueAt(m, first + v.Segment, v.Field, v.Rep, v.Comp, v.Sub), v.Value)
        << "segment " << v.Segment << " field " << v.Field << "." << v.Rep << "." << v.Comp << "."
        << v.Sub;
}

TEST(HL7MessageForms, EveryFormReadsAlikeThroughEveryEntryPointAndReadsBack) {
  test::TTempFolder folder;
  for (const auto& c : FormCases()) {
    for (const auto& entry : EntryPoints(folder)) {
      SCOPED_TRACE(std::string(c.Name) + " through " + entry.Name);
      THL7_MessagePtr m;
      try {
        m = entry.Read(c.Wire);
      } catch (const Exception& e) {
        ADD_FAILURE() << e.ClassName() << ": " << e.Message();
        continue;
      }
      ExpectValues(*m, c, entry.FirstSegment);
      // What is written reads back to the same values, as text and as bytes.
      auto again = NewReader();
      again->SetHL7MessageString(m->GetHL7MessageString());
      ExpectValues(*again, c, entry.FirstSegment);
      auto bytes = NewReader();
      bytes->SetHL7MessageRawString(m->GetHL7MessageRawString(nullptr), nullptr);
      ExpectValues(*bytes, c, entry.FirstSegment);
    }
  }
}

// Python's hl7 package reads the same values where it is authoritative.
const char* const FormsOracle = R"PY(
import sys, hl7
# Standard input: the message text. Arguments: segment, HL7 field, repetition,
# component, sub-component, five at a time. Output: one value a line, as
# upper-case hex.
text = sys.stdin.buffer.read().decode('utf-8')
message = hl7.parse(text)
numbers = [int(a) for a in sys.argv[1:]]
for i in range(0, len(numbers), 5):
    s, f, path = numbers[i], numbers[i + 1], numbers[i + 2:i + 5]
    segment = message[s]
    node = segment[f] if f < len(segment) else ''
    for index in path:
        index = max(index, 1)
        if isinstance(node, str):
            node = node if index == 1 else ''
        else:
            node = node[index - 1] if index <= len(node) else ''
    print(message.unescape(str(node)).encode('utf-8').hex().upper())
)PY";

TEST(HL7MessageForms, IndependentParserReadsTheSameValues) {
  int compared = 0;
  for (const auto& c : FormCases()) {
    if (!c.OracleAuthoritative) continue;
    SCOPED_TRACE(c.Name);
    auto m = NewReader();
    m->SetHL7MessageString(c.Wire);
    std::vector<std::string> arguments = {test::Python3(), "-c", FormsOracle};
    for (const auto& v : c.Values) {
      const bool header = m->SegmentName(v.Segment) == "MSH";
      for (int n : {v.Segment, header ? v.Field + 1 : v.Field, v.Rep, v.Comp, v.Sub})
        arguments.push_back(std::to_string(n));
    }
    test::TProcessOptions options;
    options.Input = c.Wire;
    const std::string output = test::CheckedOutput(arguments, options);
    size_t at = 0;
    for (const auto& v : c.Values) {
      const size_t end = output.find('\n', at);
      ASSERT_NE(end, std::string::npos) << output;
      EXPECT_EQ(output.substr(at, end - at), StringToHex(v.Value))
          << "segment " << v.Segment << " field " << v.Field;
      EXPECT_EQ(ValueAt(*m, v.Segment, v.Field, v.Rep, v.Comp, v.Sub), v.Value);
      at = end + 1;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

TEST(HL7MessageForms, WritingBeyondThePositionLimitRaisesAndReadingNeverGrows) {
  auto m = NewReader();
  m->SetHL7MessageString("MSH|^~\\&|APP\rPID|1|A");
  struct TCase {
    const char* Name;
    int Field, Rep, Comp, Sub;
  };
  for (const TCase& c : {TCase{"Field", MaxHL7Position + 1, 0, 0, 0},
                         TCase{"Repetition", 2, MaxHL7Position + 1, 0, 0},
                         TCase{"Component", 2, 1, MaxHL7Position + 1, 0},
                         TCase{"SubComponent", 2, 1, 1, MaxHL7Position + 1}}) {
    SCOPED_TRACE(c.Name);
    test::MoveTo(*m, 1, c.Field, c.Rep, c.Comp, c.Sub);
    EXPECT_THROW(m->SetValue("x"), EStringListError);
    EXPECT_EQ(ValueAt(*m, 1, c.Field, c.Rep, c.Comp, c.Sub), "");
  }
  // The last position inside the limit is written.
  test::MoveTo(*m, 1, 3, MaxHL7Position, 0, 0);
  m->SetValue("last");
  EXPECT_EQ(ValueAt(*m, 1, 3, MaxHL7Position), "last");
  m->SetSegmentIndex(1);
  m->SetHL7Field(3);
  EXPECT_EQ(m->RepeatCount(), MaxHL7Position);
  EXPECT_EQ(m->Hl7FieldCount(), 3);
}

}  // namespace
}  // namespace kx
