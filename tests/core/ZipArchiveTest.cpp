// The zip procedures on archives written by Python's zipfile and the zip
// program, with unzip -Z1 as the oracle for listings.
#include "core/archive/ZipArchive.h"
#include "support/StringLines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using test::CheckedOutput;
using test::TTempFolder;

std::vector<std::string> UnzipListing(const std::string& zipFile) {
  TStringList list;
  list.SetText(CheckedOutput({"unzip", "-Z1", zipFile}));
  return test::LinesOf(list);
}

// Entries in this order; "binary.bin" holds every byte value.
const char* const kMakeArchive = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('docs/', b'')
    z.writestr('docs/a.xml', b'<a>first</a>')
    z.writestr('binary.bin', bytes(range(256)) * 40)
    z.writestr('empty.txt', b'')
    z.writestr('../evil.txt', b'evil')
    z.writestr('/abs/evil.txt', b'absolute')
    z.writestr('\u00fcber.txt', b'umlaut')
    z.writestr('stored.txt', b'not compressed', compress_type=zipfile.ZIP_STORED)
)PY";

class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CheckedOutput({test::Python3(), "-c", kMakeArchive, Archive()});
    FArchive.LoadFromFile(Archive());
  }
  std::string Archive() const { return FFolder.File("test.zip"); }

  TTempFolder FFolder;
  TMemoryStream FArchive;
};

TEST_F(ZipArchiveTest, ListingEqualsUnzip) {
  TStringList names;
  names.Add("kept");
  EXPECT_TRUE(ListZipEntries(FArchive, names));
  std::vector<std::string> expected{"kept"};
  for (const auto& name : UnzipListing(Archive())) expected.push_back(name);
  EXPECT_EQ(test::LinesOf(names), expected);
  EXPECT_EQ(names.Count(), 9);  // guards against an empty oracle listing: eight entries and "kept"
}

TEST_F(ZipArchiveTest, UnzipEntryAppendsAtTheStreamPosition) {
  TStringStream out("XY");
  out.SetPosition(2);
  EXPECT_TRUE(UnzipEntryToStream(FArchive, "binary.bin", out));
  std::string expected = "XY";
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) expected += static_cast<char>(b);
  EXPECT_EQ(out.DataString(), expected);

  TStringStream stored;
  EXPECT_TRUE(UnzipEntryToStream(FArchive, "stored.txt", stored));
  EXPECT_EQ(stored.DataString(), "not compressed");

  TStringStream empty;
  EXPECT_FALSE(UnzipEntryToStream(FArchive, "empty.txt", empty));
  EXPECT_THROW(UnzipEntryToStream(FArchive, "missing.txt", empty), EZipArchiveError);
  EXPECT_THROW(UnzipEntryToStream(FArchive, "DOCS/A.XML", empty),
               EZipArchiveError);  // names are exact

  TStringStream notZip("this is not a zip archive at all");
  EXPECT_THROW(UnzipEntryToStream(notZip, "x", empty), EZipArchiveError);
  TStringList names;
  EXPECT_THROW(ListZipEntries(notZip, names), EZipArchiveError);
}

TEST_F(ZipArchiveTest, ExtractEntryNameForms) {
  struct TCase {
    const char* Asked;
    const char* Content;  // null: none
  };
  const TCase cases[] = {
      {"docs/a.xml", "<a>first</a>"},
      {"docs\\a.xml", "<a>first</a>"},
      {"x/docs/a.xml", "<a>first</a>"},
      {"x\\docs\\a.xml", "<a>first</a>"},
      {"missing.xml", nullptr},
      {"x/missing.xml", nullptr},
      {"", nullptr},
      {"empty.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Asked);
    auto stream = ExtractZipEntry(FArchive, c.Asked, "");
    if (!c.Content) {
      EXPECT_FALSE(stream);
      continue;
    }
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Position(), 0);
    EXPECT_EQ(stream->DataString(), c.Content);
  }
  TStringStream notZip("PK but not really");
  EXPECT_THROW(ExtractZipEntry(notZip, "x", ""), EZipArchiveError);
}

