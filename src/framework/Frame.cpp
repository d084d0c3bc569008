#include "framework/Frame.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "core/errors/Exceptions.h"
#include "core/object/CreationLock.h"
#include "core/system/TempFiles.h"
#include "framework/FrameworkRegistry.h"
#include "framework/FrameworkSettings.h"
#include "framework/LogIntf.h"
#include "framework/OVLoggerIntf.h"
#include "framework/ServerFramework.h"
#include "framework/StoreIntf.h"
#include "platform/Files.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// The unit's globals, all under Frame_CS. The default framework is also read
// without the lock on the fast path of GetFramework, so it is an atomic
// shared pointer.
struct TFrameState {
  std::unique_ptr<TFrameworkReg> Reg;
  std::atomic<std::shared_ptr<IFramework>> Default;
  bool Stopped = true;
};

TFrameState& FrameState() {
  static TFrameState state;
  return state;
}

void SortByKey(TFrameworkRegList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const TFrameworkRegEntry& a, const TFrameworkRegEntry& b) {
                     return CompareText(a.Key, b.Key) < 0;
                   });
}

}  // namespace

std::string FrameworkProcedureKey(int priority, const std::string& name) {
  std::string digits = IntToStr(priority);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return digits + "-" + name;
}

// ---------------------------------------------------------------------------
// TFrameworkReg

void TFrameworkReg::RegisterProcedures(int priority, const std::string& name,
                                       TFrameworkProcedure startupProc,
                                       TFrameworkProcedure shutdownProc) {
  std::lock_guard guard(Frame_CS());
  if (!FrameState().Stopped)
    throw EFrameworkAlreadyRunning("kxFrameInit should be the last unit in your project dpr file.");
  const std::string key = FrameworkProcedureKey(priority, name);
  if (startupProc) FStartup.push_back({key, std::move(startupProc)});
  if (shutdownProc) FShutdown.push_back({key, std::move(shutdownProc)});
}

TFrameworkRegList TFrameworkReg::StartupList() const {
  std::lock_guard guard(Frame_CS());
  return FStartup;
}

TFrameworkRegList TFrameworkReg::ShutdownList() const {
  std::lock_guard guard(Frame_CS());
  return FShutdown;
}

TFrameworkReg& GetFrameworkReg() {
  std::lock_guard guard(Frame_CS());
  TFrameState& state = FrameState();
  if (!state.Reg) state.Reg = std::make_unique<TFrameworkReg>();
  return *state.Reg;
}

void FinalizeFrameworkReg() {
  std::shared_ptr<IFramework> dropped;
  std::lock_guard guard(Frame_CS());
  TFrameState& state = FrameState();
  state.Reg.reset();
  if (!state.Stopped) {
    dropped = state.Default.exchange(nullptr);
    state.Stopped = true;
  }
}

// ---------------------------------------------------------------------------
// The default framework

IFrameworkPtr GetFramework() {
  TFrameState& state = FrameState();
  if (auto framework = state.Default.load()) return framework;
  std::lock_guard guard(Frame_CS());
  if (!state.Default.load() && !state.Stopped) {
    if (!state.Reg) state.Reg = std::make_unique<TFrameworkReg>();
    state.Default.store(TServerFramework::CreateFramework(*state.Reg));
  }
  auto framework = state.Default.load();
  if (!framework) throw EFrameworkShutdown("Framework is shutdown");
  return framework;
}

void StartDefaultFramework() {
  {
    std::lock_guard guard(Frame_CS());
    TFrameState& state = FrameState();
    if (!state.Stopped)
      throw EFrameworkAlreadyRunning("Application default framework already running");
    state.Stopped = false;
  }
  try {
    GetFramework()->Startup();
  } catch (...) {
    // A framework that cannot be created (a damaged cluster identifier file)
    // leaves the program stopped, so that a later start is possible.
    std::lock_guard guard(Frame_CS());
    FrameState().Default.store(nullptr);
    FrameState().Stopped = true;
    throw;
  }
}

void StopDefaultFramework() {
  GetFramework()->Shutdown();
  std::shared_ptr<IFramework> dropped;
  {
    std::lock_guard guard(Frame_CS());
    TFrameState& state = FrameState();
    dropped = state.Default.exchange(nullptr);
    state.Stopped = true;
  }
  try {
    ClearTempBaseDirFunction();
  } catch (const std::exception&) {
  }
  // The framework is destroyed here, outside Frame_CS, when the last outside
  // reference goes.
}

bool DefaultFrameworkRunning() {
  std::lock_guard guard(Frame_CS());
  return !FrameState().Stopped;
}

bool GetTargetSwitch(std::string& value) {
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    std::string_view rest = argument;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '/')) rest.remove_prefix(1);
    const std::string lower = LowerCase(rest);
    if (lower.rfind("target=", 0) == 0 || lower.rfind("t=", 0) == 0) {
      value = Trim(rest.substr(rest.find('=') + 1));
      return true;
    }
  }
  return false;
}

