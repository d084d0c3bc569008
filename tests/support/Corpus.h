// Folders of input files replayed as tests: fuzz corpora (every input that
// once crashed is kept there) and corpora of sample documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {

// The name and bytes of every regular file of the folder, sorted by name;
// notes kept beside the inputs (README, *.md) are left out. Fails the calling
// test when the folder is missing or holds no input.
std::vector<std::pair<std::string, std::string>> ReadCorpus(const std::string& folder);

// Feeds every input of the folder (as ReadCorpus) to feed; a failure inside
// feed names the file.
void ReplayCorpus(const std::string& folder, const std::function<void(const std::string&)>& feed);

// Replays the folder through a fuzz entry point, which must answer 0 for each.
void ReplayFuzzCorpus(const std::string& folder, int (*entryPoint)(const uint8_t*, size_t));

}  // namespace kx::test
