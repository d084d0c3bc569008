// The log contract: every part of the system writes its diagnostics through
// IkxLog, which the framework hands out (IFramework::Log). Each entry carries a
// level (lower is more important) and a message kind that the file log stores
// in its records.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/Interface.h"
#include "platform/SysUtils.h"

namespace kx {

class TStringList;

// ---------------------------------------------------------------------------
// Levels. An entry of level L is written by a back end whose level N has L <= N.
enum TkxLogLevel : int32_t {
  llNone = 0,
  llSecurity = 1,
  llError = 2,
  llInfo = 3,
  llDebug = 4,  // method enter/exit, status and debug-logger traffic
  llCreation = 5,
  llDetails = 6,
};
inline constexpr int32_t DefaultFrameworkLogLevel = llError;

// "None", "Security", "Error", "Info", "Debug", "Creation", "Details".
extern const std::array<std::string_view, 7> LogLevelNames;

// ---------------------------------------------------------------------------
// Message kinds 0..44 as the file log stores them.
enum TkxLogMessageKind : int32_t {
  lmkInfo = 0,
  lmkWarning = 1,
  lmkError = 2,
  lmkCheckPoint = 3,
  lmkObject = 4,
  lmkCompAsText = 5,
  lmkStringList = 6,
  lmkProperty = 7,
  lmkNote = 8,
  lmkEnter = 9,
  lmkExit = 10,
  lmkSeparator = 11,
  lmkInactSep = 12,
  lmkClear = 13,
  lmkScratchPad = 14,
  lmkSaveLog = 15,
  lmkBitmap = 16,
  lmkTextFile = 17,
  lmkWindow = 18,
  lmkMemory = 19,
  lmkMemStatus = 20,
  lmkText = 21,
  lmkProperties = 22,
  lmkReminder = 23,
  lmkLevel1 = 24,
  lmkLevel2 = 25,
  lmkLevel3 = 26,
  lmkLevel4 = 27,
  lmkLevel5 = 28,
  lmkLevel6 = 29,
  lmkLevel7 = 30,
  lmkColor = 31,
  lmkRegistry = 32,
  lmkSysInfo = 33,
  lmkVerInfo = 34,
  lmkXmlData = 35,
  lmkStackTrace = 36,
  lmkException = 37,
  lmkTable = 38,
  lmkResetSep = 39,
  lmkAppStrtSep = 40,
  lmkCollection = 41,
  lmkCollapsedMethod = 42,
  lmkExitMethodCollapse = 43,
  lmkHierarchy = 44,
};

// "Info", "Warning", ... "Hierarchy" (45 names, indexed by kind).
extern const std::array<std::string_view, 45> LogMessageKindNames;

// Kind stored by operations that take only a level: 0 -> 0, 1..6 -> 24..29,
// anything else (7 and above, negative) -> 30.
int32_t LevelToMessageKind(int32_t level);

// Level by its name (case-insensitive); nothing for an unknown name.
[[nodiscard]] bool TryLogLevelFromName(std::string_view name, int32_t& level);

// ---------------------------------------------------------------------------
// Log categories switched on from the command line: "-LogHL7" or "/loghl7"
// (case-insensitive, exact name) turns category lcHL7 on.
enum TkxLogCategory : int {
  lcHL7 = 0,                 // "LogHL7"
  lcHL7ServerMonitor = 1,    // "LogHL7ServerMonitor"
  lcDBPoolItem = 2,          // "LogDBPoolItem"
  lcHTTPResponseStream = 3,  // "LogHTTPResponseStream"
};
inline constexpr int LogCategoryCount = 4;
extern const std::array<std::string_view, LogCategoryCount> LogCategorySwitchNames;

// Thread safe (atomic flags). All false until InitLogCategories runs.
bool LogCategoryEnabled(TkxLogCategory category);
void SetLogCategoryEnabled(TkxLogCategory category, bool enabled);
// Sets each flag from the arguments (the program's arguments without argv[0]).
void InitLogCategories(const std::vector<std::string>& arguments);

// ---------------------------------------------------------------------------
// The object an entry names. Only its class name is written ("Nil" style
// handling for no object is up to the back end).
class TLogObject {
 public:
  TLogObject() = default;
  TLogObject(std::nullptr_t) {}
  template <class T>
  TLogObject(const T* object) {
    if (object) {
      FAssigned = true;
      FClassName = ClassNameOfType(typeid(*object));
    }
  }
  bool Assigned() const { return FAssigned; }
  const std::string& ClassName() const { return FClassName; }

