#include "framework/EventTraceLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "framework/FrameworkRegistry.h"
#include "framework/MultiLog.h"
#include "framework/ServerFramework.h"
#include "framework/StackTrace.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// A journal field value longer than this is cut: one entry must fit in one
// datagram.
constexpr size_t MaxFieldValue = 32768;

struct TJournalSettings {
  std::mutex Lock;
  std::string Socket = DefaultJournalSocket;
  std::string SettingsFile = DefaultEventLogSettingsFile;
  bool Echo = false;
  bool SystemLogOpen = false;
};

TJournalSettings& JournalSettings() {
  static TJournalSettings settings;
  return settings;
}

// The syslog priority of a level index.
int SyslogPriority(int32_t level) {
  switch (level) {
    case llSecurity:
      return LOG_WARNING;
    case llError:
      return LOG_ERR;
    case llInfo:
      return LOG_INFO;
    default:
      return level <= llNone ? LOG_NOTICE : LOG_DEBUG;
  }
}

// Appends one field in the journal's native form: NAME=value, or, for a
// value with a line break, NAME, a line break, its 64-bit little-endian
// length, the value and a line break.
void AppendField(std::string& datagram, const std::string& name, std::string_view value) {
  if (value.size() > MaxFieldValue) value = value.substr(0, MaxFieldValue);
  if (value.find('\n') == std::string_view::npos) {
    datagram += name;
    datagram += '=';
    datagram += value;
    datagram += '\n';
    return;
  }
  datagram += name;
  datagram += '\n';
  uint64_t length = value.size();
  for (int i = 0; i < 8; ++i) {
    datagram += static_cast<char>(length & 0xFF);
    length >>= 8;
  }
  datagram += value;
  datagram += '\n';
}

std::string ObjectValue(const TLogObject& object) {
  return object.Assigned() ? "1" : "0";
}

std::string LongDoubleText(long double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.21Lg", value);
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void SetEventJournalSocket(const std::string& path) {
  std::lock_guard guard(JournalSettings().Lock);
  JournalSettings().Socket = path;
}

std::string EventJournalSocket() {
  std::lock_guard guard(JournalSettings().Lock);
  return JournalSettings().Socket;
}

void SetEventLogSettingsFile(const std::string& fileName) {
  std::lock_guard guard(JournalSettings().Lock);
  JournalSettings().SettingsFile = fileName;
}

std::string EventLogSettingsFile() {
  std::lock_guard guard(JournalSettings().Lock);
  return JournalSettings().SettingsFile;
}

void SetEventLogEcho(bool toStandardError) {
  std::lock_guard guard(JournalSettings().Lock);
  JournalSettings().Echo = toStandardError;
}

bool EventLogEcho() {
  std::lock_guard guard(JournalSettings().Lock);
  return JournalSettings().Echo;
}

void OpenSystemLog() {
  std::lock_guard guard(JournalSettings().Lock);
  if (JournalSettings().SystemLogOpen) return;
  ::openlog("kestrintray", LOG_PID | LOG_NDELAY, LOG_DAEMON);
  JournalSettings().SystemLogOpen = true;
}

void CloseSystemLog() {
  std::lock_guard guard(JournalSettings().Lock);
  if (!JournalSettings().SystemLogOpen) return;
  ::closelog();
  JournalSettings().SystemLogOpen = false;
}

// ---------------------------------------------------------------------------
// TkxWinEventLogBase

TkxWinEventLogBase::TkxWinEventLogBase() : FInstanceId(GetAppClusterID()) {}

TkxWinEventLogBase::~TkxWinEventLogBase() {
  const int handle = FHandle.exchange(-1);
  if (handle >= 0) ::close(handle);
}

void TkxWinEventLogBase::Register() {
  const std::string path = EventJournalSocket();
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) return;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  int expected = -1;
  if (!FHandle.compare_exchange_strong(expected, fd)) ::close(fd);
}

