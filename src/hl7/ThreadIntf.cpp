#include "hl7/ThreadIntf.h"

namespace kx {

TThreadIntf::~TThreadIntf() {
  std::lock_guard guard(FLock);
  FList.clear();
}

TInterfaceList& TThreadIntf::LockList() {
  FLock.lock();
  return FList;
}

void TThreadIntf::UnlockList() {
  FLock.unlock();
}

}  // namespace kx
