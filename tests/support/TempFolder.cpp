#include "support/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "support/Files.h"

namespace kx::test {

TTempFolder::TTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kx-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  FPath = pattern + "/";
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

std::string TTempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = File(name);
  WriteFileBytes(file, bytes);
  return file;
}

}  // namespace kx::test
