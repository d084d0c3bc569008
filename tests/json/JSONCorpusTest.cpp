// The corpus of tricky documents against Python's json module: every valid
// document parses, writes (formatted and compact) and re-parses to a value
// Python finds equal to the original, and every malformed one is refused by
// both.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "json/JSONText.h"
#include "support/Corpus.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

// Prints "<name> <verdict>" per document: "rejected" when the original does not
// load; otherwise "equal" or "different" comparing the original with the
// formatted and compact texts written by the system (compared through
// json.dumps, so that 1, 1.0 and true stay distinct and member order counts).
const char* const kOracle = R"(
import json, os, sys
def reject(name):
    raise ValueError('not JSON: ' + name)
def load(path):
    with open(path, 'rb') as f:
        return json.loads(f.read().decode('utf-8'), parse_constant=reject)
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.endswith('.orig'):
        continue
    base = name[:-5]
    try:
        original = load(os.path.join(folder, name))
    except Exception:
        print(base, 'rejected')
        continue
    formatted = os.path.join(folder, base + '.formatted')
    if not os.path.exists(formatted):
        print(base, 'accepted')
        continue
    canon = lambda v: json.dumps(v)
    same = canon(original) == canon(load(formatted)) == canon(load(os.path.join(folder, base + '.compact')))
    print(base, 'equal' if same else 'different')
)";

std::map<std::string, std::string> RunOracle(const std::string& folder) {
  const std::string output =
      test::RunProcess({test::Python3(), "-c", kOracle, folder}, {.MergeErrors = true}).Output;
  std::map<std::string, std::string> verdicts;
  std::istringstream lines(output);
  std::string name, verdict;
  while (lines >> name >> verdict) verdicts[name] = verdict;
  EXPECT_FALSE(verdicts.empty()) << output;
  return verdicts;
}

std::string Corpus(const char* kind) {
  return std::string(KX_SOURCE_DIR) + "/tests/json/corpus/" + kind;
}

// The file's name without its extension.
std::string Stem(const std::string& fileName) {
  return std::filesystem::path(fileName).stem().string();
}

// Documents too large to keep as files.
std::map<std::string, std::string> GeneratedDocuments() {
  std::string text;
  for (int i = 0; i < 4000; ++i)
    text += "line " + std::to_string(i) + " \\\"q\\\" \\u00e9 \xe2\x82\xac \\n";
  std::string array = "[";
  for (int i = 0; i < 5000; ++i)
    array += (i ? "," : "") + std::to_string(i * 7919 % 1000003) + ".25";
  array += "]";
  return {{"generated_long_string", "\"" + text + "\""}, {"generated_long_array", array}};
}

TEST(JSONCorpus, ValidDocumentsRoundTripAsPythonReadsThem) {
  test::TTempFolder scratch;
  std::map<std::string, std::string> documents = GeneratedDocuments();
  for (const auto& [fileName, text] : test::ReadCorpus(Corpus("valid")))
    documents[Stem(fileName)] = text;
  ASSERT_GT(documents.size(), 10u);

  for (const auto& [name, text] : documents) {
    SCOPED_TRACE(name);
    IJSONTextPtr document;
    ASSERT_NO_THROW(document = JSONTextFromString(text));
    const std::string formatted = document->AsJSON();
    const std::string compact = document->AsCompactJSON();
    // Reading what was written gives the same value again.
    EXPECT_EQ(JSONTextFromString(formatted)->AsCompactJSON(), compact);
    EXPECT_EQ(JSONTextFromString(compact)->AsJSON(), formatted);
    scratch.Write(name + ".orig", text);
    scratch.Write(name + ".formatted", formatted);
    scratch.Write(name + ".compact", compact);
  }
  const auto verdicts = RunOracle(scratch.Path());
  for (const auto& [name, text] : documents) {
    auto verdict = verdicts.find(name);
    ASSERT_NE(verdict, verdicts.end()) << name;
    EXPECT_EQ(verdict->second, "equal") << name;
  }
}

TEST(JSONCorpus, MalformedDocumentsAreRefusedByBoth) {
  test::TTempFolder scratch;
  std::vector<std::string> names;
  for (const auto& [fileName, text] : test::ReadCorpus(Corpus("invalid"))) {
    const std::string name = Stem(fileName);
    names.push_back(name);
    EXPECT_THROW(JSONTextFromString(text), EJSONError) << name;
    scratch.Write(name + ".orig", text);
  }
  ASSERT_GT(names.size(), 10u);
  const auto verdicts = RunOracle(scratch.Path());
  for (const auto& name : names) {
    auto verdict = verdicts.find(name);
    ASSERT_NE(verdict, verdicts.end()) << name;
    EXPECT_EQ(verdict->second, "rejected") << name;
  }
}

}  // namespace
}  // namespace kx
