// The reader against RFC 8259's grammar as a whole: one table of documents
// over values, numbers, strings, white space, nesting and trailing content,
// each accepted or refused as the RFC says, with Python's json module (strict:
// no NaN or Infinity) as the oracle. Where the system's dialect differs from
// the RFC on purpose, the case says why and the oracle is not asked.
//
// Beside it: documents of realistic size read to exactly their compact form.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "json/JSONText.h"
#include "json/JSONValues.h"
#include "platform/Streams.h"
#include "support/Process.h"

namespace kx {
namespace {

struct TGrammarCase {
  const char* Name;
  std::string Text;
  bool Accepted;
  // The compact text of an accepted document, when the case pins it.
  std::string Compact = {};
  // Why the dialect differs from the RFC; the oracle is skipped when set.
  const char* Dialect = nullptr;
};

const std::vector<TGrammarCase>& GrammarCases() {
  static const std::vector<TGrammarCase> cases = {
      // values: the three literals, lower case only
      {"literal true", "true", true, "true"},
      {"literal false", "false", true, "false"},
      {"literal null", "null", true, "null"},
      {"literal capitalised", "True", false},
      {"literal upper case", "NULL", false},
      {"literal cut", "nul", false},
      {"literal run on", "truex", false},
      {"NaN", "NaN", false},
      {"Infinity", "[Infinity]", false},
      {"minus Infinity", "-Infinity", false},
      {"single quotes", "'a'", false},
      {"bare word", "[abc]", false},
      // numbers: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
      {"zero", "0", true, "0"},
      {"minus zero", "-0", true, "-0"},
      {"integer", "[123]", true, "[123]"},
      {"negative integer", "-45", true, "-45"},
      {"fraction", "1.5", true, "1.5"},
      {"fraction of zero", "0.25", true, "0.25"},
      {"exponent", "1e5", true, "1e5"},
      {"exponent upper case", "1E5", true, "1E5"},
      {"exponent plus", "1e+5", true, "1e+5"},
      {"exponent minus", "2.5e-3", true, "2.5e-3"},
      {"exponent leading zeros", "1E05", true, "1E5"},
      {"everything", "-12.345E+67", true, "-12.345E+67"},
      {"leading zero", "01", false},
      {"minus leading zero", "-01", false},
      {"double zero", "00", false},
      {"plus sign", "+1", false},
      {"lone minus", "-", false},
      {"point without digits after", "1.", false},
      {"point without digits before", ".5", false},
      {"exponent without digits", "1e", false},
      {"exponent sign without digits", "1e+", false},
      {"hexadecimal", "0x10", false},
      {"comma decimal", "[1,5]", true, "[1,5]"},
      // strings: every escape, in both cases of hexadecimal digit
      {"empty string", "\"\"", true, "\"\""},
      {"quote escape", R"("\"")", true, R"("\"")"},
      {"backslash escape", R"("\\")", true, R"("\\")"},
      {"solidus escape", R"("\/")", true, R"("/")"},
      {"short escapes", R"("\b\f\n\r\t")", true, R"("\b\f\n\r\t")"},
      {"unicode lower case", R"("\u00e9")", true, "\"\xc3\xa9\""},
      {"unicode upper case", R"("\u00E9")", true, "\"\xc3\xa9\""},
      {"unicode mixed case", R"("\uAbCd")", true, "\"\xea\xaf\x8d\""},
      {"unicode surrogate pair", R"("\uD83D\uDE00")", true, "\"\xf0\x9f\x98\x80\""},
      {"unicode control", R"("\u0001")", true, R"("\u0001")"},
      {"unknown escape", R"("\x41")", false},
      {"upper case U", R"("\U0041")", false},
      {"short unicode", R"("\u12")", false},
      {"non-hex unicode", R"("\u12G4")", false},
      {"escaped apostrophe", R"("\'")", false},
      {"unterminated", "\"abc", false},
      {"lone backslash", "\"\\\"", false},
      {"raw non-ASCII", "\"caf\xc3\xa9\"", true, "\"caf\xc3\xa9\""},
      {"raw tab in string", "\"a\tb\"", true, R"("a\tb")",
       "raw control characters inside strings are accepted: stored texts carry them"},
      {"raw line feed in string", "\"a\nb\"", true, R"("a\nb")",
       "raw control characters inside strings are accepted: stored texts carry them"},
      {"raw unit separator in string",
       "\"a\x1f"
       "b\"",
       true, R"("a\u001fb")",
       "raw control characters inside strings are accepted: stored texts carry them"},
      // white space: space, tab, line feed and carriage return only
      {"all four blanks", " \t\n\r[ \t\n\r1 \t\n\r] \t\n\r", true, "[1]"},
      {"form feed", "[\f1]", false},
      {"form feed at the end", "1\f", false},
      {"vertical tab", "[\v1]", false},
      {"no-break space",
       "[\xc2\xa0"
       "1]",
       false},
      {"NUL between values",
       std::string("[1,\0"
                   "2]",
                   6),
       false},
      // objects and arrays
      {"empty array", "[]", true, "[]"},
      {"empty object", "{}", true, "{}"},
      {"members", R"({"a":1,"b":[true,null],"c":{"d":"e"}})", true,
       R"({"a":1,"b":[true,null],"c":{"d":"e"}})"},
      {"member names are case-sensitive", R"({"a":1,"A":2})", true, R"({"a":1,"A":2})"},
      {"nesting", "[[[[{\"a\":[[]]}]]]]", true, "[[[[{\"a\":[[]]}]]]]"},
      {"trailing comma in array", "[1,]", false},
      {"trailing comma in object", R"({"a":1,})", false},
      {"leading comma", "[,1]", false},
      {"double comma", "[1,,2]", false},
      {"missing comma", "[1 2]", false},
      {"missing colon", R"({"a" 1})", false},
      {"unquoted name", "{a:1}", false},
      {"number as name", "{1:1}", false},
      {"name without value", R"({"a"})", false},
      {"mismatched brackets", "[}", false},
      {"unclosed array", "[1", false},
      {"unclosed object", R"({"a":1)", false},
      {"extra closing bracket", "[1]]", false},
      {"duplicate member",
       R"({"a":1,"a":2})",
       false,
       {},
       "a duplicate member name is an error: the value model keeps one value per name"},
      // the document: one value, nothing after it
      {"empty document", "", false},
      {"blank document", " \n ", false},
      {"two values", "1 2", false},
      {"value and word", "[] x", false},
      {"two objects", "{} {}", false},
      {"trailing comma after the value", "[],", false},
      {"comment after the value", "[] // note", false},
  };
  return cases;
}

// Python's verdict per case: "accepted" or "rejected", one line each, for the
// texts given as hexadecimal lines on standard input.
std::vector<std::string> PythonVerdicts(const std::vector<TGrammarCase>& cases) {
  static const char* const kOracle = R"(
import json, sys
def reject(name):
    raise ValueError('not JSON: ' + name)
for line in sys.stdin.read().split('\n')[:-1]:
    try:
        json.loads(bytes.fromhex(line).decode('utf-8'), parse_constant=reject)
        print('accepted')
    except Exception:
        print('rejected')
)";
  std::string input;
  for (const auto& c : cases) {
    for (const unsigned char byte : c.Text) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", byte);
      input += hex;
    }
    input += '\n';
  }
  const std::string output =
      test::CheckedOutput({test::Python3(), "-c", kOracle}, {.Input = input});
  std::vector<std::string> verdicts;
  std::istringstream lines(output);
  for (std::string verdict; lines >> verdict;) verdicts.push_back(verdict);
  return verdicts;
}

TEST(JSONGrammar, DocumentsAreReadAsRfc8259Says) {
  for (const auto& c : GrammarCases()) {
    SCOPED_TRACE(c.Name);
    std::string compact;
    bool accepted = true;
    try {
      compact = JSONTextFromString(c.Text)->AsCompactJSON();
    } catch (const EJSONError&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c.Accepted);
    if (accepted && !c.Compact.empty()) {
      EXPECT_EQ(compact, c.Compact);
    }
  }
}

TEST(JSONGrammar, PythonAgreesWhereTheDialectFollowsTheRfc) {
  const auto& cases = GrammarCases();
  const auto verdicts = PythonVerdicts(cases);
  ASSERT_EQ(verdicts.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    if (c.Dialect) {
      // The dialect's deviation is real: Python, following the RFC, decides otherwise.
      EXPECT_NE(verdicts[i], c.Accepted ? "accepted" : "rejected") << c.Name << ": " << c.Dialect;
      continue;
    }
    EXPECT_EQ(verdicts[i], c.Accepted ? "accepted" : "rejected") << c.Name;
  }
}

TEST(JSONGrammar, UnicodeEscapesOfEitherCaseReadToOneValue) {
  const auto upper = JSONTextFromString(R"(["\u00E9"])");
  const auto lower = JSONTextFromString(R"(["\u00e9"])");
  EXPECT_EQ(upper->GetString("[0]"), "\xc3\xa9");
  EXPECT_EQ(upper->AsCompactJSON(), lower->AsCompactJSON());
}

// ---------------------------------------------------------------------------
// Documents of realistic size, generated deterministically in the writer's
// compact form (strings escaped as the writer escapes them, numbers as read),
// so that reading one and writing it compact gives the text back byte for
// byte; the same document laid out with blanks reads to the same text.

// A small deterministic generator, so that the documents do not depend on the
// standard library's distributions.
class TSequence {
 public:
  uint32_t Next() {
    FState = FState * 1664525u + 1013904223u;
    return FState >> 8;
  }
  uint32_t Below(uint32_t bound) { return Next() % bound; }

