#include "layering/LayeringCheck.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace kx::layering {

const std::vector<TLayer>& Layers() {
  // The core library's concerns stand in their own order: each may include the
  // ones below it.
  static const std::vector<TLayer> layers = {
      {"platform", {"platform"}},
      {"core: objects and registry", {"core/object"}},
      {"core: system", {"core/system"}},
      {"core: text", {"core/text"}},
      {"core: digests", {"core/digests"}},
      {"core: threading", {"core/threading"}},
      {"core: errors", {"core/errors"}},
      {"core: crypto", {"core/crypto"}},
      {"core: data", {"core/data"}},
      {"core: archives", {"core/archive"}},
      {"framework", {"framework"}},
      {"parser engine", {"parsers"}},
      {"parsers", {"json", "xml"}},
      {"transport", {"transport"}},
      {"HL7", {"hl7"}},
      {"object model", {"ocl"}},
      {"database", {"db"}},
      {"users and security", {"users"}},
      {"neighbours",
       {"sqlite", "config", "servershell", "server", "connection", "online", "decisionsupport"}},
      {"database maintenance", {"dbmaintenance"}},
      {"user interface", {"ui"}},
      {"program", {"program"}},
  };
  return layers;
}

const std::vector<std::string>& GeneratedFolders() {
  static const std::vector<std::string> folders = {"grammar"};
  return folders;
}

std::string Describe(const TViolation& violation) {
  return violation.File + ":" + std::to_string(violation.Line) + ": #include \"" +
         violation.Include + "\" " + violation.Reason;
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) return "";
  const std::string_view first = path.substr(0, slash);
  if (first == "core") {
    const size_t second = path.find('/', slash + 1);
    // A header straight under core/ names no concern: its folder is "core",
    // which is in no layer.
    if (second != std::string_view::npos) return std::string(path.substr(0, second));
  }
  return std::string(first);
}

namespace {

std::optional<size_t> LayerOf(const std::string& folder, const std::vector<TLayer>& layers) {
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto& folders = layers[i].Folders;
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) return i;
  }
  return std::nullopt;
}

// The target of a quoted include on this line, if it is one.
std::optional<std::string> QuotedInclude(const std::string& line) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::smatch match;
  if (!std::regex_search(line, match, include)) return std::nullopt;
  return match[1].str();
}

}  // namespace

std::vector<TViolation> CheckIncludes(const std::string& file, std::string_view text,
                                      const std::vector<TLayer>& layers) {
  std::vector<TViolation> violations;
  const std::string from = FolderOf(file);
  const std::optional<size_t> fromLayer = LayerOf(from, layers);
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::optional<std::string> include = QuotedInclude(line);
    if (!include) continue;
    auto report = [&](std::string reason) {
      violations.push_back({file, number, *include, std::move(reason)});
    };
    if (!fromLayer) {
      report("is in folder \"" + from + "\", which is in no layer");
      continue;
    }
    // A name without a folder is a header beside the file itself.
    if (include->find('/') == std::string::npos) continue;
    const std::string to = FolderOf(*include);
    if (to == from) continue;
    const auto& generated = GeneratedFolders();
    if (std::find(generated.begin(), generated.end(), to) != generated.end()) continue;
    const std::optional<size_t> toLayer = LayerOf(to, layers);
    if (!toLayer) {
      report("names folder \"" + to + "\", which is in no layer");
    } else if (*toLayer > *fromLayer) {
      report("reaches up from " + from + " (" + layers[*fromLayer].Name + ") to " + to + " (" +
             layers[*toLayer].Name + ")");
    } else if (*toLayer == *fromLayer) {
      report("reaches sideways from " + from + " to " + to + " in layer " +
             layers[*fromLayer].Name);
    }
  }
  return violations;
}

TTreeCheck CheckTree(const std::filesystem::path& srcRoot, const std::vector<TLayer>& layers) {
  TTreeCheck result;
  std::set<std::string> seen;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(srcRoot)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::string relative = std::filesystem::relative(path, srcRoot).generic_string();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto violations = CheckIncludes(relative, text.str(), layers);
    result.Violations.insert(result.Violations.end(), violations.begin(), violations.end());
    seen.insert(FolderOf(relative));
  }
  result.FoldersSeen.assign(seen.begin(), seen.end());
  return result;
}

}  // namespace kx::layering
