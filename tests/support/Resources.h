// Resources registered for one test only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::test {

// Registers the text as a resource while the object lives, then puts back what
// was registered under the type and name before (or nothing): the resource
// table is process-wide, and a test must not leave its entries to the next.
class TScopedResource {
 public:
  TScopedResource(std::string type, std::string name, std::string_view text);
  ~TScopedResource();
  TScopedResource(const TScopedResource&) = delete;
  TScopedResource& operator=(const TScopedResource&) = delete;

 private:
  std::string FType;
  std::string FName;
  std::string FText;  // the registered bytes live as long as the registration
  std::optional<std::string_view> FPrevious;
};

}  // namespace kx::test
