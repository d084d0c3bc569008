#include "platform/Resources.h"

#include <map>
#include <mutex>

#include "platform/AsciiChars.h"
#include "platform/Exception.h"

namespace kx {

class EResNotFound : public Exception {
  using Exception::Exception;
};

namespace {

std::string ResourceKey(std::string_view type, std::string_view name) {
  std::string key;
  key.reserve(type.size() + name.size() + 1);
  for (char c : type) key += AsciiUpper(c);
  key += '/';
  for (char c : name) key += AsciiUpper(c);
  return key;
}

struct ResourceTable {
  std::mutex lock;
  std::map<std::string, std::string_view> entries;
};

// Function-local so that registration from any library's start-up works
// regardless of static initialisation order.
ResourceTable& Table() {
  static ResourceTable table;
  return table;
}

}  // namespace

void RegisterResource(std::string_view type, std::string_view name, const unsigned char* data,
                      size_t size) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  table.entries[ResourceKey(type, name)] =
      std::string_view(reinterpret_cast<const char*>(data), size);
}

void UnregisterResource(std::string_view type, std::string_view name) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  table.entries.erase(ResourceKey(type, name));
}

std::optional<std::string_view> TryFindResource(std::string_view type, std::string_view name) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  auto it = table.entries.find(ResourceKey(type, name));
  if (it == table.entries.end()) return std::nullopt;
  return it->second;
}

std::string_view FindResource(std::string_view type, std::string_view name) {
  if (auto found = TryFindResource(type, name)) return *found;
  throw EResNotFound("Resource " + std::string(name) + " not found");
}

}  // namespace kx
