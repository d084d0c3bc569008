// The codec over whole messages: the project's own corpus round-trips byte for
// byte, the shared public corpus is read as its expectations say, and an
// independent parser (Python's hl7 package) sees the same segments, fields,
// repetitions, components and sub-components.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HL7Cursor.h"
#include "core/digests/Base64.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7Decoder.h"
#include "support/Files.h"
#include "support/Process.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> OwnCorpus() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(KX_TEST_DATA_DIR) / "hl7"))
    if (entry.path().extension() == ".hl7") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

THL7_MessagePtr CorpusLoad(const fs::path& file) {
  auto m = THL7_Message::Create();
  m->SetReadDelimitors(true);
  m->LoadFromFile(file.string());
  return m;
}

using test::ValueAt;

TEST(HL7Corpus, OwnMessagesRoundTripByteForByte) {
  const auto files = OwnCorpus();
  ASSERT_GE(files.size(), 10u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string wire = test::ReadFileBytes(file.string());
    auto m = CorpusLoad(file);
    EXPECT_EQ(m->GetHL7MessageRawString(nullptr), wire);
    // The same through the segment trees.
    auto trees = CorpusLoad(file);
    for (int i = 0; i < trees->SegmentCount(); ++i) (void)trees->SegmentFields(i);
    EXPECT_EQ(trees->GetHL7MessageRawString(nullptr), wire);
    // Reading every value and writing it back unchanged changes no byte.
    auto rewritten = CorpusLoad(file);
    for (int s = 0; s < rewritten->SegmentCount(); ++s) {
      rewritten->SetSegmentIndex(s);
      rewritten->ResetPosition();
      const int fields = rewritten->Hl7FieldCount();
      const std::string id = rewritten->SegmentName(s);
      for (int f = (id == "MSH" || id == "FHS" || id == "BHS" ? 2 : 1); f <= fields; ++f) {
        rewritten->SetHL7Field(f);
        rewritten->SetHL7RepeatNo(0);
        if (rewritten->RepeatCount() > 1 || rewritten->GetHL7ComponentCount() > 0) continue;
        rewritten->SetHL7Component(0);
        rewritten->SetHL7SubComponent(0);
        const std::string value = rewritten->GetValue();
        rewritten->SetHL7RepeatNo(0);
        rewritten->SetHL7Component(0);
        rewritten->SetHL7SubComponent(0);
        if (value.find('\n') == std::string::npos) rewritten->SetValue(value);
      }
    }
    EXPECT_EQ(rewritten->GetHL7MessageRawString(nullptr), wire);
  }
}

TEST(HL7Corpus, OwnMessagesReadAsWritten) {
  const fs::path dir = fs::path(KX_TEST_DATA_DIR) / "hl7";
  auto oru = CorpusLoad(dir / "oru-r01-long-obx.hl7");
  EXPECT_EQ(ValueAt(*oru, 0, 8, 0, 1), "ORU");
  EXPECT_EQ(ValueAt(*oru, 1, 3, 2, 1), "2950123456");
  EXPECT_EQ(ValueAt(*oru, 1, 5, 0, 2), "JANE");
  const std::string report = ValueAt(*oru, 7, 5);
  EXPECT_NE(
      report.find("iron & review of diet.\r\nResults phoned to Dr Hale at 14:05 | acknowledged."),
      std::string::npos);
  // The embedded PDF decodes to a PDF.
  const std::string pdf = Base64DecodeToString(ValueAt(*oru, 8, 5, 1, 5));
  EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
  EXPECT_EQ(ValueAt(*oru, 8, 5, 1, 3), "pdf");

  auto escapes = CorpusLoad(dir / "escapes.hl7");
  EXPECT_EQ(ValueAt(*escapes, 1, 5), "pipe | caret ^ amp & tilde ~ backslash \\");
  EXPECT_EQ(ValueAt(*escapes, 2, 5), "normal \x02highlighted\x03 normal");
  // Locally defined and character-set escapes stay as written.
  EXPECT_EQ(ValueAt(*escapes, 3, 5),
            "A\r\n\xc3\xa9 and \\Z4C4F43\\ and \\C2842\\\\M2442\\ charset escapes");

  auto custom = CorpusLoad(dir / "custom-delims.hl7");
  EXPECT_EQ(custom->Field_Sep(), "#");
  EXPECT_EQ(ValueAt(*custom, 1, 3, 2, 1), "777");
  EXPECT_EQ(ValueAt(*custom, 2, 5), "a value with # and $ and a ");
  EXPECT_EQ(ValueAt(*custom, 2, 5, 1, 1, 2), " sub");

  auto batch = CorpusLoad(dir / "batch-fhs.hl7");
  EXPECT_EQ(batch->SegmentCount(), 12);
  EXPECT_EQ(batch->IndexOfSegment("BTS"), 10);

  auto utf8 = CorpusLoad(dir / "utf8.hl7");
  EXPECT_EQ(ValueAt(*utf8, 1, 5, 2, 1), "\xe6\x9d\xb1\xe4\xba\xac");
  auto latin1 = CorpusLoad(dir / "latin1.hl7");
  EXPECT_EQ(ValueAt(*latin1, 1, 5, 0, 2), "H\xc3\x89L\xc3\x88NE");
}

