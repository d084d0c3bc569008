// The file list on a real folder: masks, attribute types, age and order.
#include "core/system/FileList.h"
#include "support/StringLines.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using test::TTempFolder;

void SetModified(const std::string& fileName, int64_t unixSeconds) {
  const timeval times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
  ASSERT_EQ(::utimes(fileName.c_str(), times), 0);
}

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"0002.ark", "0001.ark", "0001.ack", "0001.username", "B.ark", "a.ark",
                             "A.ark", "README", ".hidden.ark"})
      test::WriteFileBytes(FFolder.File(name), name);
    ASSERT_TRUE(ForceDirectories(FFolder.File("sub")));
    ASSERT_TRUE(ForceDirectories(FFolder.File("zipped.dir")));
    FList.SetDirectory(FFolder.File(""));
  }
  std::vector<std::string> Read(const std::string& mask) {
    FList.SetMask(mask);
    FList.ReadFileNames();
    return test::LinesOf(FList);
  }

  TTempFolder FFolder;
  TFileList FList;
};

TEST_F(FileListTest, MasksAreJoinedSortedAndUnique) {
  EXPECT_EQ(Read("*.ark;*.ack"), (std::vector<std::string>{"0001.ack", "0001.ark", "0002.ark",
                                                           "A.ark", "B.ark", "a.ark"}));
  // A file that matches two masks is listed once; masks ignore case.
  EXPECT_EQ(Read("0001.*; *.ARK"),
            (std::vector<std::string>{"0001.ack", "0001.ark", "0001.username", "0002.ark", "A.ark",
                                      "B.ark", "a.ark"}));
  // A mask ending in a dot: names without an extension.
  EXPECT_EQ(Read("*."), (std::vector<std::string>{"README"}));
  // The default mask: every ordinary file, no folders, no hidden files.
  FList.SetMask("*.*");
  EXPECT_EQ(FList.Mask(), "*.*");
  FList.ReadFileNames();
  EXPECT_EQ(FList.Count(), 8);
  // A re-read replaces the list.
  EXPECT_EQ(Read("*.username"), (std::vector<std::string>{"0001.username"}));
  EXPECT_EQ(Read("*.none"), (std::vector<std::string>{}));
}

TEST_F(FileListTest, AttributeTypes) {
  FList.SetFileType({ftDirectory});
  FList.SetDirectoriesOnly(true);
  EXPECT_EQ(Read("*.*"), (std::vector<std::string>{".", "..", "sub", "zipped.dir"}));
  EXPECT_EQ(Read("*."), (std::vector<std::string>{".", "..", "sub"}));

  FList.SetDirectoriesOnly(false);
  EXPECT_EQ(Read("*.ark;s*"),
            (std::vector<std::string>{"0001.ark", "0002.ark", "A.ark", "B.ark", "a.ark", "sub"}));

  FList.SetFileType({ftNormal, ftHidden});
  EXPECT_EQ(Read("*.ark"), (std::vector<std::string>{".hidden.ark", "0001.ark", "0002.ark", "A.ark",
                                                     "B.ark", "a.ark"}));
}

TEST_F(FileListTest, ModifiedAfter) {
  const int64_t base = 1700000000;
  SetModified(FFolder.File("0001.ark"), base - 100);
  SetModified(FFolder.File("0002.ark"), base);
  SetModified(FFolder.File("a.ark"), base + 1);
  for (const char* name : {"A.ark", "B.ark"}) SetModified(FFolder.File(name), base - 5000);
  FList.SetModifiedAfter(UnixToLocalDateTime(base));
  // "Later than": a file stamped exactly at the limit is left out.
  EXPECT_EQ(Read("*.ark"), (std::vector<std::string>{"a.ark"}));
  FList.SetModifiedAfter(std::nullopt);
  EXPECT_EQ(Read("*.ark").size(), 5u);
}

TEST_F(FileListTest, DirectoryMustBeSet) {
  for (const char* directory : {"", "  "}) {
    FList.SetDirectory(directory);
    EXPECT_EQ(test::MessageOf<EFileListDirectoryNotSet>([&] { FList.ReadFileNames(); }),
              "Directory must be set on TFileList before ReadFileNames");
  }
  // A folder that does not exist lists nothing.
  FList.SetDirectory(FFolder.File("missing"));
  EXPECT_EQ(Read("*.*"), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace kx
