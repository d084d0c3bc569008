#include "framework/CSDirectLog.h"

#include <cstdio>

#include "core/text/TextFilters.h"
#include "framework/CSFileDirect.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkRegistry.h"
#include "framework/FrameworkSettings.h"
#include "framework/MultiLog.h"
#include "framework/StackTrace.h"
#include "framework/StoreIntf.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"

namespace kx {

namespace {

// Entry types of the queue.
enum TEntryType : int {
  ceEnterMethod = 1,
  ceExitMethod = 2,
  ceException = 3,
  ceValue = 4,
  ceMemoryStatus = 5,
  ceLog = 6,
  cePlain = 7,
  ceStrings = 8,
  ceXml = 9,
  ceKind = 10,
  ceBoolean = 11,
  ceFloat = 12,
  ceInteger = 13,
  ceFormatted = 14,
};

class TCodesiteObject : public ICodesiteObject {
 public:
  explicit TCodesiteObject(int type) : Type(type), ThreadId(GetCurrentThreadId()), Logged(Now()) {}

  void WriteTo(TkxCodeSite& writer) override {
    // The record shows the thread that logged the entry and when it was logged.
    writer.SetCurrentThreadId(ThreadId);
    writer.SetCurrentDateTime(Logged);
    switch (Type) {
      case ceEnterMethod:
        writer.EnterMethod(Text1 + ":" + Text2);
        break;
      case ceExitMethod:
        writer.ExitMethod(Text1 + ":" + Text2);
        break;
      case ceException:
        writer.SendString(lmkException, "Exception", Text1 + ":" + Text2);
        break;
      case ceValue:
      case ceInteger:
        writer.SendInteger(Kind, Text1, Integer);
        break;
      case ceMemoryStatus:
        writer.SendMemoryStatus();
        break;
      case ceLog:
      case ceStrings:
        writer.SendString(Kind, Text1, Text2);
        break;
      case ceXml:
        writer.SendXml(Text1, Text2);
        break;
      case cePlain:
      case ceKind:
      case ceFormatted:
        writer.Send(Kind, Text1);
        break;
      case ceBoolean:
        writer.SendBoolean(Kind, Text1, Boolean);
        break;
      case ceFloat:
        writer.SendFloat(Kind, Text1, Float);
        break;
      default:
        writer.SendInteger(lmkError, "Unknown Log Message", Type);
        break;
    }
  }

