// The buffered stream with put-back and the text stream's line reading, over
// real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "xml/BufferStream.h"

namespace kx {
namespace {

std::vector<std::string> ReadLines(const std::string& fileName, int maxLines) {
  TS_TextStream stream(fileName, fmOpenRead);
  std::vector<std::string> lines;
  for (int i = 0; i < maxLines; ++i) {
    std::string line;
    stream.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

TEST(TextStream, LineEndsOfEveryKindGiveTheSameLines) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("mixed.txt"), "one\rtwo\nthree\r\nfour\n\nsix");
  EXPECT_EQ(ReadLines(temp.File("mixed.txt"), 8),
            (std::vector<std::string>{"one", "two", "three", "four", "", "six", "", ""}));
}

TEST(TextStream, CarriageReturnAtTheEndOfABufferPutsTheNextByteBack) {
  test::TTempFolder temp;
  // The carriage return is the last byte of the first buffer: the byte after it
  // comes from the next fill and is put back in front of that buffer.
  const std::string first(TS_BufferStream::BufferSize - 1, 'a');
  const std::string second(TS_BufferStream::BufferSize + 10, 'b');
  test::WriteFileBytes(temp.File("edge.txt"), first + "\r" + second + "\r\nlast");
  EXPECT_EQ(ReadLines(temp.File("edge.txt"), 3), (std::vector<std::string>{first, second, "last"}));
}

TEST(BufferStream, SeekingToTheCurrentPositionKeepsTheReadAhead) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("data.bin"), std::string(20000, 'x') + "END");
  TFileStream file(temp.File("data.bin"), fmOpenRead);
  TS_BufferStream stream(file);
  int fills = 0;
  stream.OnFill = [&fills](TS_BufferStream*) { ++fills; };
  char buffer[100];
  ASSERT_EQ(stream.Read(buffer, 100), 100);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(stream.Position(), 100);
  EXPECT_EQ(stream.Seek(100, soBeginning), 100);
  EXPECT_EQ(stream.Seek(0, soCurrent), 100);
  ASSERT_EQ(stream.Read(buffer, 100), 100);
  EXPECT_EQ(fills, 1);
  // Another position drops the buffer.
  EXPECT_EQ(stream.Seek(-3, soEnd), 20000);
  ASSERT_EQ(stream.Read(buffer, 10), 3);
  EXPECT_EQ(std::string(buffer, 3), "END");
  EXPECT_EQ(fills, 3);  // the refill at the end brings nothing
}

TEST(BufferStream, WritingAfterReadingOverwritesFromTheLogicalPosition) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("data.txt"), "0123456789");
  {
    TFileStream file(temp.File("data.txt"), fmOpenReadWrite);
    TS_BufferStream stream(file);
    char buffer[3];
    ASSERT_EQ(stream.Read(buffer, 3), 3);
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.Position(), 5);
    // Reading after writing writes the pending bytes out first.
    char next[2];
    ASSERT_EQ(stream.Read(next, 2), 2);
    EXPECT_EQ(std::string(next, 2), "56");
  }
  EXPECT_EQ(test::ReadFileBytes(temp.File("data.txt")), "012XY56789");
}

TEST(BufferStream, WritesLargerThanTheBufferAndFlushesOnDestruction) {
  test::TTempFolder temp;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + ",";
  {
    TFileStream file(temp.File("out.txt"), fmCreate);
    TS_BufferStream stream(file);
    int flushes = 0;
    stream.OnFlush = [&flushes](TS_BufferStream*) { ++flushes; };
    for (size_t at = 0; at < text.size(); at += 777)
      stream.Write(text.data() + at, static_cast<int64_t>(std::min<size_t>(777, text.size() - at)));
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(text.size()));
    EXPECT_EQ(stream.Seek(0, soEnd), static_cast<int64_t>(text.size()));
    EXPECT_GE(flushes, 2);
    stream.Write("!", 1);
  }
  EXPECT_EQ(test::ReadFileBytes(temp.File("out.txt")), text + "!");
}

TEST(BufferStream, PutBack) {
  TStringStream source("abc");
  TS_BufferStream stream(source);
  EXPECT_THROW(stream.PutBack('z'), EPutBackOverFlow);
  char c;
  ASSERT_EQ(stream.Read(&c, 1), 1);
  stream.PutBack('z');
  EXPECT_EQ(stream.Position(), 0);
  char all[3];
  ASSERT_EQ(stream.Read(all, 3), 3);
  EXPECT_EQ(std::string(all, 3), "zbc");
  EXPECT_EQ(test::MessageOf<EStreamError>([&] { stream.Seek(0, static_cast<TSeekOrigin>(7)); }),
            "S_InvalidOrigin");
}

TEST(BufferStream, SeekWithWritesThatCannotBeWrittenFails) {
  test::TTempFolder temp;
  test::WriteFileBytes(temp.File("readonly.txt"), "abc");
  TFileStream file(temp.File("readonly.txt"), fmOpenRead);
  TS_BufferStream stream(file);
  EXPECT_EQ(stream.Write("xyz", 3), 3);  // buffered
  EXPECT_EQ(test::MessageOf<EStreamError>([&] { stream.Seek(0, soBeginning); }), "S_SeekError");
  EXPECT_EQ(test::ReadFileBytes(temp.File("readonly.txt")), "abc");
}

}  // namespace
}  // namespace kx
