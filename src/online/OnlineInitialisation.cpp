#include "online/OnlineInitialisation.h"

#include "core/threading/GlobalThreadPool.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/LogIntf.h"

namespace kx {

void TOnlineInitialisationDatabaseThread::Execute(TMclThread& thread) {
  IkxLogPtr log = GetFramework()->Log();
  for (const std::shared_ptr<IOnlineInitialisation>& part :
       RegistrarGetList<IOnlineInitialisation>("ANY", false)) {
    if (thread.Terminated()) return;
    try {
      part->InitialiseOnline();
    } catch (const std::exception& e) {
      log->SendException(&e, "TOnlineInitialisationDatabaseThread.Execute", true);
    }
  }
}

bool QueueOnlineInitialisation() {
  return QueueThreadPoolJob(TkxInterfacedObject::Create<TOnlineInitialisationDatabaseThread>());
}

}  // namespace kx