// ---------------------------------------------------------------------------
// The shared public corpus

struct TPublicFile {
  std::string Path;
  std::string Expect;
};

std::vector<TPublicFile> PublicCorpus() {
  std::vector<TPublicFile> files;
  std::ifstream index(fs::path(KX_SHARED_DIR) / "hl7-corpus" / "INDEX.tsv");
  std::string line;
  while (std::getline(index, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> columns;
    std::stringstream split(line);
    for (std::string column; std::getline(split, column, '\t');) columns.push_back(column);
    if (columns.size() >= 9) files.push_back({columns[0], columns[8]});
  }
  return files;
}

// Files the corpus expects a receiver to accept that the codec's own rules
// refuse, with the error they get.
const std::map<std::string, std::string> RefusedByTheCodec = {
    // A line break inside OBR-17 leaves a line "8866|..." that is no segment.
    {"messages/node-catalyze-io-orm-example.hl7", "Field separator not found after segment name"},
};

TEST(HL7Corpus, PublicCorpusAsExpected) {
  const auto files = PublicCorpus();
  ASSERT_GE(files.size(), 100u);
  int accepted = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.Path + " (" + file.Expect + ")");
    const std::string wire =
        test::ReadFileBytes((fs::path(KX_SHARED_DIR) / "hl7-corpus" / file.Path).string());
    auto m = THL7_Message::Create();
    m->SetReadDelimitors(true);
    const auto refused = RefusedByTheCodec.find(file.Path);
    try {
      m->SetHL7MessageRawString(wire, nullptr);
      EXPECT_EQ(refused, RefusedByTheCodec.end());
    } catch (const EHL7ParserException& e) {
      if (refused != RefusedByTheCodec.end())
        EXPECT_EQ(e.Message(), refused->second);
      else
        EXPECT_NE(file.Expect, "accept") << e.Message();
      continue;
    }
    ++accepted;
    // Whatever is read is written in canonical form, which reads back unchanged.
    const std::string encoded = m->GetHL7MessageString();
    auto again = THL7_Message::Create();
    again->SetReadDelimitors(true);
    again->SetHL7MessageString(encoded);
    EXPECT_EQ(again->GetHL7MessageString(), encoded);
    EXPECT_EQ(again->SegmentCount(), m->SegmentCount());
  }
  EXPECT_GT(accepted, 100);
}

TEST(HL7Corpus, PublicCorpusSplitsCustomDelimiters) {
  const std::string wire = test::ReadFileBytes(
      (fs::path(KX_SHARED_DIR) / "hl7-corpus" / "malformed" / "pyhl7-nonstandard-separators.hl7")
          .string());
  auto m = THL7_Message::Create();
  m->SetReadDelimitors(true);
  m->SetHL7MessageRawString(wire, nullptr);
  EXPECT_EQ(ValueAt(*m, 1, 3), "555-44-4444");
  EXPECT_EQ(ValueAt(*m, 1, 5, 0, 2), "EVE");
  EXPECT_EQ(ValueAt(*m, 1, 5, 0, 6), "L");
}

// ---------------------------------------------------------------------------
// Python's hl7 package as an independent oracle

