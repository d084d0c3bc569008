#include "core/text/TextFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TextTestSupport.h"
#include "platform/Streams.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using texttest::CheckTextCases;

using namespace std::string_literals;

TEST(TextFilesTest, TakesFileNamesApart) {
  CheckTextCases({
      {"without extension", [] { return ExtractFilenameWithoutExtension("/a/b.c.txt"); }, "b.c"},
      {"Windows form", [] { return ExtractFilenameWithoutExtension("C:\\a\\b.c.txt"); }, "b.c"},
      {"no extension", [] { return ExtractFilenameWithoutExtension("/a.b/noext"); }, "noext"},
      {"MakeFileExt replaces", [] { return MakeFileExt("/data/file.txt", "hl7"); },
       "/data/file.hl7"},
      {"MakeFileExt last extension", [] { return MakeFileExt("file.tar.gz", "zip"); },
       "file.tar.zip"},
      {"MakeFileExt dotted folder", [] { return MakeFileExt("/data.old/file", "hl7"); },
       "/data.old/file.hl7"},
      {"MakeFileExt no dot", [] { return MakeFileExt("file", "hl7"); }, "file.hl7"},
      {"MakeFileExt removes from the first dot",
       [] { return MakeFileExt("/data.old/file.txt", ""); }, "/data"},
      {"MakeFileExt nothing to remove", [] { return MakeFileExt("file", ""); }, "file"},
  });
}

TEST(TextFilesTest, NumbersFileNames) {
  CheckTextCases({
      {"leading zeros are lost", [] { return IncrementFileName("scan007.txt"); }, "scan8.txt"},
      {"no extension keeps the dot", [] { return IncrementFileName("scan7"); }, "scan8."},
      {"digits only is no number", [] { return IncrementFileName("123.txt"); }, "1231.txt"},
      {"no number", [] { return IncrementFileName("scan.txt"); }, "scan1.txt"},
      {"carry", [] { return IncrementFileName("scan9.a.b"); }, "scan10.a.b"},
      {"no upper limit", [] { return IncrementFileName("x99999999999999999999.t"); },
       "x100000000000000000000.t"},
      {"NumberedFileName", [] { return NumberedFileName("scan007.txt", 42); }, "scan42.txt"},
      {"UnNumberedFileName", [] { return UnNumberedFileName("scan007.txt"); }, "scan.txt"},
      {"UnNumberedFileName without extension", [] { return UnNumberedFileName("scan7"); }, "scan."},
  });
}

class TextFilesOnDiskTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& Name) const { return FFolder.File(Name); }

  test::TTempFolder FFolder;
};

TEST_F(TextFilesOnDiskTest, WritesAndReadsWholeFiles) {
  const std::string binary = "MSH|\r\0\xFF\x80 end"s;
  const std::string file = PathOf("a.hl7");
  SaveStringAsFile(file, binary);
  EXPECT_EQ(LoadFileAsString(file), binary);
  EXPECT_EQ(ReadFileAsString(file), binary);

  WriteStringToFile(file, "short");  // overwriting truncates
  EXPECT_EQ(LoadFileAsString(file), "short");
  SaveStringAsFile(file, "");
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  EXPECT_EQ(LoadFileAsString(file), "");

  std::string large(200000, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  SaveStringAsFile(file, large);
  EXPECT_EQ(LoadFileAsString(file), large);

  const TBytes bytes{0, 1, 2, 254, 255};
  SaveBytesToFile(PathOf("b.bin"), bytes);
  EXPECT_EQ(LoadFileToBytes(PathOf("b.bin")), bytes);
}

TEST_F(TextFilesOnDiskTest, ReportsFilesThatCannotBeOpened) {
  EXPECT_THROW(LoadFileAsString(PathOf("missing.txt")), EFOpenError);
  EXPECT_THROW(ReadFileAsString(PathOf("missing.txt")), EFOpenError);
  EXPECT_THROW(LoadFileToBytes(PathOf("missing.txt")), EFOpenError);
  EXPECT_THROW(SaveStringAsFile(PathOf("no/such/folder.txt"), "x"), EFCreateError);
  EXPECT_THROW(SaveBytesToFile(PathOf("no/such/folder.bin"), TBytes{1}), EFCreateError);
}

TEST(TextFilesTest, ReadsAndWritesStreams) {
  TMemoryStream memory;
  memory.WriteBuffer(std::string(100, 'x'));
  WriteStringToStream("abc", memory);
  EXPECT_EQ(memory.Size(), 3);
  EXPECT_EQ(memory.DataString(), "abc");
  EXPECT_EQ(StreamToString(memory), "abc");  // read from position 0 whatever the position
  EXPECT_EQ(StreamToBytes(memory), (TBytes{'a', 'b', 'c'}));
  WriteStringToStream("", memory);
  EXPECT_EQ(memory.Size(), 0);

  TStringStream strings("hello");
  strings.Seek(0, soEnd);
  EXPECT_EQ(StreamToString(strings), "hello");
  WriteStringToStream("bye", strings);
  EXPECT_EQ(strings.DataString(), "bye");
}

}  // namespace
}  // namespace kx