void TkxWinEventLogBase::WriteEvent(const TEventDescriptor& descriptor, const std::string& message,
                                    const std::vector<TEventDataItem>& items) {
  if (FHandle.load() < 0) Register();
  const int handle = FHandle.load();
  const std::string instance = GUIDToString(FInstanceId);
  // Levels of this log's events start at 16 (16 + the entry's level).
  const int32_t levelIndex = descriptor.Level >= 16 ? descriptor.Level - 16 : descriptor.Level;
  const int priority = SyslogPriority(levelIndex);
  bool written = false;
  if (handle >= 0) {
    std::string datagram;
    AppendField(datagram, "MESSAGE", message);
    AppendField(datagram, "PRIORITY", std::to_string(priority));
    AppendField(datagram, "SYSLOG_IDENTIFIER", "kestrintray");
    AppendField(datagram, "KX_PROVIDER", GUIDToString(ProviderId()));
    AppendField(datagram, "KX_EVENT_ID", std::to_string(descriptor.Id));
    AppendField(datagram, "KX_EVENT_VERSION", std::to_string(descriptor.Version));
    AppendField(datagram, "KX_EVENT_CHANNEL", std::to_string(descriptor.Channel));
    AppendField(datagram, "KX_EVENT_LEVEL", std::to_string(descriptor.Level));
    AppendField(datagram, "KX_EVENT_OPCODE", std::to_string(descriptor.Opcode));
    AppendField(datagram, "KX_EVENT_TASK", std::to_string(descriptor.Task));
    AppendField(datagram, "KX_EVENT_KEYWORD", IntToHex(descriptor.Keyword, 16));
    for (const TEventDataItem& item : items) AppendField(datagram, "KX_" + item.Name, item.Value);
    AppendField(datagram, "KX_INSTANCE", instance);
    written = ::send(handle, datagram.data(), datagram.size(), MSG_NOSIGNAL) >= 0;
  }
  if (!written) {
    ::syslog(priority, "[%u] %s", static_cast<unsigned>(descriptor.Id), message.c_str());
  }
  if (EventLogEcho()) {
    const std::string line = "kestrintray[" + std::to_string(::getpid()) + "] " + message + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  }
}

// ---------------------------------------------------------------------------
// TkxWinEventLog

int32_t TkxWinEventLog::SettingsMaximumLevel() {
  const std::string fileName = EventLogSettingsFile();
  if (fileName.empty() || !FileExists(fileName)) return llError;
  int32_t level = llError;
  try {
    TMemIniFile settings(fileName);
    if (TryLogLevelFromName(
            Trim(settings.ReadString("MaxLogLevel", GUIDToString(InstanceId()), "")), level))
      return level;
    if (TryLogLevelFromName(Trim(settings.ReadString("MaxLogLevel", "Default", "")), level))
      return level;
  } catch (const std::exception&) {
  }
  return llError;
}

void TkxWinEventLog::SetLogLevel(int32_t level) {
  FMaximumLevel.store(std::min(level, SettingsMaximumLevel()));
}

void TkxWinEventLog::Write(uint16_t id, int32_t level, const std::string& message,
                           std::vector<TEventDataItem> items) {
  if (FMaximumLevel.load() < level) return;
  TEventDescriptor descriptor;
  descriptor.Id = id;
  descriptor.Channel = 17;
  descriptor.Keyword = 0x4000000000000000ull;
  descriptor.Level = static_cast<uint8_t>(16 + std::clamp(level, 0, 200));
  WriteEvent(descriptor, message, items);
}

void TkxWinEventLog::MarkBegin() {
  Write(18, 0, "Mark begin", {});
}

void TkxWinEventLog::MarkEnd() {
  Write(19, 0, "Mark end", {});
}

void TkxWinEventLog::LogValue(int32_t level, const std::string& name, int32_t value) {
  Write(1, level, name + " = " + std::to_string(value),
        {{"NAME", name}, {"VALUE", std::to_string(value)}});
}

void TkxWinEventLog::Log(int32_t level, const std::string& message, const std::string& details) {
  Write(3, level, details.empty() ? message : message + " | " + details,
        {{"TEXT", message}, {"DETAILS", details}});
}

void TkxWinEventLog::SendEnterMethod(const TLogObject& object, const std::string& methodName) {
  Write(4, llDebug, "Enter " + object.ClassName() + (object.Assigned() ? "." : "") + methodName,
        {{"METHOD", methodName}, {"CLASS", object.ClassName()}, {"OBJECT", ObjectValue(object)}});
}

