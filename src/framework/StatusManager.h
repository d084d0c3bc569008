// The process-wide channel through which the server's components announce
// status texts, glyphs and events to whoever shows them. Every announcement is
// also written to the framework log at level 4.
//
// Thread safety: announcements may come from any thread and run concurrently
// (read lock); adding and removing clients excludes them (write lock). Clients
// are called on the announcing thread and must hand the work to their own.
#pragma once

#include <shared_mutex>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/StatusManagerIntf.h"

namespace kx {

class TStatusManager : public TkxInterfacedObject, public IStatusManager {
 public:
  void SetText(const std::string& text) override;
  void StatusGlyph(const std::string& text, int32_t value1, int32_t value2) override;
  void StatusText(const std::string& text, bool flag) override;
  // Adds the client unless it is empty or listed already.
  void AddClient(const IStatusClientPtr& client) override;
  void RemoveClient(const IStatusClientPtr& client) override;
  void StatusEvent(int32_t value1, const std::string& text, int32_t value3,
                   int32_t value4) override;

 private:
  // The clients under the read lock; a client that raises ends the round and
  // the exception reaches the caller.
  template <class F>
  void Announce(const char* label, const std::string& text, const F& call);

  std::shared_mutex FLock;
  std::vector<IStatusClientPtr> FClients;
};

// Registers TStatusManager as "IStatusManager" under "ANY".
void RegisterStatusManager();

}  // namespace kx
