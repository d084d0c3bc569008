// The thread manager: the list of running background tasks, their history, the
// status report and the wait for all tasks at program end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class TThread;

class IThreadManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{88294B9C-CBB0-43FD-A0DC-3F96686AC5C3}");
  static constexpr std::string_view RegistryName = "IThreadManager";
  virtual int32_t Count() = 0;
  virtual void TerminateAll() = 0;
  virtual bool WaitForThreads() = 0;
  virtual void AddThread(TThread* thread, const std::string& taskName) = 0;
  virtual void ThreadDone(TThread* thread, bool succeeded, const std::string& text) = 0;
  virtual void SetThreadStatus(TThread* thread, const std::string& info, uint8_t status) = 0;
  virtual std::string StatusReport() = 0;
  // Writes the report into the given message (the owner of the message model
  // decides the interface it passes).
  virtual void StatusToMessage(const IInterfacePtr& message) = 0;
  virtual bool Shutdown() = 0;
  virtual void ResetShutdown() = 0;
};
using IThreadManagerPtr = std::shared_ptr<IThreadManager>;

}  // namespace kx
