// The job contract of every background job (IMclThreadHandler), its base class,
// and the thread class that runs one job.
#pragma once

#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "platform/Thread.h"

namespace kx {

class TMclThread;

// A job that runs on another thread. GetObjectClassName (of IkxObject) names the
// implementing class in logs.
class IMclThreadHandler : public virtual IkxObject {
 public:
  static constexpr TGUID IID = TGUID::Parse("{84D087B2-437E-49AA-9817-601A15C4ECA6}");
  // Does the job on the calling thread; thread is the object that runs it, so a
  // long job can watch its termination flag.
  virtual void Execute(TMclThread& thread) = 0;
};
using IMclThreadHandlerPtr = std::shared_ptr<IMclThreadHandler>;

// Base class of job classes.
class TMclThreadHandler : public TkxInterfacedObject, public IMclThreadHandler {};

// A thread that runs one job. A job's exception is not caught here: it ends the
// thread and is kept as the thread's FatalException.
class TMclThread : public TThread {
 public:
  // Created suspended; Start (or Resume) runs the job.
  explicit TMclThread(IMclThreadHandlerPtr handler = nullptr);
  // Creates the thread for handler and starts it unless createSuspended.
  static std::unique_ptr<TMclThread> Create(IMclThreadHandlerPtr handler, bool createSuspended);
  // A running thread is asked to terminate and waited for; then the termination
  // callback is cleared and the job dropped.
  ~TMclThread() override;

  const IMclThreadHandlerPtr& Handler() const { return FHandler; }
  // Set before the thread starts.
  void SetHandler(IMclThreadHandlerPtr handler) { FHandler = std::move(handler); }

 protected:
  void Execute() override;

 private:
  IMclThreadHandlerPtr FHandler;
};

}  // namespace kx
