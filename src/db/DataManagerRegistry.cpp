#include "db/DataManagerRegistry.h"

#include <mutex>

#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TRegistry {
  std::mutex Lock;
  std::vector<TDataManagerClass> Rows;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterDataManagerClasses(const std::vector<TDataManagerClass>& rows) {
  TRegistry& registry = Registry();
  const std::lock_guard<std::mutex> guard(registry.Lock);
  for (const TDataManagerClass& row : rows) {
    bool replaced = false;
    for (TDataManagerClass& existing : registry.Rows) {
      if (UpperCase(existing.Datatype) != UpperCase(row.Datatype)) continue;
      existing = row;
      replaced = true;
    }
    if (!replaced) registry.Rows.push_back(row);
  }
}

std::vector<TDataManagerClass> DataManagerClasses() {
  TRegistry& registry = Registry();
  const std::lock_guard<std::mutex> guard(registry.Lock);
  return registry.Rows;
}

}  // namespace kx