bool GetInstallSwitch(std::string& value) {
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument.size() >= 8 && SameText(argument.substr(0, 8), "install=")) {
      value = argument.substr(8);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// TFrameworkBase

TFrameworkBase::TFrameworkBase(const TFrameworkReg& reg)
    : FStartup(reg.StartupList()), FShutdown(reg.ShutdownList()) {}

void TFrameworkBase::RunStartupProcedures() {
  TFrameworkRegList list;
  {
    std::lock_guard guard(FListLock);
    list = std::move(FStartup);
    FStartup.clear();
  }
  SortByKey(list);
  for (const TFrameworkRegEntry& entry : list) {
    try {
      entry.Procedure();
    } catch (const std::exception& e) {
      const std::string where = "Error in Startup of \"" + entry.Key + "\"";
      try {
        GetFramework()->Log()->SendException(&e, where, true);
      } catch (const std::exception& logError) {
        // Without a log the failure still must not stop the start.
        GetOVLogger()->SendExceptionMsg(where, e);
        GetOVLogger()->SendExceptionMsg(where + " (log unavailable)", logError);
      }
    }
  }
}

void TFrameworkBase::RunShutdownProcedures() {
  TFrameworkRegList list;
  {
    std::lock_guard guard(FListLock);
    list = std::move(FShutdown);
    FShutdown.clear();
  }
  SortByKey(list);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const std::string text = "TFrameworkBase._RunShutdownProcedures " + it->Key;
    try {
      GetOVLogger()->SendString(text, std::string());
    } catch (const std::exception&) {
      // The announcement is diagnostics only; the procedure runs regardless.
    }
    try {
      it->Procedure();
    } catch (const std::exception& e) {
      try {
        GetOVLogger()->SendExceptionMsg(text, e);
      } catch (...) {
      }
    }
  }
  RegistrarClearCache();
}

// ---------------------------------------------------------------------------
// Setting routines

namespace {

std::string ConvertSystemPattern(std::string pattern) {
  for (char& c : pattern)
    if (c == 'm') c = 'n';
  for (char& c : pattern)
    if (c == 'M') c = 'm';
  return pattern;
}

// The locale's short patterns in the system form (month "M", minute "m").
// The server runs with fixed format settings, whose patterns use the
// rendering letters already; they are turned back into the system form.
std::string SystemShortDatePattern() {
  std::string pattern = DefaultFormatSettings().ShortDateFormat;
  for (char& c : pattern)
    if (c == 'm') c = 'M';
  return pattern;
}

std::string SystemShortTimePattern() {
  std::string pattern = DefaultFormatSettings().ShortTimeFormat;
  for (char& c : pattern)
    if (c == 'n') c = 'm';
  return pattern;
}

// The stored text of the setting; when it still holds its default, the
// fallback, which is then stored.
std::string StoredOrWritten(const TSetting<TSettingString>& setting,
                            const std::function<std::string()>& fallback) {
  const std::string value = ReadSetting(setting);
  if (value != setting.Default) return value;
  const std::string written = fallback();
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  TStoreWriteLock lock(*framework->Store());
  WriteSetting(*storage, setting, written);
  return written;
}

std::string HTMLPattern(const TSetting<TSettingString>& setting, const std::string& systemPattern) {
  return StoredOrWritten(setting, [&] { return ConvertSystemPattern(systemPattern); });
}

}  // namespace

std::string HTMLDateFormat() {
  return HTMLPattern(settings::HTMLDatePatternSetting, SystemShortDatePattern());
}

std::string HTMLTimeFormat() {
  return HTMLPattern(settings::HTMLTimePatternSetting, SystemShortTimePattern());
}

std::string HTMLDateTimeFormat() {
  return HTMLDateFormat() + " " + HTMLTimeFormat();
}

char HTMLDateSeparator() {
  const std::string value = StoredOrWritten(settings::HTMLDateSeparatorTextSetting, [] {
    return std::string(1, DefaultFormatSettings().DateSeparator);
  });
  return value[0];
}

namespace {

template <class TWrite>
void EnsureStoreValue(const std::string& section, const std::string& key, TWrite write) {
  IFrameworkPtr framework = GetFramework();
  IkxStorePtr store = framework->Store();
  IkxStoragePtr storage = framework->Storage();
  {
    TStoreReadLock lock(*store);
    if (storage->ValueExists(section, key)) return;
  }
  TStoreWriteLock lock(*store);
  if (!storage->ValueExists(section, key)) {
    write(*storage);
    storage->UpdateFile();
  }
}

}  // namespace

void EnsureStoreInteger(const std::string& section, const std::string& key, int32_t defaultValue) {
  EnsureStoreValue(section, key,
                   [&](IkxStorage& storage) { storage.WriteInteger(section, key, defaultValue); });
}

void EnsureStoreString(const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
  EnsureStoreValue(section, key,
                   [&](IkxStorage& storage) { storage.WriteString(section, key, defaultValue); });
}

bool IsDeveloperMode() {
  return settings::DeveloperMode();
}

}  // namespace kx
