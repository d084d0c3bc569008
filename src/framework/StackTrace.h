// Call stacks as text: the current thread's stack for the logs, and a
// snapshot object that captures return addresses now and renders them later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"

namespace kx {

// The current thread's call stack, one frame per line (program, offset and,
// where the symbol table knows it, the function). dumbTrace is the logs'
// option; this platform walks the frames the same way for both values.
std::string CallStackText(uint8_t dumbTrace);
// The call stack of a log's exception entry: CallStackText, or when taking it
// failed, the note that says so with the failure's class and message.
std::string ExceptionBackTraceText(uint8_t dumbTrace);

class ICallStackSnapshot : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D2035E1E-853F-4951-9F01-2A301C2284B7}");
  virtual void Clear() = 0;
  virtual void Capture() = 0;
  virtual void CaptureEx(int depth, int skip) = 0;
  // Empty when nothing was captured.
  virtual std::string AsText() = 0;
};
using ICallStackSnapshotPtr = std::shared_ptr<ICallStackSnapshot>;

class TCallStackSnapshot : public TkxInterfacedObject, public virtual ICallStackSnapshot {
 public:
  TCallStackSnapshot(int depth, int skip) : FDepth(depth), FSkip(skip) {}
  void Clear() override { FAddresses.clear(); }
  void Capture() override { CaptureEx(FDepth, FSkip); }
  // Stores up to depth return addresses after skipping the first skip ones;
  // unfilled entries are 0.
  void CaptureEx(int depth, int skip) override;
  std::string AsText() override;
  const std::vector<void*>& Addresses() const { return FAddresses; }

 private:
  int FDepth;
  int FSkip;
  std::vector<void*> FAddresses;
};

}  // namespace kx
