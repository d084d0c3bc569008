// A monitor in the classic sense: one binary lock that threads enter; inside it
// a thread may wait until a condition of its own becomes true. There are no
// time-outs. When the holder leaves, the lock is handed straight to the waiter of
// highest priority (earliest among equals) whose condition is now true, so the
// woken thread finds the state exactly as its condition saw it.
//
// Calling order for every operation of a derived monitor: Enter; inspect the
// state; where the operation must wait, create a fresh condition object and
// WaitFor it; act on the state; Leave. Leave runs on every exit path (use
// TMclMonitorGuard), so that a failing operation still hands the lock on.
//
// Thread safety: any number of threads may share one monitor; at most one holds
// the lock. The lock is a binary semaphore, not a mutex, because ownership moves
// from the leaving thread to the woken waiter. The waiting and free lists are
// touched only by the holder of the lock. Each waiting thread waits on the event
// of its own condition object.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "core/threading/SyncObjs.h"

namespace kx {

class IMclCondition : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{07590AE3-4097-45AD-B7EC-FEF0F5903EEB}");
  // True when the waiter may go on; evaluated with the monitor's lock held, on
  // whatever thread is evaluating.
  virtual bool Condition() = 0;
  // Wakes the thread waiting on this condition.
  virtual void Signal() = 0;
  // Blocks the calling thread until Signal, without time-out.
  virtual void Wait() = 0;
  virtual int32_t GetPriority() = 0;
  virtual void SetPriority(int32_t value) = 0;
};
using IMclConditionPtr = std::shared_ptr<IMclCondition>;

// Base of every concrete condition class, which overrides Condition and reads
// the state of its own monitor.
class TMclCondition : public TkxInterfacedObject, public IMclCondition {
 public:
  TMclCondition();
  // Raises: concrete conditions must override it.
  bool Condition() override;
  void Signal() override;
  void Wait() override;
  int32_t GetPriority() override { return FPriority; }
  void SetPriority(int32_t value) override { FPriority = value; }

 private:
  TMclEvent FEvent;  // auto-reset, unnamed, not signalled
  int32_t FPriority = 0;
};

class TMclConditionMonitor : public TkxInterfacedObject {
 public:
  TMclConditionMonitor();
  // No thread may still be waiting.
  ~TMclConditionMonitor() override;

  // Waits for the lock without time-out. Not re-entrant.
  virtual void Enter();
  // Hands the lock to the first waiter whose condition is true, else releases it.
  // An exception raised by a condition propagates with the lock still held.
  virtual void Leave();
  // Called with the lock held; returns (always true) holding the lock again once
  // the condition is true.
  virtual bool WaitFor(const IMclConditionPtr& condition);

  // Nodes made so far, waiting and spare (nodes are reused, never freed early).
  size_t NodeCount() const { return FNodes.size(); }
  // Threads whose condition is queued and not yet handed the lock; readable
  // from any thread without entering (a waiter counts from the moment it queues
  // until the hand-over that wakes it).
  size_t WaiterCount() const { return FWaiterCount.load(); }

 private:
  class TmclConditionNode;

  TmclConditionNode* TakeFreeNode();
  void InsertByPriority(TmclConditionNode* node);
  void HandOver();

  std::vector<std::unique_ptr<TmclConditionNode>> FNodes;  // every node, owned
  std::unique_ptr<TmclConditionNode> FWaiting;             // sentinel of the waiting list
  std::unique_ptr<TmclConditionNode> FFree;                // sentinel of the free list
  TMclSemaphore FLock;
  std::atomic<size_t> FWaiterCount{0};  // nodes on the waiting list; changed with the lock held
};

// Enter on construction, Leave on destruction (also when unwinding). A guard
// whose Leave raised during unwinding leaves the exception to the one in flight.
class TMclMonitorGuard {
 public:
  explicit TMclMonitorGuard(TMclConditionMonitor& monitor)
      : FMonitor(monitor), FExceptionsAtEntry(std::uncaught_exceptions()) {
    FMonitor.Enter();
  }
  ~TMclMonitorGuard() noexcept(false);
  TMclMonitorGuard(const TMclMonitorGuard&) = delete;
  TMclMonitorGuard& operator=(const TMclMonitorGuard&) = delete;

 private:
  TMclConditionMonitor& FMonitor;
  int FExceptionsAtEntry;
};

}  // namespace kx
