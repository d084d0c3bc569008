#include "config/ConfigAreaClasses.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* NotificationSection = "DocumentNotification";
constexpr const char* UserPrefix = "user_";
// The keys of one user's record, each followed by the user's name.
constexpr const char* RecordPrefixes[] = {
    "user_", "email_", "interval_", "last_sent_", "current_document_count_", "salt_"};

std::string KeyOf(const char* prefix, const std::string& name) {
  return prefix + name;
}

}  // namespace

void TDocumentNotificationConfig::ListNotificationUsers(TStrings& names) {
  TStringList keys;
  {
    auto guard = AcquireReadLock();
    MainStorage()->ReadSection(NotificationSection, keys);
  }
  names.Clear();
  for (int i = 0; i < keys.Count(); ++i)
    if (StartsStr(UserPrefix, keys[i])) names.Add(keys[i].substr(std::string(UserPrefix).size()));
}

bool TDocumentNotificationConfig::NotificationUserExists(const std::string& name) {
  if (name.empty()) return false;
  auto guard = AcquireReadLock();
  return MainStorage()->ValueExists(NotificationSection, KeyOf(UserPrefix, name));
}

bool TDocumentNotificationConfig::GetNotificationUser(const std::string& name,
                                                      TNotificationUser& user) {
  if (!NotificationUserExists(name)) return false;
  auto guard = AcquireReadLock();
  IkxStorage& storage = *MainStorage();
  user.Enabled = storage.ReadBool(NotificationSection, KeyOf("user_", name), false);
  user.Address = storage.ReadString(NotificationSection, KeyOf("email_", name), "");
  user.Interval = storage.ReadString(NotificationSection, KeyOf("interval_", name), "");
  user.LastSent = storage.ReadDateTime(NotificationSection, KeyOf("last_sent_", name), 0);
  user.DocumentCount =
      storage.ReadInteger(NotificationSection, KeyOf("current_document_count_", name), 0);
  user.Salt = storage.ReadString(NotificationSection, KeyOf("salt_", name), "");
  return true;
}

void TDocumentNotificationConfig::SetNotificationUser(const std::string& name,
                                                      const TNotificationUser& user,
                                                      bool keepSalt) {
  auto guard = AcquireWriteLock();
  IkxStorage& storage = *MainStorage();
  storage.WriteBool(NotificationSection, KeyOf("user_", name), user.Enabled);
  storage.WriteString(NotificationSection, KeyOf("email_", name), user.Address);
  storage.WriteString(NotificationSection, KeyOf("interval_", name), user.Interval);
  if (!keepSalt) storage.WriteString(NotificationSection, KeyOf("salt_", name), user.Salt);
  storage.WriteDateTime(NotificationSection, KeyOf("last_sent_", name), user.LastSent);
  storage.WriteInteger(NotificationSection, KeyOf("current_document_count_", name),
                       user.DocumentCount);
}

void TDocumentNotificationConfig::DeleteNotificationUser(const std::string& name) {
  auto guard = AcquireWriteLock();
  for (const char* prefix : RecordPrefixes)
    MainStorage()->DeleteKey(NotificationSection, KeyOf(prefix, name));
}

void TDocumentNotificationConfig::RemoveNotificationUsersExcept(const TStrings& keep) {
  TStringList users;
  ListNotificationUsers(users);
  for (int i = 0; i < users.Count(); ++i) {
    bool kept = false;
    for (int k = 0; k < keep.Count() && !kept; ++k) kept = SameText(keep[k], users[i]);
    if (!kept) DeleteNotificationUser(users[i]);
  }
}

}  // namespace kx
