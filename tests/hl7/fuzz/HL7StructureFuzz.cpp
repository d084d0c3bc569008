// Arbitrary segment lists against both mappers. The indentation mapper
// either accepts the list or raises its rule errors (never an assertion or
// anything else), and its tree holds each accepted segment once, under the
// path that finds it again. The structure grammar raises nothing but its
// step budget's rule error; the segments it accepts form one run from the
// start, each found again by its path. Anything else aborts: the fuzzer
// reports a crash.
#include "HL7StructureFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hl7/HL7Library.h"
#include "hl7/HL7MessageMap.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx::test {

namespace {

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "HL7 structure fuzz invariant broken: %s\n", what.c_str());
  std::abort();
}

struct TFuzzMaps {
  THL7Map Map;
  std::vector<std::string> Names;
  std::vector<std::unique_ptr<TRootNode>> BuiltIn;

  TFuzzMaps() {
    RegisterHL7();
    TStringList lines;
    LoadMessageMapResource(lines);
    Map.SetAllTemplates(lines);
    TStringList aliases;
    aliases.Add("REF_Z16=REF_I12");
    aliases.Add("ACK_R01=ACK_");
    Map.SetTemplateMaps(aliases);
    for (int i = 0; i < lines.Count(); ++i)
      if (lines[i].rfind("$$$", 0) == 0) Names.push_back(Trim(lines[i].substr(3)));
    for (const char* extra : {"REF_Z16", "ORU_v2.1", "ACK_R01_v2.3", "ORU_R01_v2.4"})
      Names.push_back(extra);
    Map.SetTemplateName("ORU__v2.1");
    std::string results;
    for (int i = 0; i < Map.CurrentTemplate().Count(); ++i)
      results += Map.CurrentTemplate()[i] + "\r\n";
    BuiltIn.push_back(BuildStructureFromTemplate(results, "ORU_"));
    BuiltIn.push_back(BuildREFStructure());
    BuiltIn.push_back(BuildMDMStructure());
    BuiltIn.push_back(BuildImageListStructure());
  }
};

TFuzzMaps& Maps() {
  static TFuzzMaps maps;
  return maps;
}

std::vector<std::string> SegmentIDs(const uint8_t* data, size_t size) {
  std::vector<std::string> ids;
  std::string id;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!id.empty()) ids.push_back(id);
      id.clear();
    } else {
      id += c;
    }
  }
  if (!id.empty()) ids.push_back(id);
  return ids;
}

// Every segment node of the tree under its path: found again by the path,
// named as the segment at its index, each index once.
void CheckTree(const THL7Map& map, const TkxSegmentNode& node, const std::string& prefix,
               const std::vector<std::string>& ids, std::vector<bool>& seen) {
  std::map<std::string, int> occurrences;
  for (int i = 0; i < node.ChildCount(); ++i) {
    const TkxSegmentNode& child = node.Item(i);
    const std::string path =
        prefix + child.GetName() + "=" + std::to_string(occurrences[child.GetName()]++);
    if (child.Index() >= 0) {
      const auto at = static_cast<size_t>(child.Index());
      if (at >= ids.size() || seen[at] || ids[at] != child.GetName())
        Broken("segment node " + child.DisplayText());
      seen[at] = true;
    }
    if (child.GetName().find_first_of(",=") == std::string::npos &&
        map.HL7SegmentIndex(path) != child.Index())
      Broken("path " + path);
    CheckTree(map, child, path + ",", ids, seen);
  }
}

void CheckIndentationMapper(THL7Map& map, const std::string& name,
                            const std::vector<std::string>& ids) {
  bool accepted = false;
  try {
    map.ParseMessage(name, ids);
    accepted = true;
  } catch (const EAssertionFailed& e) {
    Broken("assertion: " + e.Message());
  } catch (const EHL7MessageRuleException&) {
  } catch (const Exception& e) {
    if (e.Message().rfind("Invalid Segment: ", 0) != 0) Broken("error: " + e.Message());
  }
  if (map.UseStructure()) return;  // the grammar's part, below
  std::vector<bool> seen(ids.size(), false);
  CheckTree(map, map.MapRoot().RootSegment(), "", ids, seen);
  if (accepted)
    for (size_t i = 0; i < ids.size(); ++i)
      if (!seen[i]) Broken("accepted segment missing from the tree: " + std::to_string(i));
}

void CheckStructure(TRootNode& root, const std::vector<std::string>& ids) {
  int position = 0;
  TStringList dump;
  bool matched = false;
  try {
    matched = root.Parse(ids, position, &dump);
  } catch (const EHL7MessageRuleException&) {
    return;  // the step budget
  }
  if (position < 0 || static_cast<size_t>(position) > ids.size()) Broken("position");
  if (!matched && position != 0) Broken("a failed match moved");
  if (dump.Count() != position) Broken("paths and position differ");
  // Paths need not be unique (an optional group's repetitions number their
  // items alike); a path finds the first segment it was given to.
  std::map<std::string, int> first;
  for (int i = 0; i < dump.Count(); ++i) {
    const std::string& line = dump[i];
    const size_t at = line.rfind('@');
    if (at == std::string::npos || line.substr(at + 1) != std::to_string(i))
      Broken("dump line " + line);
    first.emplace(line.substr(0, at), i);
  }
  for (const auto& [path, at] : first)
    if (root.HL7SegmentIndex(path) != at) Broken("path " + path);
}

}  // namespace

int FuzzHL7Structure(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TFuzzMaps& maps = Maps();
  const std::vector<std::string> ids = SegmentIDs(data + 1, size - 1);
  const std::string& name = maps.Names[data[0] % maps.Names.size()];
  CheckIndentationMapper(maps.Map, name, ids);
  for (auto& root : maps.BuiltIn) CheckStructure(*root, ids);
  return 0;
}

}  // namespace kx::test
