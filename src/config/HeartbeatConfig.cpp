#include "config/ConfigAreaClasses.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"

namespace kx {

namespace {
constexpr const char* MonitorsSection = "HEARTBEAT-MONITORS";
}  // namespace

THeartBeat::THeartBeat(IFrameworkPtr framework, const std::string& name)
    : TConfigObjectBase(std::move(framework)), FName(name) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString(SectionName(), "KEY_NAME", FName);
}

void THeartBeat::EraseHeartbeat() {
  auto guard = AcquireWriteLock();
  MainStorage()->EraseSection(SectionName());
}

void THeartBeat::GetContactList(TStrings& list) {
  const auto contacts =
      config::CommaText::Read(*MainStorage(), SectionName().c_str(), "CONTACT_LIST", {});
  for (const std::string& contact : contacts) list.Add(contact);
}

void THeartBeat::SetContactList(const TStrings& list) {
  std::vector<std::string> contacts;
  for (int i = 0; i < list.Count(); ++i) contacts.push_back(list[i]);
  auto guard = AcquireWriteLock();
  config::CommaText::Write(*MainStorage(), SectionName().c_str(), "CONTACT_LIST", contacts);
}

void THeartBeat::SetLastConnection(double time) {
  auto guard = AcquireWriteLock();
  const std::string section = SectionName();
  MainStorage()->WriteDateTime(section, "LAST_CONNECTION", time);
  // IncMonth keeps the time of day and clips the day to the month's last.
  MainStorage()->WriteDateTime(section, "LAST_EMAIL_TIME", IncMonth(time, -1));
}

int32_t THeartbeatMonitors::GetCount() {
  TStringList names;
  GetMonitorNames(names);
  return names.Count();
}

std::shared_ptr<IHeartbeat> THeartbeatMonitors::AddMonitor(const std::string& name) {
  {
    auto guard = AcquireWriteLock();
    MainStorage()->WriteString(MonitorsSection, name, "");
  }
  return GetMonitor(name);
}

std::shared_ptr<IHeartbeat> THeartbeatMonitors::GetMonitor(const std::string& name) {
  return TkxInterfacedObject::Create<THeartBeat>(Framework(), name);
}

std::shared_ptr<IHeartbeat> THeartbeatMonitors::GetList(int32_t index) {
  TStringList names;
  GetMonitorNames(names);
  return GetMonitor(names[index]);
}

void THeartbeatMonitors::GetMonitorNames(TStrings& list) {
  auto guard = AcquireReadLock();
  TStringList names;
  MainStorage()->ReadSection(MonitorsSection, names);
  list.Clear();
  list.AddStrings(names);
}

void THeartbeatMonitors::DeleteMonitor(const std::string& name) {
  auto guard = AcquireWriteLock();
  MainStorage()->DeleteKey(MonitorsSection, name);
}

}  // namespace kx
