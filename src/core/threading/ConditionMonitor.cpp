#include "core/threading/ConditionMonitor.h"

#include <exception>

namespace kx {

namespace {
constexpr const char* kConditionMonitorUnit = "lib\\core\\kxConditionMonitor";
}

// A node of the waiting or the free list; the sentinels carry no data.
class TMclConditionMonitor::TmclConditionNode {
 public:
  explicit TmclConditionNode(bool sentinel) : FSentinel(sentinel) { FNext = FPrevious = this; }

  const IMclConditionPtr& Data() const {
    if (FSentinel) throw ELinkedListError("Accessing data on sentinal Node");
    return FData;
  }
  void SetData(IMclConditionPtr data) {
    if (FSentinel) throw ELinkedListError("Accessing data on sentinal Node");
    FData = std::move(data);
  }
  bool IsSentinel() const { return FSentinel; }

  // Links this node in just after `after`.
  void LinkAfter(TmclConditionNode* after) {
    FPrevious = after;
    FNext = after->FNext;
    after->FNext->FPrevious = this;
    after->FNext = this;
  }
  void Unlink() {
    FPrevious->FNext = FNext;
    FNext->FPrevious = FPrevious;
    FNext = FPrevious = this;
  }

  TmclConditionNode* FNext;
  TmclConditionNode* FPrevious;

 private:
  const bool FSentinel;
  IMclConditionPtr FData;  // one counted reference while waiting
};

// ---------------------------------------------------------------------------

TMclCondition::TMclCondition() : FEvent(false, false) {}

bool TMclCondition::Condition() {
  throw Exception("You must override Condition.Condition and not call inherited");
}

void TMclCondition::Signal() {
  FEvent.SetEvent();
}

void TMclCondition::Wait() {
  FEvent.WaitFor(INFINITE);
}

// ---------------------------------------------------------------------------

TMclConditionMonitor::TMclConditionMonitor()
    : FWaiting(std::make_unique<TmclConditionNode>(true)),
      FFree(std::make_unique<TmclConditionNode>(true)),
      FLock(1, 1) {}

TMclConditionMonitor::~TMclConditionMonitor() {
  // Drops the condition references still held; the nodes go with FNodes.
  for (auto& node : FNodes) node->SetData(nullptr);
}

void TMclConditionMonitor::Enter() {
  Assert(FLock.Handle() != nullptr, "Monitor lock missing", kConditionMonitorUnit, __LINE__);
  FLock.WaitFor(INFINITE);
}

void TMclConditionMonitor::Leave() {
  HandOver();
}

bool TMclConditionMonitor::WaitFor(const IMclConditionPtr& condition) {
  if (condition->Condition()) return true;
  TmclConditionNode* node = TakeFreeNode();
  node->SetData(condition);
  InsertByPriority(node);
  ++FWaiterCount;
  HandOver();
  condition->Wait();
  return true;
}

TMclConditionMonitor::TmclConditionNode* TMclConditionMonitor::TakeFreeNode() {
  TmclConditionNode* node = FFree->FNext;
  if (!node->IsSentinel()) {
    node->Unlink();
    return node;
  }
  FNodes.push_back(std::make_unique<TmclConditionNode>(false));
  return FNodes.back().get();
}

void TMclConditionMonitor::InsertByPriority(TmclConditionNode* node) {
  const int32_t priority = node->Data()->GetPriority();
  TmclConditionNode* scan = FWaiting->FPrevious;
  while (!scan->IsSentinel() && scan->Data()->GetPriority() < priority) scan = scan->FPrevious;
  node->LinkAfter(scan);
}

void TMclConditionMonitor::HandOver() {
  for (TmclConditionNode* node = FWaiting->FNext; !node->IsSentinel(); node = node->FNext) {
    if (!node->Data()->Condition()) continue;
    IMclConditionPtr woken = node->Data();
    node->Unlink();
    --FWaiterCount;
    node->SetData(nullptr);
    node->LinkAfter(FFree->FPrevious);
    // The lock is not released: it passes to the woken waiter.
    woken->Signal();
    return;
  }
  FLock.Release(1);
}

TMclMonitorGuard::~TMclMonitorGuard() noexcept(false) {
  if (std::uncaught_exceptions() > FExceptionsAtEntry) {
    try {
      FMonitor.Leave();
    } catch (...) {
    }
    return;
  }
  FMonitor.Leave();
}

}  // namespace kx
