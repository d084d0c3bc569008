#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/Files.h"

namespace kx::test {

std::vector<std::pair<std::string, std::string>> ReadCorpus(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> inputs;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    ADD_FAILURE() << "no corpus folder " << folder;
    return inputs;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name.rfind("README", 0) == 0 || entry.path().extension() == ".md") continue;
    inputs.emplace_back(name, ReadFileBytes(entry.path().string()));
  }
  std::sort(inputs.begin(), inputs.end());
  EXPECT_FALSE(inputs.empty()) << "no input in " << folder;
  return inputs;
}

void ReplayCorpus(const std::string& folder, const std::function<void(const std::string&)>& feed) {
  for (const auto& [name, bytes] : ReadCorpus(folder)) {
    SCOPED_TRACE("corpus file " + name);
    feed(bytes);
  }
}

void ReplayFuzzCorpus(const std::string& folder, int (*entryPoint)(const uint8_t*, size_t)) {
  ReplayCorpus(folder, [&](const std::string& input) {
    EXPECT_EQ(entryPoint(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
  });
}

}  // namespace kx::test
