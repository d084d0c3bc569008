// Live-object counts per class: how many objects of each class made through
// TkxInterfacedObject::Create (or CreateAggregated) are alive, and how much
// memory they take. The diagnostics' class report reads them.
//
// Thread safety: counts change by atomic steps on any thread; the table of
// classes grows under its own lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace kx {

struct TLiveClassCount {
  std::string ClassName;
  size_t InstanceSize = 0;
  std::atomic<int64_t> Count{0};
  // The count at the previous report (the report's own bookkeeping).
  int64_t PreviousCount = 0;
};

// The counter of a class, made on first use and kept for the process.
TLiveClassCount& LiveClassCounter(const std::type_info& type, size_t instanceSize);
// Every counter made so far, in the order of first use.
std::vector<TLiveClassCount*> LiveClassCounters();

}  // namespace kx
