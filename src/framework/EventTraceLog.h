// The event-tracing log: structured events of a provider (a GUID) with an
// event id, a level and typed data items, written to the system journal.
//
// Each log object opens its own connection to the journal's native socket on
// its first event (its "registration") and closes it when destroyed. Each
// event becomes one journal entry whose fields carry the provider, the event
// id and descriptor, one field per data item and the installation's instance
// identifier; MESSAGE holds a readable line. Where the journal socket does
// not exist (no journald), the readable line goes to syslog instead, prefixed
// with the event id. In the foreground the same line can be echoed to
// standard error.
//
// TkxWinEventLog is the IkxLog back end over it: it writes only entries up to
// a maximum level that an administrator sets in a machine-wide settings file
// (by default level 2, "Error").
//
// Thread safety: the process-wide settings (socket path, settings file, echo)
// are guarded by one lock; a log's connection is opened once with an atomic
// exchange (a losing opener closes its own); the level and options are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/LogBase.h"
#include "framework/LogIntf.h"

namespace kx {

// --- process-wide settings of the journal writer

inline constexpr const char* DefaultJournalSocket = "/run/systemd/journal/socket";
inline constexpr const char* DefaultEventLogSettingsFile = "/etc/kestrin/eventlog.ini";

void SetEventJournalSocket(const std::string& path);
std::string EventJournalSocket();
// The INI file of the administrator's maximum levels: section "MaxLogLevel",
// key "{<instance identifier>}" for one installation, key "Default" for every
// installation of the machine; values are level names ("Error", "Debug", ...).
void SetEventLogSettingsFile(const std::string& fileName);
std::string EventLogSettingsFile();
// Also write each event's readable line to standard error (foreground runs).
void SetEventLogEcho(bool toStandardError);
bool EventLogEcho();

// The process-wide system-log connection (openlog/closelog), opened first at
// start-up and closed last, for the syslog fallback.
void OpenSystemLog();
void CloseSystemLog();

// --- events

struct TEventDescriptor {
  uint16_t Id = 0;
  uint8_t Version = 0;
  uint8_t Channel = 0;
  uint8_t Level = 0;
  uint8_t Opcode = 0;
  uint16_t Task = 0;
  uint64_t Keyword = 0;
};

// One data item: the journal field name (without the "KX_" prefix) and its text.
struct TEventDataItem {
  std::string Name;
  std::string Value;
};

// Tells whether a log object holds its journal connection.
class IkxEventLogRegistration : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{D14BE0A0-7C39-4D42-94D8-73DED2E4FE48}");
  virtual bool IsRegistered() = 0;
};

// Base of the event writers: the instance identifier (the installation's
// cluster identifier, which must be known: "AppClusterID not set" otherwise)
// and the journal connection.
class TkxWinEventLogBase : public TkxInterfacedObject {
 public:
  TkxWinEventLogBase();
  ~TkxWinEventLogBase() override;

  // The GUID under which the events are written.
  virtual TGUID ProviderId() const = 0;
  const TGUID& InstanceId() const { return FInstanceId; }
  bool Registered() const { return FHandle.load() >= 0; }

  // Connects on first use (a failure leaves it unconnected; the next event
  // tries again), then writes the event; the instance identifier is added as
  // the last item. Failures are ignored.
  void WriteEvent(const TEventDescriptor& descriptor, const std::string& message,
                  const std::vector<TEventDataItem>& items);

 private:
  void Register();
  TGUID FInstanceId;
  std::atomic<int> FHandle{-1};
};

class TkxWinEventLog : public TkxWinEventLogBase,
                       public TkxLogBase,
                       public virtual IkxEventLogRegistration {
 public:
  static constexpr TGUID Provider = TGUID::Parse("{E596115A-FADE-494A-A1D3-E86CC89713A1}");

  TGUID ProviderId() const override { return Provider; }
  bool IsRegistered() override { return Registered(); }

  // The administrator's maximum: the named value of this installation, else
  // the default value, else 2 (also when the file cannot be read).
  int32_t SettingsMaximumLevel();

  void MarkBegin() override;
  void MarkEnd() override;
  int32_t GetLogLevel() override { return FMaximumLevel.load(); }
  // The smaller of level and the administrator's maximum.
  void SetLogLevel(int32_t level) override;
#define KX_LOG_ENTRY(Name, Parameters, Arguments) void Name Parameters override;
#include "framework/LogMethods.def"
  IInterfacePtr EnterMethod(const TLogObject& object, const std::string& methodName) override;
  void SendException(const std::exception* e, const std::string& where, bool backTrace) override;
  // The journal has no file name; one set is ignored.
  void SetFileName(const std::string&) override {}
  void LogDateTime(int32_t level, int32_t kind, const std::string& name, double value) override;

 private:
  void Write(uint16_t id, int32_t level, const std::string& message,
             std::vector<TEventDataItem> items);

  std::atomic<int32_t> FMaximumLevel{llError};
};

// The same class as the framework's "ANY" log back end.
class TkxWinEventLogFramework : public TkxWinEventLog {};

// Registers TkxWinEventLogFramework as "IkxLog" under "ANY".
void RegisterEventTraceLog();

}  // namespace kx
