#include "core/text/ByteStreams.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Files.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

TEST(ByteArrays, CopyBytesUnchanged) {
  const std::string text("a\0\xE9\xFF", 4);
  const TBytes bytes = StringToBytes(text);
  ASSERT_EQ(bytes.size(), 4u);
  EXPECT_EQ(bytes[2], 0xE9);
  EXPECT_EQ(BytesToString(bytes), text);
  EXPECT_TRUE(StringToBytes("").empty());
  EXPECT_TRUE(BitInSet('b', CharSetOf("abc")));
  EXPECT_FALSE(BitInSet('\xE9', CharSetOf("abc")));
}

TEST(ByteArrays, WideTextConvertsThroughTheSystemCodePage) {
  const std::u16string wide = {u'P', 0x00E9, 0x20AC};
  EXPECT_EQ(WideToAnsiText(wide), "P\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(AnsiToWideText("P\xC3\xA9\xE2\x82\xAC"), wide);
  EXPECT_EQ(AnsiToWideText(""), u"");
}

class BufferedFileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteStringToFileAtomic(FName, "0123456789"); }
  std::string Read3At(TBufferedFileStream& s, int64_t at) {
    s.Seek(at, soBeginning);
    char buf[3];
    s.ReadBuffer(buf, 3);
    return std::string(buf, 3);
  }
  std::string OnDisk() { return ReadFileToString(FName); }

  test::TTempFolder FFolder;
  std::string FName = FFolder.File("ten.bin");
};

TEST_F(BufferedFileStreamTest, SmallReadsRefillAndChangesReachTheFileAtTheNextRefill) {
  TBufferedFileStream s(FName, fmOpenReadWrite, 0644, 4);
  EXPECT_EQ(Read3At(s, 0), "012");
  EXPECT_EQ(Read3At(s, 3), "345");
  s.Seek(0, soBeginning);
  s.WriteBuffer("AB");
  EXPECT_TRUE(s.Modified());
  EXPECT_EQ(OnDisk(), "0123456789") << "still in the buffer";
  EXPECT_EQ(Read3At(s, 7), "789");
  EXPECT_FALSE(s.Modified());
  EXPECT_EQ(OnDisk(), "AB23456789");
  EXPECT_EQ(Read3At(s, 1), "B23");
}

TEST_F(BufferedFileStreamTest, DestructionWritesBackTheBuffer) {
  {
    TBufferedFileStream s(FName, fmOpenReadWrite, 0644, 4);
    s.Seek(5, soBeginning);
    s.WriteBuffer("xy");
    EXPECT_EQ(s.Position(), 7);
  }
  EXPECT_EQ(OnDisk(), "01234xy789");
}

TEST_F(BufferedFileStreamTest, LargeWritesBypassTheBufferAfterWritingBackChanges) {
  TBufferedFileStream s(FName, fmOpenReadWrite, 0644, 4);
  s.WriteBuffer("xy");
  s.WriteBuffer("WXYZ");
  EXPECT_EQ(OnDisk(), "xyWXYZ6789") << "both reached the file without a flush";
  EXPECT_EQ(s.Position(), 6);
  char buf[8];
  s.Seek(0, soBeginning);
  EXPECT_EQ(s.Read(buf, 8), 8) << "a large read goes to the file directly";
  EXPECT_EQ(std::string(buf, 8), "xyWXYZ67");
  EXPECT_EQ(s.Read(buf, 8), 2);
}

TEST_F(BufferedFileStreamTest, AWriteAfterTheBufferWasEmptiedNeverWritesStaleBytes) {
  {
    TBufferedFileStream s(FName, fmOpenReadWrite, 0644, 4);
    s.WriteBuffer("ABCD");  // direct: the buffer (loaded with "0123") is now stale
    s.Seek(2, soBeginning);
    s.WriteBuffer("z");
  }
  EXPECT_EQ(OnDisk(), "ABzD456789");
}

TEST_F(BufferedFileStreamTest, SeekToEndAndSetSizeSeeBufferedChanges) {
  TBufferedFileStream s(FName, fmOpenReadWrite, 0644, 4);
  EXPECT_EQ(s.Seek(0, soEnd), 10);
  s.WriteBuffer("XY");  // appended in the buffer
  EXPECT_EQ(s.Seek(0, soEnd), 12);
  EXPECT_EQ(OnDisk(), "0123456789XY");
  s.Seek(8, soBeginning);
  s.WriteBuffer("ab");
  s.SetSize(9);
  EXPECT_EQ(s.Size(), 9);
  EXPECT_EQ(s.Position(), 9);
  EXPECT_EQ(OnDisk(), "01234567a");
  s.Seek(0, soBeginning);
  EXPECT_EQ(s.Size(), 9);
}

TEST_F(BufferedFileStreamTest, CreateAndOpenErrorsAreTheFileStreamsOwn) {
  EXPECT_THROW(TBufferedFileStream(FFolder.File("missing"), fmOpenRead, 0644, 16), EFOpenError);
  {
    TBufferedFileStream s(FFolder.File("new.bin"), fmCreate, 0644, 16);
    for (int i = 0; i < 100; ++i) s.WriteBuffer("0123456789");
  }
  EXPECT_EQ(FileSize(FFolder.File("new.bin")), 1000);
  const std::string content = ReadFileToString(FFolder.File("new.bin"));
  EXPECT_EQ(content.substr(990), "0123456789");
}

}  // namespace
}  // namespace kx
