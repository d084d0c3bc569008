#include "platform/IniFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

std::vector<std::string> IniLinesOf(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

constexpr const char* kFixture =
    "stray=before any section\r\n"
    "; a comment\r\n"
    "[General]\r\n"
    "  LogLevel = 3 \r\n"
    "Name=Kestrin=Server\n"
    "Hex=0x1F\n"
    "Dollar=$10\n"
    "Flag=1\n"
    "Off=0\n"
    "Bad=abc\n"
    "Empty=\n"
    "\n"
    "[ Threading ]\n"
    "MAXIMUMTHREADS=8\n"
    "[general]\n"
    "Late=yes\n";

TEST(MemIniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
  test::TTempFolder folder;
  const std::string name = folder.File("Server.ini");
  WriteStringToFileAtomic(name, kFixture);
  TMemIniFile ini(name);

  EXPECT_EQ(ini.ReadString("general", "loglevel", "?"), "3");
  EXPECT_EQ(ini.ReadString("GENERAL", "name", "?"), "Kestrin=Server");
  EXPECT_EQ(ini.ReadString("General", "Empty", "default"), "") << "a present key with no value";
  EXPECT_EQ(ini.ReadString("General", "Missing", "default"), "default");
  EXPECT_EQ(ini.ReadString("General", "Late", "?"), "yes")
      << "a repeated section header adds to the section";
  EXPECT_EQ(ini.ReadString("Nowhere", "stray", "none"), "none");
  EXPECT_EQ(ini.ReadInteger("Threading", "MaximumThreads", 0), 8);
  EXPECT_EQ(ini.ReadInteger("General", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("General", "Dollar", 0), 16);
  EXPECT_EQ(ini.ReadInteger("General", "Bad", -1), -1);
  EXPECT_TRUE(ini.ReadBool("General", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("General", "Off", true));
  EXPECT_TRUE(ini.ReadBool("General", "Bad", true));
  EXPECT_TRUE(ini.SectionExists("THREADING"));
  EXPECT_FALSE(ini.SectionExists("Other"));
  EXPECT_TRUE(ini.ValueExists("general", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("general", "stray"));

  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(IniLinesOf(sections), (std::vector<std::string>{"General", "Threading"}));
  TStringList keys;
  keys.Add("old content");
  ini.ReadSection("General", keys);
  EXPECT_EQ(IniLinesOf(keys), (std::vector<std::string>{"LogLevel", "Name", "Hex", "Dollar", "Flag",
                                                        "Off", "Bad", "Empty", "Late"}));
  TStringList values;
  ini.ReadSectionValues("threading", values);
  EXPECT_EQ(IniLinesOf(values), (std::vector<std::string>{"MAXIMUMTHREADS=8"}));
}

TEST(MemIniFile, WritesAndUpdatesTheFile) {
  test::TTempFolder folder;
  const std::string name = folder.File("new.ini");
  {
    TMemIniFile ini(name);
    EXPECT_FALSE(FileExists(name)) << "nothing is written before UpdateFile";
    ini.WriteString("Main", "Path", "/data/");
    ini.WriteInteger("Main", "Port", 2575);
    ini.WriteBool("Main", "Enabled", true);
    ini.WriteString("main", "PATH", "/srv/");
    ini.WriteString("Second", "Key", "v");
    ini.DeleteKey("Main", "Port");
    ini.DeleteKey("Main", "NotThere");
    ini.UpdateFile();
  }
  EXPECT_EQ(ReadFileToString(name),
            "[Main]\r\nPATH=/srv/\r\nEnabled=1\r\n\r\n[Second]\r\nKey=v\r\n\r\n");
  TMemIniFile again(name);
  EXPECT_EQ(again.ReadString("MAIN", "path", ""), "/srv/");
  EXPECT_TRUE(again.ReadBool("Main", "Enabled", false));
  again.EraseSection("second");
  EXPECT_FALSE(again.SectionExists("Second"));

  TStringList lines;
  again.GetStrings(lines);
  EXPECT_EQ(IniLinesOf(lines), (std::vector<std::string>{"[Main]", "PATH=/srv/", "Enabled=1", ""}));
  TStringList replacement;
  replacement.SetText("[X]\nA = 1\n");
  again.SetStrings(replacement);
  EXPECT_FALSE(again.SectionExists("Main"));
  EXPECT_EQ(again.ReadString("x", "a", ""), "1");
}

TEST(MemIniFile, UpdateFileIntoAMissingFolderRaisesAndWritesNothing) {
  test::TTempFolder folder;
  TMemIniFile ini(folder.File("gone/settings.ini"));
  ini.WriteString("S", "K", "V");
  EXPECT_THROW(ini.UpdateFile(), EFCreateError);
  EXPECT_FALSE(DirectoryExists(folder.File("gone")));
}

}  // namespace
}  // namespace kx
