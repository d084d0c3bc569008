#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "platform/Exception.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

struct TPathCase {
  const char* path;
  const char* filePath;
  const char* fileDir;
  const char* fileName;
  const char* fileExt;
};

class PathParts : public ::testing::TestWithParam<TPathCase> {};

TEST_P(PathParts, AcceptBothSeparators) {
  const auto& c = GetParam();
  EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
  EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
  EXPECT_EQ(ExtractFileName(c.path), c.fileName);
  EXPECT_EQ(ExtractFileExt(c.path), c.fileExt);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathParts,
    ::testing::Values(
        TPathCase{"/data/in/msg.hl7", "/data/in/", "/data/in", "msg.hl7", ".hl7"},
        TPathCase{"C:\\Data\\In\\msg.HL7", "C:\\Data\\In\\", "C:\\Data\\In", "msg.HL7", ".HL7"},
        TPathCase{"data\\in/mixed.tar.gz", "data\\in/", "data\\in", "mixed.tar.gz", ".gz"},
        TPathCase{"dir.d/noext", "dir.d/", "dir.d", "noext", ""},
        TPathCase{"dir.d\\noext", "dir.d\\", "dir.d", "noext", ""},
        TPathCase{"plain.txt", "", "", "plain.txt", ".txt"},
        TPathCase{"/root.txt", "/", "/", "root.txt", ".txt"},
        TPathCase{"folder/", "folder/", "folder", "", ""},
        TPathCase{".hidden", "", "", ".hidden", ".hidden"}, TPathCase{"", "", "", "", ""}));

TEST(Paths, ChangeExtensionAndTrailingDelimiters) {
  EXPECT_EQ(ChangeFileExt("a/b.txt", ".ini"), "a/b.ini");
  EXPECT_EQ(ChangeFileExt("a\\b", ".ini"), "a\\b.ini");
  EXPECT_EQ(ChangeFileExt("a.d\\b", ".ini"), "a.d\\b.ini");
  EXPECT_EQ(ChangeFileExt("a/b.tar.gz", ""), "a/b.tar");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/data"), "/data/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\data\\"), "C:\\data\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/data/"), "/data");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\data\\"), "C:\\data");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  EXPECT_EQ(NormalizePath("a\\b\\c/d"), "a/b/c/d");
}

TEST(Paths, ExpandFileNameResolvesDotsAsText) {
  EXPECT_EQ(ExpandFileName("/a/b/../c/./d.txt"), "/a/c/d.txt");
  EXPECT_EQ(ExpandFileName("\\a\\b\\..\\c"), "/a/c");
  EXPECT_EQ(ExpandFileName("/../.."), "/");
  EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("rel/x"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "rel/x");
}

