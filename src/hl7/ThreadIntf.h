// A list of interface references behind one lock, for state that several
// threads read and change. LockList hands out the object's own list; work on
// it only until the matching UnlockList, on the same thread. TLockedList is
// the scoped form, so that an exception inside still releases the lock.
#pragma once

#include <mutex>
#include <vector>

#include "platform/Interface.h"

namespace kx {

using TInterfaceList = std::vector<IInterfacePtr>;

class TThreadIntf {
 public:
  TThreadIntf() = default;
  // Waits for a thread that holds the list, then releases its references.
  ~TThreadIntf();
  TThreadIntf(const TThreadIntf&) = delete;
  TThreadIntf& operator=(const TThreadIntf&) = delete;

  TInterfaceList& LockList();
  void UnlockList();

 private:
  std::mutex FLock;
  TInterfaceList FList;
};

class TLockedList {
 public:
  explicit TLockedList(TThreadIntf& owner) : FOwner(owner), FList(owner.LockList()) {}
  ~TLockedList() { FOwner.UnlockList(); }
  TLockedList(const TLockedList&) = delete;
  TLockedList& operator=(const TLockedList&) = delete;
  TInterfaceList& operator*() { return FList; }
  TInterfaceList* operator->() { return &FList; }

 private:
  TThreadIntf& FOwner;
  TInterfaceList& FList;
};

}  // namespace kx
