#include <chrono>
#include <mutex>

#include "framework/OVLoggerIntf.h"

namespace kx {

namespace {

// The current debug logger. Guarded by its own mutex: written at start and end,
// read by every call of low-level code.
struct TOVLoggerHolder {
  std::mutex Lock;
  IOVLoggerPtr Current = std::make_shared<TOVLoggerStub>();
};

TOVLoggerHolder& OVLoggerHolder() {
  static TOVLoggerHolder holder;
  return holder;
}

class TOVLoggerSectionTimer : public IInterface {
 public:
  explicit TOVLoggerSectionTimer(std::string name)
      : FName(std::move(name)), FStart(std::chrono::steady_clock::now()) {}
  ~TOVLoggerSectionTimer() override {
    try {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - FStart;
      GetOVLogger()->SendMsg(FormatLogText("%s took %1.6f secs", {FName, elapsed.count()}));
    } catch (...) {
      // A destructor must not throw; the timing entry is diagnostics only.
    }
  }

 private:
  std::string FName;
  std::chrono::steady_clock::time_point FStart;
};

}  // namespace

IOVLoggerPtr GetOVLogger() {
  TOVLoggerHolder& holder = OVLoggerHolder();
  std::lock_guard guard(holder.Lock);
  return holder.Current;
}

IOVLoggerPtr SetOVLogger(IOVLoggerPtr newLogger) {
  if (!newLogger) newLogger = std::make_shared<TOVLoggerStub>();
  TOVLoggerHolder& holder = OVLoggerHolder();
  std::lock_guard guard(holder.Lock);
  IOVLoggerPtr previous = std::move(holder.Current);
  holder.Current = std::move(newLogger);
  return previous;
}

IInterfacePtr OVLoggerSectionTimer(const std::string& name) {
  return std::make_shared<TOVLoggerSectionTimer>(name);
}

}  // namespace kx