 private:
  uint32_t FState = 20240601u;
};

std::string GeneratedText(TSequence& random) {
  static const char* const kPieces[] = {"Smith",         "O'Neil",           "caf\xc3\xa9",
                                        "line\\nbreak",  "tab\\there",       "\\\"quoted\\\"",
                                        "back\\\\slash", "\\u0001",          "\xe2\x82\xac",
                                        "a/b",           "\xf0\x9f\x98\x80", " "};
  std::string text = "\"";
  const uint32_t pieces = 1 + random.Below(5);
  for (uint32_t i = 0; i < pieces; ++i) text += kPieces[random.Below(std::size(kPieces))];
  return text + "\"";
}

std::string GeneratedNumber(TSequence& random) {
  static const char* const kForms[] = {"0", "-1", "1.5", "42", "-0.25", "1e5", "2.5E-3", "1E+21"};
  switch (random.Below(3)) {
    case 0:
      return std::to_string(random.Below(1000000));
    case 1:
      return std::to_string(random.Below(100000)) + "." + std::to_string(random.Below(100));
    default:
      return kForms[random.Below(std::size(kForms))];
  }
}

std::string GeneratedRecord(TSequence& random, int index) {
  std::string record = "{\"id\":" + std::to_string(100000 + index) +
                       ",\"name\":" + GeneratedText(random) + ",\"given\":[";
  const uint32_t given = random.Below(4);
  for (uint32_t i = 0; i < given; ++i) record += (i ? "," : "") + GeneratedText(random);
  record += "],\"weight\":" + GeneratedNumber(random) +
            ",\"active\":" + (random.Below(2) ? "true" : "false") +
            ",\"deceased\":null,\"address\":{\"line\":" + GeneratedText(random) +
            ",\"postalCode\":\"" + std::to_string(1000 + random.Below(9000)) + "\"}}";
  return record;
}

// An array of records of at least 1 MB.
std::string RecordsDocument() {
  TSequence random;
  std::string text = "[";
  for (int i = 0; text.size() < (1u << 20); ++i)
    text += (i ? "," : "") + GeneratedRecord(random, i);
  return text + "]";
}

// A configuration document of about 50 KB: sections of typed settings, lists
// and nested groups, three levels deep.
std::string ConfigurationDocument() {
  TSequence random;
  std::string text = "{\"version\":3,\"sections\":{";
  for (int s = 0; text.size() < 50000; ++s) {
    text += (s ? "," : "") + std::string("\"SECTION_") + std::to_string(s) + "\":{";
    for (int k = 0; k < 8; ++k) {
      text += (k ? "," : "") + std::string("\"key") + std::to_string(k) + "\":";
      switch (random.Below(5)) {
        case 0:
          text += GeneratedText(random);
          break;
        case 1:
          text += GeneratedNumber(random);
          break;
        case 2:
          text += random.Below(2) ? "true" : "false";
          break;
        case 3:
          text += "[" + GeneratedText(random) + "," + GeneratedNumber(random) + ",null]";
          break;
        default:
          text += "{\"enabled\":true,\"limits\":{\"low\":" + GeneratedNumber(random) +
                  ",\"high\":" + GeneratedNumber(random) + "}}";
          break;
      }
    }
    text += "}";
  }
  return text + "}}";
}

// The document with blanks after every structural character and a line break
// before every member: the layout a person would write.
std::string LaidOut(const std::string& compact) {
  std::string text;
  bool inString = false;
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    text += c;
    if (inString) {
      if (c == '\\') text += compact[++i];
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c == '{' || c == '[' || c == ',') text += "\r\n\t ";
    if (c == ':') text += ' ';
  }
  return text;
}

