#include "framework/StackTrace.h"

#include "platform/StackTrace.h"
#include "platform/SysUtils.h"

namespace kx {

std::string CallStackText(uint8_t) {
  // Skip this routine's own frame.
  return CurrentStackText(1);
}

std::string ExceptionBackTraceText(uint8_t) {
  try {
    // As CallStackText from the caller: this routine's own frame is skipped.
    return CurrentStackText(1);
  } catch (const Exception& failure) {
    return Format(
        "TkxCSLog.SendException crashed while performing backtrace. ClassName: %s, Message: %s",
        {failure.ClassName(), failure.Message()});
  }
}

void TCallStackSnapshot::CaptureEx(int depth, int skip) {
  if (depth < 0) depth = 0;
  if (skip < 0) skip = 0;
  FDepth = depth;
  FSkip = skip;
  std::vector<void*> frames = CaptureStackAddresses(skip, depth);
  FAddresses.assign(static_cast<size_t>(depth) + 1, nullptr);
  for (size_t i = 0; i < frames.size() && i < static_cast<size_t>(depth); ++i)
    FAddresses[i] = frames[i];
}

std::string TCallStackSnapshot::AsText() {
  std::vector<void*> filled;
  for (void* address : FAddresses)
    if (address) filled.push_back(address);
  return StackAddressesText(filled);
}

}  // namespace kx