  const int Type;
  const uint32_t ThreadId;
  const TDateTime Logged;
  int32_t Kind = 0;
  std::string Text1;
  std::string Text2;
  int32_t Integer = 0;
  long double Float = 0;
  bool Boolean = false;
};

std::shared_ptr<TCodesiteObject> NewLogEntry(int type, int32_t kind, std::string text1,
                                             std::string text2 = {}) {
  auto entry = std::make_shared<TCodesiteObject>(type);
  entry->Kind = kind;
  entry->Text1 = std::move(text1);
  entry->Text2 = std::move(text2);
  return entry;
}

std::string LogObjectName(const TLogObject& object) {
  return object.Assigned() ? object.ClassName() : "Nil";
}

// The first argument that begins with name + "=" (without regard to case): its value.
bool LogSwitchValue(const std::string& name, std::string& value) {
  const std::string prefix = name + "=";
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string argument = ParamStr(i);
    if (argument.size() >= prefix.size() && SameText(argument.substr(0, prefix.size()), prefix)) {
      value = argument.substr(prefix.size());
      return true;
    }
  }
  return false;
}

// An argument, cut at its first "=", equal to "-" + name or "/" + name (without regard to case).
bool HasLogSwitch(const std::string& name) {
  for (int i = 1; i <= ParamCount(); ++i) {
    std::string argument = ParamStr(i);
    argument = argument.substr(0, argument.find('='));
    if (SameText(argument, "-" + name) || SameText(argument, "/" + name)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The writer thread

class TLoggingThread final : public TThread {
 public:
  TLoggingThread(IInterfacedQueuePtr queue, int32_t flushInterval, int32_t maxParts,
                 int32_t maxSize, const std::string& fileName, const std::string& eventName)
      : FQueue(std::move(queue)),
        FFlushInterval(flushInterval),
        FWriter(std::make_unique<TkxCSFileDirect>()) {
    const std::string folder = ExtractFilePath(fileName);
    try {
      if (!folder.empty()) ForceDirectories(folder);
    } catch (const std::exception&) {
      // An unusable folder makes the writer drop entries (its errors are silent).
    }
    FWriter->SetSilentErrors(true);
    FWriter->SetPath(fileName);
    FWriter->SetMaxSize(maxSize);
    FWriter->SetMaxParts(maxParts);
    FWriter->SetKeepOpen(true);
    FWriter->SetCurrentThreadId(GetCurrentThreadId());
    FWriter->SetCurrentDateTime(Now());
    // Each start of the file log begins with a separator record.
    try {
      FWriter->SendSeparator();
    } catch (const std::exception& e) {
      Report(e);
    }
    FStopEvent = TMclEvent::Open(eventName);
    Start();
  }
  ~TLoggingThread() override { TerminateAndWait(); }

 protected:
  void Execute() override {
    const uint32_t interval = FFlushInterval == 0 ? 1000 : static_cast<uint32_t>(FFlushInterval);
    uint32_t wait = INFINITE;
    while (!Terminated()) {
      try {
        IInterfacePtr entry;
        if (FQueue->Pop(entry, wait, FStopEvent.get())) {
          wait = interval;
          if (auto object = std::dynamic_pointer_cast<ICodesiteObject>(entry))
            object->WriteTo(*FWriter);
        } else {
          FWriter->Close();
          wait = INFINITE;
        }
      } catch (const std::exception& e) {
        Report(e);
        // Pauses, but a stop request ends the pause.
        if (FStopEvent->WaitFor(1000) == WAIT_OBJECT_0) break;
      }
    }
    FWriter->Close();
  }

 private:
  // The log cannot write about itself: its own failures go to the standard error stream.
  static void Report(const std::exception& e) {
    try {
      std::fprintf(stderr, "Error with logging thread: %s: %s\n", ExceptionClassName(e).c_str(),
                   ExceptionMessage(e).c_str());
    } catch (...) {
    }
  }

  IInterfacedQueuePtr FQueue;
  int32_t FFlushInterval;
  std::unique_ptr<TkxCSFileDirect> FWriter;
  std::unique_ptr<TMclEvent> FStopEvent;
};

// ---------------------------------------------------------------------------
// TkxCSLog

TkxCSLog::TkxCSLog() {
  FLogLevel = llDebug;
}

void TkxCSLog::AfterConstruction() {
  LoadSettings();
  FQueue = GetStructureFactory()->NewInterfaceQueue();
  const std::string eventName = std::to_string(GetCurrentThreadId()) + "-LOG-";
  FStopEvent = std::make_unique<TMclEvent>(false, false, eventName);
  FThread = std::make_unique<TLoggingThread>(FQueue, FFlushInterval, FMaxParts, FMaxSize, FFileName,
                                             eventName);
}

TkxCSLog::~TkxCSLog() {
  if (FThread) {
    FThread->Terminate();
    // The event is named by the creating thread: another file log made on the
    // same thread shares it and may take a signal meant for this one.
    do {
      FStopEvent->SetEvent();
    } while (WaitForSingleObject(FThread->Handle(), 100) != WAIT_OBJECT_0);
    FThread.reset();
  }
  FStopEvent.reset();
  FQueue.reset();
}

void TkxCSLog::LoadSettings() {
  FLogLevel = llDebug;
  FFileName = IncludeTrailingPathDelimiter(ExtractFilePath(ProgramFileName())) + "Log";
  FMaxSize = 50000;
  FMaxParts = 10;
}

void TkxCSLog::Queue(const IInterfacePtr& entry) {
  if (FQueue) FQueue->Append(entry);
}

void TkxCSLog::LogValue(int32_t level, const std::string& name, int32_t value) {
  if (!Keeps(level)) return;
  auto entry = NewLogEntry(ceValue, LevelToMessageKind(level), name);
  entry->Integer = value;
  Queue(entry);
}

void TkxCSLog::SendMemoryStatus(int32_t level) {
  if (!Keeps(level)) return;
  Queue(NewLogEntry(ceMemoryStatus, LevelToMessageKind(level), {}));
}

void TkxCSLog::Log(int32_t level, const std::string& message, const std::string& details) {
  if (!Keeps(level)) return;
  Queue(NewLogEntry(ceLog, LevelToMessageKind(level), message, details));
}

void TkxCSLog::SendEnterMethod(const TLogObject& object, const std::string& methodName) {
  if (FLogLevel.load() < llDebug) return;
  Queue(NewLogEntry(ceEnterMethod, lmkEnter, LogObjectName(object), methodName));
}

IInterfacePtr TkxCSLog::EnterMethod(const TLogObject& object, const std::string& methodName) {
  if (FLogLevel.load() < llDebug) return nullptr;
  SendEnterMethod(object, methodName);
  return std::make_shared<TAutoExitLogEnterMethod>(object, methodName, SharedThis<IkxLog>());
}

void TkxCSLog::SendExitMethod(const TLogObject& object, const std::string& methodName) {
  if (FLogLevel.load() < llDebug) return;
  Queue(NewLogEntry(ceExitMethod, lmkExit, LogObjectName(object), methodName));
}

void TkxCSLog::SendException(const std::exception* e, const std::string& where, bool backTrace) {
  const std::string trace = backTrace ? ExceptionBackTraceText(FDumbTrace.load()) : std::string();
  SendExceptionText(e, where, trace);
}

void TkxCSLog::SendExceptionText(const std::exception* e, const std::string& where,
                                 const std::string& backTrace) {
  std::string text =
      e ? ExceptionClassName(*e) + ":" + ExceptionMessage(*e) : std::string("Nil Exception");
  if (!backTrace.empty()) text += std::string(sLineBreak) + backTrace;
  Queue(NewLogEntry(ceException, lmkException, where, text));
}

void TkxCSLog::LogStrings(int32_t level, const std::string& name, const TStringList& list) {
  if (!Keeps(level)) return;
  Queue(NewLogEntry(ceStrings, LevelToMessageKind(level), name, list.Text()));
}

void TkxCSLog::SendKind(int32_t level, int32_t kind, const std::string& text) {
  if (!Keeps(level)) return;
  Queue(NewLogEntry(ceKind, kind, text));
}

void TkxCSLog::SendText(int32_t level, int32_t kind, const std::string& text) {
  SendKind(level, kind, text);
}

void TkxCSLog::LogBoolean(int32_t level, int32_t kind, const std::string& name, bool value) {
  if (!Keeps(level)) return;
  auto entry = NewLogEntry(ceBoolean, kind, name);
  entry->Boolean = value;
  Queue(entry);
}

void TkxCSLog::LogFloat(int32_t level, int32_t kind, const std::string& name, long double value) {
  if (!Keeps(level)) return;
  auto entry = NewLogEntry(ceFloat, kind, name);
  entry->Float = value;
  Queue(entry);
}

void TkxCSLog::LogInteger(int32_t level, int32_t kind, const std::string& name, int32_t value) {
  if (!Keeps(level)) return;
  auto entry = NewLogEntry(ceInteger, kind, name);
  entry->Integer = value;
  Queue(entry);
}

void TkxCSLog::SendFmt(int32_t level, int32_t kind, const std::string& format,
                       const TLogFormatArgs& args) {
  if (!Keeps(level)) return;
  try {
    Queue(NewLogEntry(ceFormatted, kind, FormatLogText(format, args)));
  } catch (const EConvertError& e) {
    // The formatting error is logged in place of the text.
    Queue(NewLogEntry(ceKind, lmkError, e.Message().substr(0, 1024)));
  }
}

void TkxCSLog::SendStackTrace(int32_t level, const std::string& name) {
  if (!Keeps(level)) return;
  std::string trace;
  try {
    trace = CallStackText(FDumbTrace.load());
  } catch (const Exception& e) {
    trace = "Error Retrieving Stack trace:" + std::string(sLineBreak) + e.ClassName() +
            std::string(sLineBreak) + e.Message();
  }
  Queue(NewLogEntry(ceLog, lmkStackTrace, name, trace));
}

void TkxCSLog::SendXml(int32_t level, const std::string& name, const std::string& xml) {
  if (!Keeps(level)) return;
  Queue(NewLogEntry(ceXml, lmkInfo, name, xml));
}

// ---------------------------------------------------------------------------
// TkxCSLogFramework

void TkxCSLogFramework::LoadSettings() {
  IFrameworkPtr framework = GetFramework();
  IkxStorePtr store = framework->Store();
  IkxStoragePtr storage = framework->Storage();
  {
    TStoreWriteLock lock(*store);
    if (settings::LogLevel(*storage) < llError)
      WriteSetting(*storage, settings::LogLevelSetting, llError);
  }
  {
    TStoreReadLock lock(*store);
    const std::string baseName = MakeSafeFileName(settings::AFNamespaceID(*storage));
    FLogLevel = settings::LogLevel(*storage);
    FFileName = framework->MainDirectory() + "LOG" + PathDelim + baseName + ".csl";
    FMaxSize = settings::LogMaxSize(*storage);
    FMaxParts = settings::LogMaxParts(*storage);
  }
  std::string levelText;
  int32_t level = 0;
  if (LogSwitchValue("-loglevel", levelText) && TryStrToInt(levelText, level)) FLogLevel = level;
  bool backTrace = false;
  if (HasLogSwitch("enable_exceptionbacktracelogging")) backTrace = true;
  if (HasLogSwitch("disable_exceptionbacktracelogging")) backTrace = false;
  FExceptionBacktrace = backTrace;
  FDumbTrace = HasLogSwitch("disable_dumbtrace") ? 0 : 1;
}

void RegisterCSLog() {
  RegistrarRegister<IkxLog, TkxCSLogFramework>("ANY");
}

}  // namespace kx