const char* const OracleScript = R"PY(
import sys, hl7
# Each input line: index, path, Python codec name. Each output line: index,
# segment, HL7 field number (MSH-1 is 1), repetition, component,
# sub-component, value as UTF-8 hex; "F index segment field repetitions" for a
# field with repetitions; "S index segment fields" per segment.
def leaves(node, path):
    if isinstance(node, str):
        yield path, node
        return
    for i, child in enumerate(node):
        yield from leaves(child, path + [i + 1])
for line in open(sys.argv[1], encoding='utf-8'):
    index, path, codec = line.rstrip('\n').split('\t')
    text = open(path, 'rb').read().decode(codec)
    try:
        message = hl7.parse(text)
    except Exception:
        print('X', index)
        continue
    for s, segment in enumerate(message):
        header = str(segment[0]) in ('MSH', 'FHS', 'BHS')
        print('S', index, s, len(segment) - 1)
        for f in range(1, len(segment)):
            field = segment[f]
            if header and f == 1:
                continue
            number = f if header else f
            if not isinstance(field[0], str) or len(field) > 1:
                print('F', index, s, number, len(field))
            for path, value in leaves(field, []):
                path = (path + [1, 1, 1])[:3]
                print('V', index, s, number, path[0], path[1], path[2], value.encode('utf-8').hex())
)PY";

std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

struct TOracleFile {
  fs::path Path;
  std::string Codec;
};

TEST(HL7Corpus, SameStructureAsAnIndependentParser) {
  std::vector<TOracleFile> files;
  for (const auto& file : OwnCorpus())
    files.push_back({file, file.filename() == "latin1.hl7" ? "latin-1" : "utf-8"});
  for (const auto& file : PublicCorpus()) {
    if (file.Expect != "accept" || RefusedByTheCodec.count(file.Path)) continue;
    const fs::path path = fs::path(KX_SHARED_DIR) / "hl7-corpus" / file.Path;
    const std::string wire = test::ReadFileBytes(path.string());
    // The other parser splits segments at CR only and reads batches as one message.
    if (wire.find('\n') != std::string::npos) continue;
    files.push_back({path, wire.find("8859/1") != std::string::npos ? "latin-1" : "utf-8"});
  }
  const fs::path dir = fs::path(::testing::TempDir());
  const fs::path script = dir / "hl7_oracle.py";
  const fs::path list = dir / "hl7_oracle_files.tsv";
  std::ofstream(script) << OracleScript;
  {
    std::ofstream out(list);
    for (size_t i = 0; i < files.size(); ++i)
      out << i << '\t' << files[i].Path.string() << '\t' << files[i].Codec << '\n';
  }
  const std::string output = test::CheckedOutput({test::Python3(), script.string(), list.string()});

  std::map<size_t, THL7_MessagePtr> messages;
  auto message = [&](size_t index) -> THL7_Message& {
    auto& m = messages[index];
    if (!m) {
      m = CorpusLoad(files[index].Path);
      m->SetRaw(true);
      m->SetClearNullFieldValues(false);
    }
    return *m;
  };
  size_t compared = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string kind;
    size_t index;
    int seg;
    in >> kind >> index;
    if (kind == "X") continue;  // the other parser refused it
    ASSERT_LT(index, files.size());
    SCOPED_TRACE(files[index].Path.filename().string() + ": " + line);
    THL7_Message& m = message(index);
    in >> seg;
    ASSERT_LT(seg, m.SegmentCount());
    const bool header =
        m.SegmentName(seg) == "MSH" || m.SegmentName(seg) == "FHS" || m.SegmentName(seg) == "BHS";
    if (kind == "S") {
      int fields;
      in >> fields;
      m.SetSegmentIndex(seg);
      // A segment ID alone is one empty field here, none there.
      EXPECT_EQ(m.Hl7FieldCount(), header ? fields - 1 : std::max(fields, 1));
      continue;
    }
    int number;
    in >> number;
    const int stored = header ? number - 1 : number;
    if (kind == "F") {
      int repetitions;
      in >> repetitions;
      m.SetSegmentIndex(seg);
      m.SetHL7Field(stored);
      EXPECT_EQ(m.RepeatCount(), repetitions);
      continue;
    }
    int rep, comp, sub;
    std::string hex;
    in >> rep >> comp >> sub >> hex;
    EXPECT_EQ(ValueAt(m, seg, stored, rep, comp, sub), Unhex(hex));
    ++compared;
  }
  EXPECT_GT(compared, 5000u);
}

}  // namespace
}  // namespace kx
