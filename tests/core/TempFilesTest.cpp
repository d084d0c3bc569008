#include "core/system/TempFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/system/SystemInfo.h"
#include "platform/Files.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using test::FileMode;

class TTempFilesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    try {
      ClearTempBaseDirFunction();
    } catch (const std::exception&) {
    }
  }
  test::TTempFolder FFolder;
  // The base folder without its trailing '/'.
  const std::string FBase = FFolder.Path().substr(0, FFolder.Path().size() - 1);
};

TEST_F(TTempFilesTest, FoldersHangOffTheBaseAndArePrivate) {
  SetTempBaseDirFunction([this] { return FBase; });
  EXPECT_THROW(SetTempBaseDirFunction([] { return std::string("/x"); }), Exception);
  EXPECT_EQ(GetTempDir(), FBase + "/Temp");
  EXPECT_EQ(FileMode(FBase + "/Temp"), 0700);
  EXPECT_EQ(GetJunkDir(false), FBase + "/junk/");
  EXPECT_FALSE(DirectoryExists(FBase + "/junk"));
  GetJunkDir(true);
  EXPECT_TRUE(DirectoryExists(FBase + "/junk"));
  const std::string a = CreateTempSubDir();
  const std::string b = CreateTempSubDir();
  EXPECT_NE(a, b);
  EXPECT_EQ(ExtractFilePath(a), FBase + "/Temp/");
  EXPECT_EQ(FileMode(a), 0700);
  ClearTempBaseDirFunction();
  EXPECT_THROW(ClearTempBaseDirFunction(), Exception);
  EXPECT_EQ(GetTempBaseDir(), FBase) << "the last base folder is kept";
}

TEST_F(TTempFilesTest, SafeIniFileReplacesWholeOrNothing) {
  const std::string name = FBase + "/settings.ini";
  {
    TSafeMemIniFile ini(name);
    ini.WriteString("MAIN", "Key", "one");
    ini.UpdateFile();
  }
  ::chmod(name.c_str(), 0640);
  {
    TSafeMemIniFile ini(name);
    EXPECT_EQ(ini.ReadString("MAIN", "Key", ""), "one");
    ini.WriteString("MAIN", "Key", "two");
    ini.UpdateFile();
  }
  EXPECT_EQ(FileMode(name), 0640) << "the file keeps its permissions";
  EXPECT_EQ(TMemIniFile(name).ReadString("MAIN", "Key", ""), "two");

  ::chmod(name.c_str(), 0444);
  TSafeMemIniFile ini(name);
  ini.WriteString("MAIN", "Key", "three");
  EXPECT_THROW(ini.UpdateFile(), Exception);
  EXPECT_EQ(TMemIniFile(name).ReadString("MAIN", "Key", ""), "two");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(FBase)) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

TEST(SystemInfoTest, ParentUserAndTemporaryFiles) {
  TProcessEntry entry;
  ASSERT_TRUE(GetParentProcessEntry(entry));
  EXPECT_EQ(entry.ProcessID, static_cast<uint32_t>(::getppid()));
  EXPECT_FALSE(entry.ExeFile.empty());
  EXPECT_EQ(GetParentProcessName(), entry.ExeFile);
  EXPECT_FALSE(GetWindowsUserName().empty());
  EXPECT_FALSE(GetWindowsVersionName(true).empty());
  EXPECT_EQ(WindowsVersionText(21), "Windows 2016 Server ");
  EXPECT_EQ(WindowsVersionText(22), "You need an update!");
  const std::string file = GetTempFileNameWithPrefix("kxsi");
  EXPECT_EQ(ExtractFileName(file).rfind("kxsi", 0), 0u);
  EXPECT_EQ(FileMode(file), 0600);
  EXPECT_EQ(FileSize(file), 0);
  ::unlink(file.c_str());
}

}  // namespace
}  // namespace kx
