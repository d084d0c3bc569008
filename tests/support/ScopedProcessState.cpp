#include "support/ScopedProcessState.h"

#include <stdlib.h>

namespace kx::test {

namespace {

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

}  // namespace

TScopedEnvironmentVariable::TScopedEnvironmentVariable(std::string name,
                                                       std::optional<std::string> value)
    : FName(std::move(name)) {
  if (const char* previous = ::getenv(FName.c_str())) FPrevious = previous;
  SetVariable(FName, value);
}

TScopedEnvironmentVariable::~TScopedEnvironmentVariable() {
  SetVariable(FName, FPrevious);
}

TScopedCurrentFolder::TScopedCurrentFolder(const std::filesystem::path& folder)
    : FPrevious(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

TScopedCurrentFolder::~TScopedCurrentFolder() {
  std::error_code ignored;  // a destructor must not raise; the folder was there before
  std::filesystem::current_path(FPrevious, ignored);
}

}  // namespace kx::test
