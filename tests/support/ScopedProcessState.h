// Process-wide settings a test changes for its own duration: an environment
// variable, the current folder. Each guard puts back what was there before,
// also when an assertion ends the test early, so that the next test in the
// same process starts from the same state. Tests that use them must not run in
// parallel threads with other users of the setting.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kx::test {

class TScopedEnvironmentVariable {
 public:
  // Sets the variable, or removes it when value is nullopt.
  TScopedEnvironmentVariable(std::string name, std::optional<std::string> value);
  ~TScopedEnvironmentVariable();
  TScopedEnvironmentVariable(const TScopedEnvironmentVariable&) = delete;
  TScopedEnvironmentVariable& operator=(const TScopedEnvironmentVariable&) = delete;

 private:
  std::string FName;
  std::optional<std::string> FPrevious;
};

class TScopedCurrentFolder {
 public:
  // Raises std::filesystem::filesystem_error when the folder cannot be entered.
  explicit TScopedCurrentFolder(const std::filesystem::path& folder);
  ~TScopedCurrentFolder();
  TScopedCurrentFolder(const TScopedCurrentFolder&) = delete;
  TScopedCurrentFolder& operator=(const TScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path FPrevious;
};

}  // namespace kx::test
