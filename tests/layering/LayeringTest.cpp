#include <gtest/gtest.h>

#include <algorithm>

#include "layering/LayeringCheck.h"

namespace kx::layering {
namespace {

TEST(LayeringTest, ReportsEveryIncludeThatReachesUpOrSideways) {
  struct TCase {
    const char* Name;
    const char* File;
    const char* Text;
    std::vector<int> Lines;  // the lines reported
  };
  const TCase cases[] = {
      {"a lower library includes a higher one",
       "xml/Xml.cpp",
       "#include \"ocl/XMLIOFactory.h\"\n",
       {1}},
      {"legal: the framework includes core and platform",
       "framework/Frame.cpp",
       "#include \"framework/Frame.h\"\n#include \"core/object/Registrar.h\"\n"
       "#include \"platform/Interface.h\"\n",
       {}},
      {"core concerns keep their own order",
       "core/object/Registrar.cpp",
       "#include \"core/object/Registrar.h\"\n#include \"core/threading/SyncObjs.h\"\n",
       {2}},
      {"legal: a higher core concern includes a lower one",
       "core/threading/SyncObjs.h",
       "#include \"core/object/InterfacedObject.h\"\n",
       {}},
      {"libraries of one layer do not include each other",
       "json/JsonLexer.cpp",
       "#include \"xml/Xml.h\"\n",
       {1}},
      {"the core library's old flat paths name no concern",
       "framework/Frame.cpp",
       "#include \"core/SyncObjs.h\"\n",
       {1}},
      {"a folder outside the table includes nothing",
       "newlib/New.cpp",
       "#include \"platform/Interface.h\"\n",
       {1}},
      {"the line of each offence, spacing variants included",
       "platform/Files.cpp",
       "// #include \"hl7/HL7.h\" in a comment is no include\n"
       "#include <vector>\n"
       "  #  include \"framework/Frame.h\"\n"
       "#include \"platform/Files.h\"\n"
       "#include\"program/Main.h\"\n",
       {3, 5}},
      {"a header beside the file", "program/Main.cpp", "#include \"Local.h\"\n", {}},
  };
  for (const TCase& c : cases) {
    const std::vector<TViolation> violations = CheckIncludes(c.File, c.Text);
    std::vector<int> lines;
    for (const TViolation& v : violations) {
      lines.push_back(v.Line);
      EXPECT_EQ(v.File, c.File) << c.Name;
    }
    EXPECT_EQ(lines, c.Lines) << c.Name;
  }
}

TEST(LayeringTest, TheReportNamesFileLineAndBothLayers) {
  const std::vector<TViolation> violations =
      CheckIncludes("xml/Xml.cpp", "\n#include \"ocl/XMLIOFactory.h\"\n");
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_EQ(Describe(violations[0]),
            "xml/Xml.cpp:2: #include \"ocl/XMLIOFactory.h\" reaches up from xml (parsers) to ocl "
            "(object model)");
}

TEST(LayeringTest, EveryFolderStandsInOneLayer) {
  std::vector<std::string> all;
  for (const TLayer& layer : Layers())
    all.insert(all.end(), layer.Folders.begin(), layer.Folders.end());
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(FolderOf("core/text/TextCase.h"), "core/text");
  EXPECT_EQ(FolderOf("core/TextCase.h"), "core");
  EXPECT_EQ(FolderOf("hl7/HL7Message.h"), "hl7");
}

TEST(LayeringTest, TheSourceTreeIncludesOnlyDownwards) {
  const TTreeCheck check = CheckTree(std::filesystem::path(KX_SOURCE_DIR) / "src");
  for (const TViolation& v : check.Violations) ADD_FAILURE() << Describe(v);
  // The table and the tree agree: every folder of the table has sources, so a
  // folder renamed in the tree cannot leave a stale row that checks nothing.
  std::vector<std::string> tableFolders;
  for (const TLayer& layer : Layers())
    tableFolders.insert(tableFolders.end(), layer.Folders.begin(), layer.Folders.end());
  std::sort(tableFolders.begin(), tableFolders.end());
  EXPECT_EQ(check.FoldersSeen, tableFolders);
}

}  // namespace
}  // namespace kx::layering
