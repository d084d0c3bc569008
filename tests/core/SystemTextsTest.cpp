#include "core/system/SystemTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/TimeZone.h"

namespace kx::digestutils_test {

TEST(SystemTextsTest, GUIDTexts) {
  const std::string a = CreateGUIDString();
  const std::string b = CreateGUIDString();
  EXPECT_TRUE(std::regex_match(
      a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << a;
  EXPECT_NE(a, b);
  const std::string lower = CreateLowerGUIDString();
  EXPECT_TRUE(std::regex_match(
      lower, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << lower;
}

using test::TScopedTimeZone;

TEST(SystemTextsTest, RFC822DateMatchesTheSystemsMailDate) {
  struct TCase {
    const char* Zone;
    const char* Offset;
  };
  const TCase cases[] = {{"XST-9:30", "+0930"}, {"EST5", "-0500"}, {"UTC0", "+0000"}};
  for (const TCase& c : cases) {
    TScopedTimeZone zone(c.Zone);
    std::string ours = RFC822DateTime();
    std::string system =
        test::CheckedOutput({"env", "LC_ALL=C", std::string("TZ=") + c.Zone, "date", "-R"});
    // The day may turn between the two readings: read ours once more then.
    if (ours.substr(0, 16) != system.substr(0, 16)) ours = RFC822DateTime();
    EXPECT_TRUE(
        std::regex_match(ours, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d [A-Z][a-z][a-z] "
                                          "\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
        << ours;
    EXPECT_EQ(ours.substr(0, 16), system.substr(0, 16)) << c.Zone;
    EXPECT_EQ(ours.substr(ours.size() - 5), c.Offset) << c.Zone;
  }
}

TEST(SystemTextsTest, EMailAddressCheck) {
  struct TCase {
    const char* Address;
    bool Valid;
  };
  const TCase cases[] = {
      {"john.smith@clinic.example", true},
      {"a_b-c~d&e@lab.example.org", true},
      {"x@abc.de", true},
      {"@clinic.example", false},          // "@" first
      {"john+tag@clinic.example", false},  // "+" is not allowed
      {"john@clinic.example1", false},     // ends in a digit
      {"john@localhost", false},           // no "." in the domain
      {"john@.example", false},            // "@."
      {"john.@example.com", false},        // ".@"
      {"jo..hn@example.com", false},       // ".."
      {"-john@example.com", false},        // starts with "-"
      {".john@example.com", false},        // starts with "."
      {"john@example.com.", false},        // ends with "."
      {"john@a.b", false},                 // domain of 3 characters
      {"john", false},
      {"", false},
      {"john smith@example.com", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsValidEMailAddress(c.Address), c.Valid) << c.Address;
}

TEST(SystemTextsTest, ComputerNameIsTheHostName) {
  std::string expected = test::CheckedOutput({"uname", "-n"});
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
    expected.pop_back();
  EXPECT_EQ(ComputerName(), expected);
}

// A copy of the kernel's block-device layout: a disk marked removable with a
// partition, and a fixed disk.
TEST(IsRemovableDrive, ReadsTheMarkOfTheDiskUnderAPartition) {
  namespace fs = std::filesystem;
  test::TTempFolder sys;
  const fs::path root = sys.Path();
  const fs::path stick = root / "devices/pci0/usb1/block/sdb";
  const fs::path fixed = root / "devices/pci0/ata1/block/sda";
  fs::create_directories(stick / "sdb1");
  fs::create_directories(fixed);
  fs::create_directories(root / "dev/block");
  test::WriteFileBytes((stick / "removable").string(), "1\n");
  test::WriteFileBytes((stick / "sdb1/partition").string(), "1\n");
  test::WriteFileBytes((fixed / "removable").string(), "0\n");
  fs::create_symlink("../../devices/pci0/usb1/block/sdb/sdb1", root / "dev/block/8:17");
  fs::create_symlink("../../devices/pci0/usb1/block/sdb", root / "dev/block/8:16");
  fs::create_symlink("../../devices/pci0/ata1/block/sda", root / "dev/block/8:0");
  EXPECT_TRUE(IsRemovableBlockDevice(8, 17, sys.Path())) << "a partition answers for its disk";
  EXPECT_TRUE(IsRemovableBlockDevice(8, 16, sys.Path()));
  EXPECT_FALSE(IsRemovableBlockDevice(8, 0, sys.Path()));
  EXPECT_FALSE(IsRemovableBlockDevice(9, 9, sys.Path())) << "an unknown device";
}

TEST(IsRemovableDrive, AnswersForFilesOfThisMachine) {
  // The test folder is on the machine's own storage; whatever device that is,
  // the answer agrees with the kernel's mark of the device of its mount.
  test::TTempFolder folder;
  const std::string file = folder.Write("x.txt", "x");
  std::string expected = "0";
  const std::string source = test::RunProcess({"findmnt", "-n", "-o", "SOURCE", "-T", file}).Output;
  const std::string name =
      std::filesystem::path(source.substr(0, source.find_first_of("[\n"))).filename().string();
  std::string mark;
  for (const std::string& candidate :
       {"/sys/class/block/" + name + "/removable", "/sys/class/block/" + name + "/../removable"})
    if (test::RunProcess({"cat", candidate}).ExitCode == 0 && mark.empty())
      mark = test::RunProcess({"cat", candidate}).Output;
  if (!mark.empty()) expected = mark.substr(0, 1);
  EXPECT_EQ(IsRemovableDrive(file), expected == "1") << source;
  EXPECT_EQ(IsRemovableDrive(folder.File("missing/deeper.txt")), expected == "1")
      << "a file not yet written answers for its folder";
  EXPECT_FALSE(IsRemovableDrive("/proc/self/status")) << "no block device";
}

}  // namespace kx::digestutils_test
