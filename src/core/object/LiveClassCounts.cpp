#include "core/object/LiveClassCounts.h"

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "platform/Exception.h"

namespace kx {

namespace {

struct TLiveClassTable {
  std::mutex Lock;
  std::map<std::type_index, std::unique_ptr<TLiveClassCount>> ByType;
  std::vector<TLiveClassCount*> InOrder;
};

TLiveClassTable& Table() {
  // Deliberately never destroyed: objects held by other statics may die after
  // it would be, and their counters must outlive them.
  static TLiveClassTable* table = new TLiveClassTable;
  return *table;
}

}  // namespace

TLiveClassCount& LiveClassCounter(const std::type_info& type, size_t instanceSize) {
  TLiveClassTable& table = Table();
  std::lock_guard guard(table.Lock);
  auto& slot = table.ByType[std::type_index(type)];
  if (!slot) {
    slot = std::make_unique<TLiveClassCount>();
    slot->ClassName = ClassNameOfType(type);
    slot->InstanceSize = instanceSize;
    table.InOrder.push_back(slot.get());
  }
  return *slot;
}

std::vector<TLiveClassCount*> LiveClassCounters() {
  TLiveClassTable& table = Table();
  std::lock_guard guard(table.Lock);
  return table.InOrder;
}

}  // namespace kx
