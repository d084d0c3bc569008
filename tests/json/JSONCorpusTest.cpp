// The corpus of tricky documents against Python's json module: every valid
// document parses, writes (formatted and compact) and re-parses to a value
// Python finds equal to the original, and every malformed one is refused by
// both.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "json/JSONText.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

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

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::map<std::string, std::string> RunOracle(const fs::path& folder) {
  WriteBytes(folder / "oracle.py", kOracle);
  const std::string command = std::string(KX_PYTHON3) + " " + (folder / "oracle.py").string() +
                              " " + folder.string() + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string output;
  std::array<char, 4096> chunk;
  size_t got;
  while (pipe && (got = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0)
    output.append(chunk.data(), got);
  std::map<std::string, std::string> verdicts;
  std::istringstream lines(output);
  std::string name, verdict;
  while (lines >> name >> verdict) verdicts[name] = verdict;
  EXPECT_FALSE(verdicts.empty()) << output;
  return verdicts;
}

class TScratch {
 public:
  TScratch() {
    std::string pattern = (fs::temp_directory_path() / "kxjsoncorpus-XXXXXX").string();
    if (mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TScratch() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

fs::path Corpus(const char* kind) {
  return fs::path(KX_SOURCE_DIR) / "tests/json/corpus" / kind;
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
  TScratch scratch;
  std::map<std::string, std::string> documents = GeneratedDocuments();
  for (const auto& entry : fs::directory_iterator(Corpus("valid")))
    documents[entry.path().stem().string()] = ReadBytes(entry.path());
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
    WriteBytes(scratch.Path() / (name + ".orig"), text);
    WriteBytes(scratch.Path() / (name + ".formatted"), formatted);
    WriteBytes(scratch.Path() / (name + ".compact"), compact);
  }
  const auto verdicts = RunOracle(scratch.Path());
  for (const auto& [name, text] : documents) {
    auto verdict = verdicts.find(name);
    ASSERT_NE(verdict, verdicts.end()) << name;
    EXPECT_EQ(verdict->second, "equal") << name;
  }
}

TEST(JSONCorpus, MalformedDocumentsAreRefusedByBoth) {
  TScratch scratch;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Corpus("invalid"))) {
    const std::string name = entry.path().stem().string();
    const std::string text = ReadBytes(entry.path());
    names.push_back(name);
    EXPECT_THROW(JSONTextFromString(text), EJSONError) << name;
    WriteBytes(scratch.Path() / (name + ".orig"), text);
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
