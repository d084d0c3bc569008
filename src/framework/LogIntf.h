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
#include <type_traits>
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

// How an option's value is passed to its setter: text by reference, the
// others by value.
template <class T>
using TLogOptionParam = std::conditional_t<std::is_same_v<T, std::string>, const std::string&, T>;

// ---------------------------------------------------------------------------
// The log interface (its operations are the rows of framework/LogMethods.def).
// "Text" arguments are byte strings. Back ends swallow their own write errors;
// none of the operations reports failure.
class IkxLog : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F2E5D184-6D95-11D5-88D9-0010A497C634}");
  static constexpr std::string_view RegistryName = "IkxLog";

#define KX_LOG_SEND(Name, Parameters, Arguments) virtual void Name Parameters = 0;
#define KX_LOG_OPTION(Type, Name, Default) \
  virtual Type Get##Name() = 0;            \
  virtual void Set##Name(TLogOptionParam<Type> value) = 0;
#define KX_LOG_CALL(Result, Name, Parameters, Arguments) virtual Result Name Parameters = 0;
#include "framework/LogMethods.def"
};
using IkxLogPtr = std::shared_ptr<IkxLog>;

}  // namespace kx