 private:
  bool FAssigned = false;
  std::string FClassName;
};

// The arguments of a formatted entry (the run-time library's Format, whose
// string arguments are views: they must outlive the call).
using TLogFormatArgs = std::vector<TVarRec>;

// Format(format, args); raises EConvertError as Format does.
std::string FormatLogText(std::string_view format, const TLogFormatArgs& args);

// ---------------------------------------------------------------------------
// The log interface. "Text" arguments are byte strings. Back ends swallow their
// own write errors; none of the operations reports failure.
class IkxLog : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F2E5D184-6D95-11D5-88D9-0010A497C634}");

  virtual void MarkBegin() = 0;
  virtual void MarkEnd() = 0;
  virtual int32_t GetLogLevel() = 0;
  virtual void SetLogLevel(int32_t level) = 0;
  virtual void LogValue(int32_t level, const std::string& name, int32_t value) = 0;
  virtual void SendMemoryStatus(int32_t level) = 0;
  virtual void Log(int32_t level, const std::string& message, const std::string& details) = 0;
  virtual void SendEnterMethod(const TLogObject& object, const std::string& methodName) = 0;
  // The result writes the matching exit entry when its last reference goes.
  virtual IInterfacePtr EnterMethod(const TLogObject& object, const std::string& methodName) = 0;
  virtual void SendExitMethod(const TLogObject& object, const std::string& methodName) = 0;
  // backTrace: write the current call stack with the exception.
  virtual void SendException(const std::exception* e, const std::string& where, bool backTrace) = 0;
  virtual std::string GetFileName() = 0;
  virtual uint8_t GetDumbTrace() = 0;
  virtual bool GetExceptionBacktrace() = 0;
  virtual void SetFileName(const std::string& fileName) = 0;
  // Written as name = the list's text (lines joined with CR LF).
  virtual void LogStrings(int32_t level, const std::string& name, const TStringList& list) = 0;
  virtual void Idle() = 0;
  virtual void SendKind(int32_t level, int32_t kind, const std::string& text) = 0;
  virtual void LogBoolean(int32_t level, int32_t kind, const std::string& name, bool value) = 0;
  virtual void LogFloat(int32_t level, int32_t kind, const std::string& name,
                        long double value) = 0;
  virtual void LogInteger(int32_t level, int32_t kind, const std::string& name, int32_t value) = 0;
  // value: days since 1899-12-30 (TDateTime).
  virtual void LogDateTime(int32_t level, int32_t kind, const std::string& name, double value) = 0;
  virtual void SendExceptionText(const std::exception* e, const std::string& where,
                                 const std::string& backTrace) = 0;
  virtual void SendFmt(int32_t level, int32_t kind, const std::string& format,
                       const TLogFormatArgs& args) = 0;
  virtual void SendText(int32_t level, int32_t kind, const std::string& text) = 0;
  virtual void SendStackTrace(int32_t level, const std::string& name) = 0;
  virtual void SendXml(int32_t level, const std::string& name, const std::string& xml) = 0;
  virtual void SetDumbTrace(uint8_t value) = 0;
  virtual void SetExceptionBacktrace(bool value) = 0;
};
using IkxLogPtr = std::shared_ptr<IkxLog>;

}  // namespace kx