TEST(JSONGrammar, LargeDocumentsReadToTheirCompactForm) {
  const std::pair<const char*, std::string> documents[] = {
      {"records", RecordsDocument()}, {"configuration", ConfigurationDocument()}};
  for (const auto& [name, compact] : documents) {
    SCOPED_TRACE(name);
    EXPECT_EQ(JSONTextFromString(compact)->AsCompactJSON(), compact);
    EXPECT_EQ(JSONTextFromString(LaidOut(compact))->AsCompactJSON(), compact);
    // From a stream the text arrives in buffers of 32 KB: tokens, runs of a
    // string's body and line counts cross the refills.
    TStringStream stream(LaidOut(compact));
    EXPECT_EQ(JSONTextFromStream(nullptr, stream)->AsCompactJSON(), compact);

    // An error deep in the document is placed alike from a string and from a stream.
    std::string broken = LaidOut(compact);
    broken.insert(broken.find(',', broken.size() * 3 / 4) + 1, "#");
    std::string fromString, fromStream;
    try {
      JSONTextFromString(broken);
    } catch (const EJSONError& e) {
      fromString = e.Message();
    }
    TStringStream brokenStream(broken);
    try {
      JSONTextFromStream(nullptr, brokenStream);
    } catch (const EJSONError& e) {
      fromStream = e.Message();
    }
    EXPECT_NE(fromString.find("Invalid token"), std::string::npos) << fromString;
    EXPECT_EQ(fromStream, fromString);
  }
}

}  // namespace
}  // namespace kx