IInterfacePtr TkxWinEventLog::EnterMethod(const TLogObject& object, const std::string& methodName) {
  if (FMaximumLevel.load() < llDebug) return nullptr;
  SendEnterMethod(object, methodName);
  return std::make_shared<TAutoExitLogEnterMethod>(object, methodName, SharedThis<IkxLog>());
}

void TkxWinEventLog::SendExitMethod(const TLogObject& object, const std::string& methodName) {
  Write(5, llDebug, "Exit " + object.ClassName() + (object.Assigned() ? "." : "") + methodName,
        {{"METHOD", methodName}, {"CLASS", object.ClassName()}, {"OBJECT", ObjectValue(object)}});
}

void TkxWinEventLog::SendException(const std::exception* e, const std::string& where,
                                   bool backTrace) {
  if (FMaximumLevel.load() < llError) return;
  const std::string trace = backTrace ? ExceptionBackTraceText(GetDumbTrace()) : std::string();
  SendExceptionText(e, where, trace);
}

void TkxWinEventLog::SendExceptionText(const std::exception* e, const std::string& where,
                                       const std::string& backTrace) {
  const std::string className = e ? ExceptionClassName(*e) : std::string();
  const std::string message = e ? ExceptionMessage(*e) : std::string();
  Write(6, llError, where + ": " + className + ": " + message,
        {{"EXCEPTION_CLASS", className},
         {"EXCEPTION_MESSAGE", message},
         {"WHERE", where},
         {"BACKTRACE", backTrace}});
}

void TkxWinEventLog::LogStrings(int32_t level, const std::string& name, const TStringList& list) {
  const std::string text = list.Text();
  Write(7, level, name + ": " + text, {{"NAME", name}, {"TEXT", text}});
}

void TkxWinEventLog::SendKind(int32_t level, int32_t kind, const std::string& text) {
  Write(8, level, text, {{"KIND", std::to_string(kind)}, {"TEXT", text}});
}

void TkxWinEventLog::SendText(int32_t level, int32_t kind, const std::string& text) {
  SendKind(level, kind, text);
}

void TkxWinEventLog::LogBoolean(int32_t level, int32_t kind, const std::string& name, bool value) {
  Write(9, level, name + " = " + BoolToStr(value, true),
        {{"KIND", std::to_string(kind)}, {"NAME", name}, {"VALUE", value ? "-1" : "0"}});
}

void TkxWinEventLog::LogFloat(int32_t level, int32_t kind, const std::string& name,
                              long double value) {
  const std::string text = FloatToStr(static_cast<double>(value));
  Write(10, level, name + " = " + text,
        {{"KIND", std::to_string(kind)},
         {"NAME", name},
         {"VALUE", text},
         {"VALUE_EXTENDED", LongDoubleText(value)}});
}

void TkxWinEventLog::LogInteger(int32_t level, int32_t kind, const std::string& name,
                                int32_t value) {
  Write(12, level, name + " = " + std::to_string(value),
        {{"KIND", std::to_string(kind)}, {"NAME", name}, {"VALUE", std::to_string(value)}});
}

void TkxWinEventLog::LogDateTime(int32_t level, int32_t kind, const std::string& name,
                                 double value) {
  // The value is a local time; it is written as such, without a zone label.
  const std::string text = FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
  Write(13, level, name + " = " + text,
        {{"KIND", std::to_string(kind)}, {"NAME", name}, {"VALUE", text}});
}

void TkxWinEventLog::SendFmt(int32_t level, int32_t kind, const std::string& format,
                             const TLogFormatArgs& args) {
  if (FMaximumLevel.load() < level) return;
  std::string text;
  try {
    text = FormatLogText(format, args);
  } catch (const std::exception& e) {
    text = format + " [" + ExceptionMessage(e) + "]";
  }
  Write(14, level, text, {{"KIND", std::to_string(kind)}, {"TEXT", text}});
}

void TkxWinEventLog::SendXml(int32_t level, const std::string& name, const std::string& xml) {
  Write(17, level, name + ": " + xml, {{"NAME", name}, {"XML", xml}});
}

void RegisterEventTraceLog() {
  RegistrarRegister<IkxLog, TkxWinEventLogFramework>("ANY");
}

}  // namespace kx