TEST_F(ZipArchiveTest, HostileNamesNeverReachTheFileSystem) {
  // Extraction goes into memory only: with the current folder two levels
  // down, neither "../evil.txt" nor "/abs/evil.txt" appears anywhere.
  const std::string work = FFolder.File("a/b");
  ASSERT_TRUE(ForceDirectories(work));
  const std::string previous = GetCurrentDir();
  std::optional<test::TScopedCurrentFolder> inWork(std::in_place, work);
  auto relative = ExtractZipEntry(FArchive, "../evil.txt", "");
  auto absolute = ExtractZipEntry(FArchive, "/abs/evil.txt", "");
  TStringStream out;
  EXPECT_TRUE(UnzipEntryToStream(FArchive, "../evil.txt", out));
  inWork.reset();
  ASSERT_EQ(GetCurrentDir(), previous);
  ASSERT_TRUE(relative);
  ASSERT_TRUE(absolute);
  EXPECT_EQ(relative->DataString(), "evil");
  EXPECT_EQ(absolute->DataString(), "absolute");
  EXPECT_EQ(out.DataString(), "evil");
  EXPECT_EQ(CheckedOutput({"find", FFolder.Path(), "-name", "*evil*"}), "");
  EXPECT_FALSE(FileExists("/abs/evil.txt"));
}

TEST_F(ZipArchiveTest, PasswordProtectedEntry) {
  test::WriteFileBytes(FFolder.File("secret.txt"), "classified");
  const std::string encrypted = FFolder.File("enc.zip");
  // -j keeps the bare name "secret.txt" in the archive.
  CheckedOutput({"zip", "-q", "-j", "-P", "s3cret", encrypted, FFolder.File("secret.txt")});
  TMemoryStream archive;
  archive.LoadFromFile(encrypted);
  auto right = ExtractZipEntry(archive, "secret.txt", "s3cret");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->DataString(), "classified");
  EXPECT_FALSE(ExtractZipEntry(archive, "secret.txt", "wrong"));
  EXPECT_FALSE(ExtractZipEntry(archive, "secret.txt", ""));
}

TEST_F(ZipArchiveTest, OversizedEntryIsRefused) {
  // 300 MB of zeros compress to a few hundred kilobytes.
  const std::string bomb = FFolder.File("bomb.zip");
  CheckedOutput({test::Python3(), "-c",
                 "import sys, zipfile\n"
                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                 "  with z.open('zeros', 'w', force_zip64=True) as f:\n"
                 "    [f.write(bytes(1 << 20)) for _ in range(300)]",
                 bomb});
  TMemoryStream archive;
  archive.LoadFromFile(bomb);
  ASSERT_LT(archive.Size(), 10 << 20);
  TStringStream out;
  EXPECT_THROW(UnzipEntryToStream(archive, "zeros", out), EZipArchiveError);
  EXPECT_EQ(out.Size(), 0);
  EXPECT_FALSE(ExtractZipEntry(archive, "zeros", ""));
}

TEST_F(ZipArchiveTest, DeleteEntriesByMask) {
  DeleteZipEntries("*.TXT", Archive());  // masks ignore case
  EXPECT_EQ(UnzipListing(Archive()),
            (std::vector<std::string>{"docs/", "docs/a.xml", "binary.bin"}));
  TMemoryStream after;
  after.LoadFromFile(Archive());
  auto kept = ExtractZipEntry(after, "docs/a.xml", "");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->DataString(), "<a>first</a>");

  // Nothing happens for an empty mask or a missing file.
  DeleteZipEntries("", Archive());
  DeleteZipEntries("*", FFolder.File("missing.zip"));
  EXPECT_FALSE(FileExists(FFolder.File("missing.zip")));
  EXPECT_EQ(UnzipListing(Archive()).size(), 3u);

  // Deleting every entry leaves an empty archive, not a missing file.
  DeleteZipEntries("*", Archive());
  ASSERT_TRUE(FileExists(Archive()));
  TMemoryStream empty;
  empty.LoadFromFile(Archive());
  TStringList names;
  EXPECT_FALSE(ListZipEntries(empty, names));
  EXPECT_EQ(names.Count(), 0);

  test::WriteFileBytes(FFolder.File("bad.zip"), "not a zip");
  EXPECT_THROW(DeleteZipEntries("*", FFolder.File("bad.zip")), EZipArchiveError);
}

}  // namespace
}  // namespace kx
