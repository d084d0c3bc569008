#include "platform/Streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "platform/Files.h"
#include "support/Exceptions.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

std::string ReadAll(TStream& stream) {
  stream.SetPosition(0);
  std::string bytes(static_cast<size_t>(stream.Size()), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

TEST(MemoryStream, GrowsInBlocksOf8192AndKeepsContent) {
  TMemoryStream stream;
  EXPECT_EQ(stream.Capacity(), 0);
  stream.WriteBuffer("abc");
  EXPECT_EQ(stream.Size(), 3);
  EXPECT_EQ(stream.Capacity(), 8192);
  std::string big(9000, 'x');
  stream.WriteBuffer(big);
  EXPECT_EQ(stream.Capacity(), 16384);
  EXPECT_EQ(stream.Size(), 9003);
  EXPECT_EQ(stream.DataString().substr(0, 4), "abcx");

  // Writing past the end leaves zero bytes in the gap.
  stream.SetSize(2);
  EXPECT_EQ(stream.Position(), 2) << "a position beyond the new size moves to the end";
  stream.Seek(3, soFromEnd);
  stream.WriteBuffer("Z");
  EXPECT_EQ(stream.DataString(), std::string("ab\0\0\0Z", 6));
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Capacity(), 0);

  // A size no memory can hold is the stream's error, not a crash.
  ASSERT_EQ(
      test::MessageOf<EStreamError>([&] { stream.SetSize(std::numeric_limits<int64_t>::max()); }),
      "Out of memory while expanding memory stream");
  stream.Seek(std::numeric_limits<int64_t>::max() - 1, soBeginning);
  EXPECT_THROW(stream.WriteBuffer("xy"), EStreamError);
  EXPECT_EQ(stream.Size(), 0);
}

TEST(MemoryStream, ReadBufferRaisesAtTheEndAndSeekOriginsWork) {
  TMemoryStream stream;
  stream.WriteBuffer("0123456789");
  EXPECT_EQ(stream.Seek(-3, soEnd), 7);
  EXPECT_EQ(stream.Seek(-2, soCurrent), 5);
  EXPECT_EQ(stream.Seek(1, soFromBeginning), 1);
  char buf[4] = {};
  EXPECT_EQ(stream.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "1234");
  stream.SetPosition(8);
  EXPECT_EQ(stream.Read(buf, 4), 2) << "a short read is not an error";
  stream.SetPosition(8);
  ASSERT_EQ(test::MessageOf<EReadError>([&] { stream.ReadBuffer(buf, 4); }), "Stream read error");
  stream.SetPosition(20);
  EXPECT_EQ(stream.Read(buf, 1), 0);
}

TEST(BytesStream, UsesTheArrayAndGrowsItToTheRoundedCapacity) {
  TBytesStream empty(TBytes{});
  EXPECT_TRUE(empty.Bytes().empty());
  empty.WriteBuffer("\x01");
  EXPECT_EQ(empty.Bytes().size(), 8192u);
  EXPECT_EQ(empty.Size(), 1);

  TBytesStream given(TBytes{'h', 'i', '!'});
  EXPECT_EQ(given.Size(), 3);
  EXPECT_EQ(given.Position(), 0);
  EXPECT_EQ(given.Capacity(), 3) << "an array of its own length is used as it is";
  EXPECT_EQ(ReadAll(given), "hi!");
}

TEST(StringStream, ReadsWritesAndKeepsDataString) {
  TStringStream stream("hello");
  EXPECT_EQ(stream.ReadString(3), "hel");
  stream.WriteString("P!");
  EXPECT_EQ(stream.DataString(), "helP!");
  stream.WriteString("+more");
  EXPECT_EQ(stream.DataString(), "helP!+more");
  stream.Seek(0, soBeginning);
  stream.WriteString("J");
  EXPECT_EQ(stream.DataString(), "JelP!+more") << "writing in the middle overwrites";
  stream.SetSize(3);
  EXPECT_EQ(stream.DataString(), "Jel");
}

TEST(FileStream, CreatesWritesAndReadsRealFiles) {
  test::TTempFolder folder;
  const std::string name = folder.File("data.bin");
  {
    TFileStream out(name, fmCreate);
    out.WriteBuffer("first line\n");
    out.WriteBuffer(std::string("\0\xFF", 2));
    EXPECT_EQ(out.Size(), 13);
  }
  {
    TFileStream in(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(ReadAll(in), std::string("first line\n\0\xFF", 13));
  }
  {
    TFileStream rw(name, fmOpenReadWrite | fmShareExclusive);
    rw.Seek(0, soEnd);
    rw.WriteBuffer("tail");
    rw.SetPosition(0);
    rw.WriteBuffer("F");
    rw.SetSize(5);
    EXPECT_EQ(rw.Position(), 1);
  }
  EXPECT_EQ(ReadFileToString(name), "First");
  {
    // fmCreate truncates an existing file.
    TFileStream again(name, fmCreate);
  }
  EXPECT_EQ(FileSize(name), 0);
}

TEST(FileStream, OpenAndCreateFailuresNameTheFileAndTheReason) {
  test::TTempFolder folder;
  const std::string missing = folder.File("missing.txt");
  ASSERT_EQ(test::MessageOf<EFOpenError>([&] { TFileStream stream(missing, fmOpenRead); }),
            "Cannot open file \"" + missing + "\". No such file or directory");
  const std::string inMissingFolder = folder.File("no/such/folder.txt");
  ASSERT_EQ(test::MessageOf<EFCreateError>([&] { TFileStream stream(inMissingFolder, fmCreate); }),
            "Cannot create file \"" + inMissingFolder + "\". No such file or directory");
  EXPECT_THROW(TFileStream(folder.Path(), fmOpenRead), EFOpenError) << "a folder is not a file";

  // A file opened for reading refuses writes with the stream's write error.
  WriteStringToFileAtomic(folder.File("ro.txt"), "x");
  TFileStream readOnly(folder.File("ro.txt"), fmOpenRead);
  ASSERT_EQ(test::MessageOf<EWriteError>([&] { readOnly.WriteBuffer("y"); }), "Stream write error");
}

TEST(FileStream, CopyFromCopiesWholeStreamsOrCounts) {
  test::TTempFolder folder;
  std::string payload;
  for (int i = 0; i < 100000; ++i) payload += static_cast<char>('a' + i % 26);
  TStringStream source(payload);
  source.SetPosition(500);
  {
    TFileStream out(folder.File("copy.bin"), fmCreate);
    EXPECT_EQ(out.CopyFrom(source, 0), 100000) << "count 0 copies everything from the start";
    source.SetPosition(10);
    EXPECT_EQ(out.CopyFrom(source, 5), 5);
  }
  EXPECT_EQ(ReadFileToString(folder.File("copy.bin")), payload + payload.substr(10, 5));
  TMemoryStream target;
  source.SetPosition(99990);
  EXPECT_THROW(target.CopyFrom(source, 20), EReadError);
}

TEST(HandleStream, WorksOnADescriptorItDoesNotOwn) {
  test::TTempFolder folder;
  const std::string name = folder.File("h.txt");
  TFileHandle fd(::open(name.c_str(), O_RDWR | O_CREAT, 0644));
  ASSERT_TRUE(fd.Valid());
  {
    THandleStream stream(fd.Get());
    stream.WriteBuffer("handle");
    EXPECT_EQ(stream.Size(), 6);
  }
  // Still open after the stream is gone.
  EXPECT_EQ(::lseek(fd.Get(), 0, SEEK_SET), 0);
  char buf[6];
  EXPECT_EQ(::read(fd.Get(), buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "handle");
}

}  // namespace
}  // namespace kx
