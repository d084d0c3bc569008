// The status channel: components announce status texts, glyphs and events;
// registered clients (windows, status forms) receive them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

// Receives announcements on the announcing thread; implementations hand the
// work to their own thread.
class IStatusClient : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6F7C1C20-F527-11D2-8F2E-D8FD07C10000}");
  virtual void StatusGlyph(const std::string& text, int32_t value1, int32_t value2) = 0;
  virtual void StatusText(const std::string& text, bool flag) = 0;
  virtual void StatusEvent(int32_t value1, const std::string& text, int32_t value3,
                           int32_t value4) = 0;
};
using IStatusClientPtr = std::shared_ptr<IStatusClient>;

class IStatusManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{637795C0-E74B-11D1-8F2C-444553540000}");
  static constexpr std::string_view RegistryName = "IStatusManager";
  virtual void SetText(const std::string& text) = 0;
  virtual void StatusGlyph(const std::string& text, int32_t value1, int32_t value2) = 0;
  virtual void StatusText(const std::string& text, bool flag) = 0;
  virtual void AddClient(const IStatusClientPtr& client) = 0;
  virtual void RemoveClient(const IStatusClientPtr& client) = 0;
  virtual void StatusEvent(int32_t value1, const std::string& text, int32_t value3,
                                 int32_t value4) = 0;
};
using IStatusManagerPtr = std::shared_ptr<IStatusManager>;

}  // namespace kx
