// Counting of the bytes that the listeners receive and answer, per user. The
// traffic monitor registers itself under "ITrafficCounter"; counting only
// queues a small record, so the listeners call it on their connection threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class ITrafficCounter : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5C61F150-40C9-4212-A8D6-F2F0404366F5}");
  static constexpr std::string_view RegistryName = "ITrafficCounter";
  virtual void CountIncoming(const std::string& userName, int64_t bytes) = 0;
  virtual void CountOutgoing(const std::string& userName, int64_t bytes) = 0;
};
using ITrafficCounterPtr = std::shared_ptr<ITrafficCounter>;

// The registered counter; empty while none is (traffic then goes uncounted).
ITrafficCounterPtr FindTrafficCounter();

}  // namespace kx
