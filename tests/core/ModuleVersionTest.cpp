#include "core/system/ModuleVersion.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <string>

#include "platform/Files.h"
#include "platform/Resources.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/Resources.h"
#include "support/TempFolder.h"

namespace kx::modversion_test {

void Put16(std::string& b, size_t at, uint16_t v, bool big = false) {
  if (b.size() < at + 2) b.resize(at + 2, '\0');
  b[at + (big ? 1 : 0)] = static_cast<char>(v & 0xFF);
  b[at + (big ? 0 : 1)] = static_cast<char>(v >> 8);
}

void Put32(std::string& b, size_t at, uint32_t v, bool big = false) {
  if (b.size() < at + 4) b.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<size_t>(big ? 3 - i : i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A DOS header pointing at a PE header at offset 128 with the given machine.
std::string PEImage(uint16_t machine, bool withSignature = true) {
  std::string b(256, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 60, 128);
  if (withSignature) {
    b[128] = 'P';
    b[129] = 'E';
  }
  Put16(b, 132, machine);
  Put16(b, 152, 0x010B);  // optional header magic: PE32
  return b;
}

std::string MachOHeader(uint32_t magicAsLittleEndian, uint32_t cpu, bool swapped) {
  std::string b;
  Put32(b, 0, magicAsLittleEndian);
  Put32(b, 4, cpu, swapped);
  Put32(b, 12, 2, swapped);  // executable
  b.resize(28, '\0');
  return b;
}

std::string ElfHeader(uint8_t elfClass, bool bigEndian, uint8_t abi, uint16_t machine) {
  std::string b(64, '\0');
  b[0] = 0x7F;
  b[1] = 'E';
  b[2] = 'L';
  b[3] = 'F';
  b[4] = static_cast<char>(elfClass);
  b[5] = bigEndian ? 2 : 1;
  b[6] = 1;  // identification version
  b[7] = static_cast<char>(abi);
  Put16(b, 18, machine, bigEndian);
  Put32(b, 20, 1, bigEndian);  // header version
  return b;
}

TEST(ModuleVersionTest, PlatformTextsOfHeaders) {
  test::TTempFolder folder;
  // A big-endian fat file of two 32-bit architectures at offsets 64 and 128.
  std::string fat;
  Put32(fat, 0, 0xCAFEBABE, true);
  Put32(fat, 4, 2, true);
  Put32(fat, 8 + 8, 128, true);
  Put32(fat, 28 + 8, 64, true);
  fat.resize(64, '\0');
  fat += MachOHeader(0xCEFAEDFE, 18, true);  // ppc, big-endian
  fat.resize(128, '\0');
  fat += MachOHeader(0xFEEDFACE, 7, false);  // i386

  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Expected;
  };
  const TCase cases[] = {
      {"pe32", PEImage(0x014C), "win32-i386"},
      {"pe64", PEImage(0x8664), "win64-x64"},
      {"peia64", PEImage(0x0200), "win64-IA64"},
      {"peother", PEImage(0x01C4), "unknownOSplatform-unknown"},
      {"macho64", MachOHeader(0xFEEDFACF, 0x01000007, false), "darwin64-X86_64"},
      {"macho64swapped", MachOHeader(0xCFFAEDFE, 0x01000012, true), "darwin64-ppc64"},
      {"fat", fat, "darwin32-i386/darwin32-ppc"},
      {"elflinux", ElfHeader(2, false, 3, 62), "Linux-64-x86_64"},
      {"elfsysv32", ElfHeader(1, false, 0, 3), "SysV-32-i386"},
      {"elfsparc", ElfHeader(1, true, 6, 18), "Solaris-32-Sun's \"v8plus\""},
      {"elfunknown", ElfHeader(2, false, 200, 999), "-64-"},
      {"text", "just some text\r\nof a file\r\n", ""},
      {"empty", "", ""},
      {"tiny", "MZ", ""},
  };
  for (const TCase& c : cases) {
    const std::string file = folder.File(c.Name);
    test::WriteFileBytes(file, c.Bytes);
    EXPECT_EQ(ModulePlatformText(file), c.Expected) << c.Name;
  }
}

TEST(ModuleVersionTest, DamagedAndMissingFiles) {
  test::TTempFolder folder;
  const std::string noSignature = folder.File("nosig.exe");
  test::WriteFileBytes(noSignature, PEImage(0x014C, false));
  EXPECT_EQ(test::MessageOf<Exception>([&] { ModulePlatformText(noSignature); }),
            "Invalild EXE File PE signature not found");
  // A fat header that claims four billion architectures ends at the file's end.
  std::string fat;
  Put32(fat, 0, 0xCAFEBABE, true);
  Put32(fat, 4, 0xFFFFFFFF, true);
  const std::string bogus = folder.File("bogus");
  test::WriteFileBytes(bogus, fat);
  EXPECT_EQ(ModulePlatformText(bogus), "");

  EXPECT_THROW(ModulePlatformText(folder.File("missing")), EFOpenError);
  EXPECT_THROW(TModuleVersion::CreateForFile(folder.File("missing")), EFOpenError);
}

TEST(ModuleVersionTest, RunningProgramHasTheBuildsVersion) {
  uint16_t major = 9, minor = 9, release = 9, build = 9;
  std::string platform;
  ASSERT_TRUE(ReadModuleVersion(ProgramFileName(), major, minor, release, build, platform));
  const TModuleVersion expected = TModuleVersion::CreateFromText(KX_TEST_PROJECT_VERSION);
  EXPECT_EQ(major, expected.Major());
  EXPECT_EQ(minor, expected.Minor());
  EXPECT_EQ(release, expected.Release());
  EXPECT_EQ(build, expected.Build());
  // The ABI byte says "Linux" or "SysV" depending on how the program was linked.
  EXPECT_TRUE(platform.starts_with("Linux-64-") || platform.starts_with("SysV-64-")) << platform;
#if defined(__x86_64__)
  EXPECT_TRUE(platform.ends_with("-64-x86_64")) << platform;
#endif

  const TModuleVersion own = TModuleVersion::CreateForProgram();
  EXPECT_EQ(own.FileName(), ProgramFileName());
  EXPECT_EQ(TModuleVersion::CreateFromText(own.GetVersionText()).GetVersionText(),
            own.GetVersionText());

  // Another program file carries no version that can be read here.
  test::TTempFolder folder;
  const std::string other = folder.File("other");
  test::WriteFileBytes(other, ElfHeader(2, false, 3, 62));
  EXPECT_FALSE(ReadModuleVersion(other, major, minor, release, build, platform));
  EXPECT_EQ(major + minor + release + build, 0);
  EXPECT_EQ(platform, "Linux-64-x86_64");
}

TEST(ModuleVersionTest, VersionTextBothWays) {
  struct TCase {
    const char* Text;
    uint16_t Numbers[4];
    const char* Platform;
    const char* WrittenBack;
  };
  const TCase cases[] = {
      {"1.2.3 (Build 4) [win64-x64]", {1, 2, 3, 4}, "win64-x64", "1.2.3 (Build 4) [win64-x64]"},
      {"7", {7, 0, 0, 0}, "", "7.0 []"},
      {"5.2 (Build 1385) [win32-i386]", {5, 2, 1385, 0}, "win32-i386", "5.2.1385 [win32-i386]"},
      {"1.0 []", {1, 0, 0, 0}, "", "1.0 []"},
      {"2.x.3.4.5 [a]b]", {2, 0, 3, 4}, "a", "2.0.3 (Build 4) [a]"},
      {"", {0, 0, 0, 0}, "", "0.0 []"},
  };
  for (const TCase& c : cases) {
    const TModuleVersion v = TModuleVersion::CreateFromText(c.Text);
    EXPECT_EQ(v.Major(), c.Numbers[0]) << c.Text;
    EXPECT_EQ(v.Minor(), c.Numbers[1]) << c.Text;
    EXPECT_EQ(v.Release(), c.Numbers[2]) << c.Text;
    EXPECT_EQ(v.Build(), c.Numbers[3]) << c.Text;
    EXPECT_EQ(v.PlatformText(), c.Platform) << c.Text;
    EXPECT_EQ(v.GetVersionText(), c.WrittenBack) << c.Text;
  }
  TModuleVersion fromParts = TModuleVersion::CreateFromText("5.2.0.1385");
  fromParts.SetPlatformText("win32-i386");
  EXPECT_EQ(fromParts.GetVersionText(), "5.2 (Build 1385) [win32-i386]");
}

TEST(ModuleVersionTest, Comparisons) {
  const TModuleVersion zero;
  const TModuleVersion v3500 = TModuleVersion::CreateFromText("3.5.0.0");
  const TModuleVersion v3400 = TModuleVersion::CreateFromText("3.4.0.0");
  const TModuleVersion v3399 = TModuleVersion::CreateFromText("3.3.9.9");
  EXPECT_TRUE(v3500.IsAtLeast(3, 4, 0, 0));
  EXPECT_TRUE(v3400.IsAtLeast(3, 4, 0, 0));
  EXPECT_FALSE(v3399.IsAtLeast(3, 4, 0, 0));
  EXPECT_FALSE(zero.IsAtLeast(0, 0, 0, 0));
  EXPECT_TRUE(v3500.IsNewerThan(v3400));
  EXPECT_FALSE(v3400.IsNewerThan(v3500));
  EXPECT_FALSE(v3400.IsNewerThan(v3400));
  EXPECT_TRUE(v3400.IsNewerThan(v3399));
  EXPECT_FALSE(zero.IsNewerThan(v3399));
  EXPECT_EQ(v3400.Compare(3, 4, 0, 0), 0);
  EXPECT_EQ(v3400.Compare(3, 4, 0, 1), -1);
  EXPECT_EQ(v3400.Compare(2, 9, 9, 9), 1);
}

TEST(ModuleVersionTest, FileLastWriteTime) {
  test::TTempFolder folder;
  const std::string file = folder.File("stamp.dat");
  test::WriteFileBytes(file, "x");
  const time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
  utimbuf times{when, when};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  EXPECT_NEAR(FileLastWriteTime(file), UnixToLocalDateTime(when), 1.0 / 86400 / 10);
  EXPECT_NEAR(FileLastWriteTime(folder.File("stamp.*")), UnixToLocalDateTime(when),
              1.0 / 86400 / 10);
  EXPECT_THROW(FileLastWriteTime(folder.File("nothing*.dat")), EOSError);
}

TEST(ModuleVersionTest, BuildDescriptionFromResource) {
  EXPECT_EQ(TModuleVersion::BuildDescription(), "");
  {
    test::TScopedResource description("Text", "BUILD_DESC", "nightly build 42");
    EXPECT_EQ(TModuleVersion::BuildDescription(), "nightly build 42");
  }
  EXPECT_EQ(TModuleVersion::BuildDescription(), "") << "the next test finds none";
}

}  // namespace kx::modversion_test
