// The include rule of the source tree: a folder includes only its own headers
// and those of folders in lower layers. The table of layers is the one place
// that says which folder stands where; a folder that is not in it fails the
// check, so a new library must be placed before it can include anything.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kx::layering {

// One layer: the folders under src/ that stand at the same height. Folders of
// one layer do not include each other.
struct TLayer {
  std::string Name;
  std::vector<std::string> Folders;
};

// The tree's layers, lowest first.
const std::vector<TLayer>& Layers();

// An include that breaks the rule.
struct TViolation {
  std::string File;  // relative to src/
  int Line;          // 1-based
  std::string Include;
  std::string Reason;
};
std::string Describe(const TViolation& violation);

// The folder a path under src/ belongs to: "core/<concern>" inside src/core,
// otherwise its first component ("" when it has none).
std::string FolderOf(std::string_view path);

// Checks the quoted includes of one file's text. File is its path relative to
// src/; includes in angle brackets are not the tree's and are not checked.
std::vector<TViolation> CheckIncludes(const std::string& file, std::string_view text,
                                      const std::vector<TLayer>& layers = Layers());

// The whole result of checking every .h and .cpp under a source root.
struct TTreeCheck {
  std::vector<TViolation> Violations;
  std::vector<std::string> FoldersSeen;  // sorted, each once
};
TTreeCheck CheckTree(const std::filesystem::path& srcRoot,
                     const std::vector<TLayer>& layers = Layers());

}  // namespace kx::layering
