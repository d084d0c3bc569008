#include "support/Resources.h"

#include "platform/Resources.h"

namespace kx::test {

namespace {

void Register(const std::string& type, const std::string& name, std::string_view bytes) {
  RegisterResource(type, name, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

TScopedResource::TScopedResource(std::string type, std::string name, std::string_view text)
    : FType(std::move(type)),
      FName(std::move(name)),
      FText(text),
      FPrevious(TryFindResource(FType, FName)) {
  Register(FType, FName, FText);
}

TScopedResource::~TScopedResource() {
  if (FPrevious) {
    Register(FType, FName, *FPrevious);
  } else {
    UnregisterResource(FType, FName);
  }
}

}  // namespace kx::test
