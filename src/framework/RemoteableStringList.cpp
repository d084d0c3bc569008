#include "framework/RemoteableStringList.h"

#include "core/object/Registrar.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

TRemoteableStringlist::TRemoteableStringlist(std::string sectionName,
                                             IConfigSectionConnectionPtr connection, TClock clock)
    : FSectionName(std::move(sectionName)),
      FConnection(std::move(connection)),
      FClock(clock ? std::move(clock) : TClock([] { return std::chrono::steady_clock::now(); })) {
  Assert(!FSectionName.empty(), "SectionName must be specified", __FILE__, __LINE__);
}

bool TRemoteableStringlist::IsStale() {
  std::lock_guard guard(FLock);
  // Whole minutes, truncated: fresh up to and including the sixtieth.
  return !FFetched ||
         std::chrono::duration_cast<std::chrono::minutes>(FClock() - FLastFetch) > FreshFor;
}

IConfigSectionConnectionPtr TRemoteableStringlist::Connection() {
  if (FConnection) return FConnection;
  IConfigSectionConnectionPtr found = RegistrarGet<IConfigSectionConnection>("ANY", false);
  if (!found) throw Exception("Nothing to implement IConfigSectionConnection with");
  return found;
}

void TRemoteableStringlist::Refresh() {
  // Readers that come while another thread fetches take the lines held now.
  std::unique_lock refreshing(FRefreshLock, std::try_to_lock);
  if (!refreshing.owns_lock() || !IsStale()) return;
  try {
    const std::string text = Connection()->GetConfigSection(FSectionName);
    TStringList lines;
    lines.SetText(text);
    std::vector<std::string> fetched;
    fetched.reserve(lines.Count());
    for (int i = 0; i < lines.Count(); ++i) fetched.push_back(lines[i]);
    std::lock_guard guard(FLock);
    FLines = std::move(fetched);
    FLastFetch = FClock();
    FFetched = true;
  } catch (const std::exception& e) {
    // The old lines and the old time stay: the next call tries again.
    try {
      GetFramework()->Log()->SendException(&e, "TRemoteableStringlist.GetList", true);
    } catch (const std::exception&) {
    }
  }
}

std::vector<std::string> TRemoteableStringlist::GetList() {
  if (IsStale()) Refresh();
  std::lock_guard guard(FLock);
  return FLines;
}

void TRemoteableStringlist::SetList(const std::vector<std::string>& lines) {
  {
    std::lock_guard guard(FLock);
    FLines = lines;
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  Connection()->SaveConfigSection(FSectionName, text);
}

}  // namespace kx
