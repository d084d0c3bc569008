// A temporary folder for a test, removed with everything in it when the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kx::test {

class TTestTempFolder {
 public:
  TTestTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
  }
  ~TTestTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTestTempFolder(const TTestTempFolder&) = delete;
  TTestTempFolder& operator=(const TTestTempFolder&) = delete;

  // The folder with a trailing '/'.
  std::string Path() const { return FPath + "/"; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

}  // namespace kx::test