TEST(Paths, MasksMatchLikeTheOriginalPlatform) {
  struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {{"msg.hl7", "*.hl7", true},
               {"MSG.HL7", "*.hl7", true},
               {"msg.hl7x", "*.hl7", false},
               {"noext", "*.*", true},
               {"a.b.c", "*.c", true},
               {"abc", "a?c", true},
               {"ac", "a?c", false},
               {"abc", "*", true},
               {"x_1.txt", "x_*.txt", true},
               {"x_1.txt", "y*", false},
               {"", "*", true},
               {"aXbXc", "a*b*c", true},
               {"aXbX", "a*b*c", false}};
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(FilesOnDisk, FoldersAndFiles) {
  test::TTempFolder folder;
  const std::string deep = folder.Path() + "a\\b/c";
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(folder.Path() + "a/b/c"));
  EXPECT_TRUE(ForceDirectories(deep)) << "an existing folder is success";
  EXPECT_THROW(ForceDirectories(""), EInOutError);
  EXPECT_FALSE(CreateDir(folder.Path() + "a"));
  EXPECT_FALSE(FileExists(folder.Path() + "a"));

  const std::string file = folder.File("a/f.txt");
  WriteStringToFileAtomic(file, "12345");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_EQ(FileSize(file), 5);
  EXPECT_EQ(FileSize(folder.File("none")), -1);
  TDateTime age;
  ASSERT_TRUE(FileAge(file, age));
  EXPECT_LT(std::abs(age - Now()), 60 * OneSecond);
  EXPECT_FALSE(FileAge(folder.File("none"), age));
  EXPECT_EQ(FileAge(folder.File("none")), -1);

  // RenameFile does not replace an existing file; RenameFileReplacing does.
  const std::string other = folder.File("a/g.txt");
  WriteStringToFileAtomic(other, "other");
  EXPECT_FALSE(RenameFile(file, other));
  EXPECT_EQ(ReadFileToString(other), "other");
  EXPECT_TRUE(RenameFileReplacing(file, other));
  EXPECT_EQ(ReadFileToString(other), "12345");
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(RenameFile(other, file));

  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(DeleteFile(file));
  EXPECT_FALSE(RemoveDir(folder.Path() + "a")) << "not empty";
  // Backslashes are separators for the file system routines as well.
  WriteStringToFileAtomic(folder.Path() + "a\\b\\w.txt", "win");
  EXPECT_TRUE(FileExists(folder.Path() + "a/b/w.txt"));
  EXPECT_EQ(FileSize(folder.Path() + "a\\b\\w.txt"), 3);
  EXPECT_TRUE(DeleteFile(folder.Path() + "a\\b\\w.txt"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(RemoveDir(deep));
}

TEST(FilesOnDisk, AtomicWriteReplacesWholeAndLeavesNoTemporaryFiles) {
  test::TTempFolder folder;
  const std::string name = folder.File("config.ini");
  WriteStringToFileAtomic(name, "old");
  ::chmod(name.c_str(), 0600);
  std::string big(1 << 20, 'n');
  WriteStringToFileAtomic(name, big);
  EXPECT_EQ(ReadFileToString(name), big);
  struct stat st;
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replaced file's permissions are kept";
  WriteStringToFileAtomic(name, "");
  EXPECT_EQ(FileSize(name), 0);

  TSearchRec rec;
  int found = 0;
  for (int r = FindFirst(folder.Path() + "*", faAnyFile, rec); r == 0; r = FindNext(rec)) ++found;
  FindClose(rec);
  EXPECT_EQ(found, 1) << "no temporary file is left behind";

  // A folder that does not exist: nothing is written, the error names the file.
  EXPECT_THROW(WriteStringToFileAtomic(folder.File("none/x.txt"), "x"), EFCreateError);
  EXPECT_THROW(ReadFileToString(folder.File("none.txt")), EFOpenError);
}

TEST(FilesOnDisk, FindFirstListsWithMasksAndAttributes) {
  test::TTempFolder folder;
  for (const char* name : {"one.hl7", "TWO.HL7", "three.txt", ".hidden.hl7"})
    WriteStringToFileAtomic(folder.File(name), name);
  ASSERT_TRUE(CreateDir(folder.File("sub.hl7")));

  auto list = [&](const std::string& path, int attr) {
    std::set<std::string> names;
    TSearchRec rec;
    for (int r = FindFirst(path, attr, rec); r == 0; r = FindNext(rec)) names.insert(rec.Name);
    FindClose(rec);
    return names;
  };
  EXPECT_EQ(list(folder.Path() + "*.hl7", 0), (std::set<std::string>{"one.hl7", "TWO.HL7"}));
  EXPECT_EQ(list(folder.Path() + "*.hl7", faDirectory),
            (std::set<std::string>{"one.hl7", "TWO.HL7", "sub.hl7"}));
  EXPECT_EQ(list(folder.Path() + "*.hl7", faAnyFile),
            (std::set<std::string>{"one.hl7", "TWO.HL7", "sub.hl7", ".hidden.hl7"}));
  EXPECT_EQ(list(NormalizePath(folder.Path()) + "*.*", 0).size(), 3u);

  TSearchRec rec;
  ASSERT_EQ(FindFirst(folder.Path() + "three.txt", 0, rec), 0);
  EXPECT_EQ(rec.Size, 9);
  EXPECT_EQ(rec.Attr & faDirectory, 0);
  EXPECT_NE(FindNext(rec), 0);
  FindClose(rec);
  EXPECT_NE(FindFirst(folder.Path() + "*.none", faAnyFile, rec), 0);
  EXPECT_NE(FindFirst(folder.File("missing/*"), faAnyFile, rec), 0);
}

TEST(FilesProcess, CommandLineAndProgramPath) {
  const char* argv[] = {"kestrintray", "-loglevel", "t=main"};
  SetCommandLine(3, argv);
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), "-loglevel");
  EXPECT_EQ(ParamStr(2), "t=main");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(ParamStr(-1), "");
  EXPECT_EQ(ParamStr(0), ProgramFileName());
  EXPECT_TRUE(FileExists(ProgramFileName()));
  EXPECT_EQ(ProgramFileName().front(), '/');
  SetCommandLine(0, nullptr);
  EXPECT_EQ(ParamCount(), 0);
}

}  // namespace
}  // namespace kx
