#include "core/threading/JobThread.h"

namespace kx {

TMclThread::TMclThread(IMclThreadHandlerPtr handler) : FHandler(std::move(handler)) {}

std::unique_ptr<TMclThread> TMclThread::Create(IMclThreadHandlerPtr handler, bool createSuspended) {
  auto thread = std::make_unique<TMclThread>(std::move(handler));
  if (!createSuspended) thread->Start();
  return thread;
}

TMclThread::~TMclThread() {
  // Wait here rather than in the base destructor: the body must not run on a
  // half-destroyed object.
  if (!Finished()) TerminateAndWait();
  OnTerminate = nullptr;
  FHandler.reset();
}

void TMclThread::Execute() {
  Assert(FHandler != nullptr, "No thread handler assigned", "lib\\core\\kxSyncObjs", __LINE__);
  // COM initialisation of the original platform has no counterpart here.
  IMclThreadHandlerPtr handler = FHandler;
  handler->Execute(*this);
}

}  // namespace kx
