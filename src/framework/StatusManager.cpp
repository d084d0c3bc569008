#include "framework/StatusManager.h"

#include <algorithm>
#include <mutex>

#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/LogIntf.h"

namespace kx {

template <class F>
void TStatusManager::Announce(const char* label, const std::string& text, const F& call) {
  // Without a running framework there is no log to write to; the clients still hear it.
  if (DefaultFrameworkRunning()) {
    try {
      GetFramework()->Log()->Log(llDebug, label, text);
    } catch (const EFrameworkShutdown&) {
    }
  }
  std::shared_lock guard(FLock);
  for (const IStatusClientPtr& client : FClients) call(*client);
}

void TStatusManager::SetText(const std::string& text) {
  Announce("StatusLog:Text", text, [&](IStatusClient& client) { client.StatusText(text, true); });
}

void TStatusManager::StatusGlyph(const std::string& text, int32_t value1, int32_t value2) {
  Announce("StatusLog:Glyph", text,
           [&](IStatusClient& client) { client.StatusGlyph(text, value1, value2); });
}

void TStatusManager::StatusText(const std::string& text, bool flag) {
  Announce("StatusLog:Text", text, [&](IStatusClient& client) { client.StatusText(text, flag); });
}

void TStatusManager::StatusEvent(int32_t value1, const std::string& text, int32_t value3,
                                 int32_t value4) {
  Announce("StatusLog:Event", text,
           [&](IStatusClient& client) { client.StatusEvent(value1, text, value3, value4); });
}

void TStatusManager::AddClient(const IStatusClientPtr& client) {
  if (!client) return;
  std::unique_lock guard(FLock);
  if (std::find(FClients.begin(), FClients.end(), client) == FClients.end())
    FClients.push_back(client);
}

void TStatusManager::RemoveClient(const IStatusClientPtr& client) {
  std::unique_lock guard(FLock);
  FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

void RegisterStatusManager() {
  RegistrarRegister<IStatusManager, TStatusManager>("ANY");
}

}  // namespace kx
