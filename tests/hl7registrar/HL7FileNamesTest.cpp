// Unique file and folder names are created, not just tested: names beside
// existing files get numbers, given paths contribute their base name only,
// and threads asking for the same name at once each get their own file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "RegistrarFixture.h"
#include "hl7/HL7FileNames.h"
#include "platform/Exception.h"
#include "support/Files.h"

namespace kx::test {
namespace {

using THL7FileNamesTest = TRegistrarFixture;
namespace fs = std::filesystem;

TEST_F(THL7FileNamesTest, NamesBesideExistingFilesGetNumbersAndStayInTheFolder) {
  const std::string folder = FFolder + "out";
  fs::create_directory(folder);
  EXPECT_EQ(GetUniqueHL7FileName("result.hl7", folder), folder + "/result.hl7");
  EXPECT_TRUE(fs::exists(folder + "/result.hl7")) << "the name is created, not only tested";
  EXPECT_EQ(GetUniqueHL7FileName("result.hl7", folder + "/"), folder + "/result_1.hl7");
  EXPECT_EQ(GetUniqueHL7FileName("result.hl7", folder), folder + "/result_2.hl7");

  // Paths given as names lose their folders, with either separator.
  EXPECT_EQ(GetUniqueHL7FileName("../x.hl7", folder), folder + "/x.hl7");
  EXPECT_EQ(GetUniqueHL7FileName("..\\..\\x.hl7", folder), folder + "/x_1.hl7");
  EXPECT_EQ(GetUniqueHL7FileName("/etc/passwd", folder), folder + "/passwd");
  EXPECT_FALSE(fs::exists(FFolder + "x.hl7"));
  EXPECT_EQ(GetUniqueHL7FileName(".hl7", folder), folder + "/HL7data.hl7");

  std::string name;
  EXPECT_FALSE(GetUniqueFileName("report.pdf", folder, name));
  EXPECT_TRUE(GetUniqueFileName("report.pdf", folder, name));
  EXPECT_EQ(name, folder + "/report_1.pdf");
  EXPECT_FALSE(GetUniqueFileName("", folder, name));
  EXPECT_EQ(name, folder + "/NoFilenameSupplied");

  EXPECT_THROW(GetUniqueHL7FileName("a.hl7", FFolder + "missing"), EInOutError);
}

TEST_F(THL7FileNamesTest, SequenceNamesAndFoldersAreCreatedExclusively) {
  StartDefaultFramework();
  const std::string name = UniqueFileNameInDir(FFolder, ".HL7");
  EXPECT_TRUE(std::regex_match(name, std::regex(FFolder + "00000001-[0-9]+\\.HL7"))) << name;
  EXPECT_TRUE(fs::exists(name));
  // A file already holding the next number is passed over.
  const std::string base = fs::path(name).filename().string();
  const std::string pid = base.substr(9, base.size() - 9 - 4);
  WriteText("00000002-" + pid + ".HL7", "taken");
  EXPECT_EQ(UniqueFileNameInDir(FFolder, ".HL7"), FFolder + "00000003-" + pid + ".HL7");
  EXPECT_EQ(ReadFileBytes(FFolder + "00000002-" + pid + ".HL7"), "taken");

  EXPECT_EQ(CreateUniqueDir(FFolder + "batch"), FFolder + "batch/");
  EXPECT_EQ(CreateUniqueDir(FFolder + "batch\\"), FFolder + "batch_1/");
  EXPECT_TRUE(fs::is_directory(FFolder + "batch_1"));
  try {
    CreateUniqueDir(FFolder + "missing/batch");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create directory '" + FFolder + "missing/batch'");
  }
}

TEST_F(THL7FileNamesTest, ThreadsAskingForTheSameNameGetOneFileEach) {
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) names[t].push_back(GetUniqueHL7FileName("same.hl7", FFolder));
    });
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& list : names) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace kx::test
