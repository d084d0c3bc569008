// The file log back end: an IkxLog that writes CodeSite-format log files.
// Callers never wait for the disk: each call becomes a small entry object on a
// thread-safe queue, and one writer thread takes the entries off and writes them
// through a TkxCSFileDirect, keeping the file open while entries arrive and
// closing it after one second without any. TkxCSLogFramework takes its level,
// file name and rotation limits from the configuration and the command line and
// is registered as an "ANY" implementation of IkxLog, so the framework's
// fan-out writes to it.
//
// Thread safety: any thread may call the IkxLog operations; they touch only the
// queue (thread safe) and atomic option fields. Entries are written in queue
// order by the one writer thread, which alone uses the file writer. Entries
// still queued when the log is destroyed are not written.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/object/InterfacedObject.h"
#include "core/threading/SyncObjs.h"
#include "core/threading/ThreadSafeContainers.h"
#include "framework/LogBase.h"
#include "framework/LogIntf.h"

namespace kx {

class TkxCodeSite;
class TLoggingThread;

// An entry of the file log's queue.
class ICodesiteObject : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{2AADA71D-A791-4637-9473-791143D18FDB}");
  // Writes the entry through the writer (with the thread and time it was logged).
  virtual void WriteTo(TkxCodeSite& writer) = 0;
};

class TkxCSLog : public TkxInterfacedObject, public TkxLogBase {
 public:
  TkxCSLog();
  // Loads the settings, then creates the queue, the stop event and the writer thread.
  void AfterConstruction() override;
  // Stops the writer thread; entries still queued are not written.
  ~TkxCSLog() override;

#define KX_LOG_ENTRY(Name, Parameters, Arguments) void Name Parameters override;
#include "framework/LogMethods.def"
  void SendMemoryStatus(int32_t level) override;
  IInterfacePtr EnterMethod(const TLogObject& object, const std::string& methodName) override;
  void SendException(const std::exception* e, const std::string& where, bool backTrace) override;
  // The file comes from the settings; a file name set later is ignored.
  void SetFileName(const std::string&) override {}
  void SendStackTrace(int32_t level, const std::string& name) override;

  int32_t MaxParts() const {
    return FMaxParts;
  }
  int32_t MaxSize() const {
    return FMaxSize;
  }
  // Entries queued and not yet taken by the writer thread.
  int32_t QueuedCount() const {
    return FQueue ? FQueue->Count() : 0;
  }

 protected:
  // Level 4, "<program folder>Log", 50000 KiB, 10 parts. Runs before anything
  // else of the construction.
  virtual void LoadSettings();

  int32_t FMaxParts = 10;
  int32_t FMaxSize = 50000;
  // Milliseconds without entries after which the file is closed (0: 1000).
  int32_t FFlushInterval = 0;

 private:
  bool Keeps(int32_t level) const {
    return level <= FLogLevel.load();
  }
  void Queue(const IInterfacePtr& entry);

  IInterfacedQueuePtr FQueue;
  std::unique_ptr<TMclEvent> FStopEvent;
  std::unique_ptr<TLoggingThread> FThread;
};

// The server's file log: settings from GENERAL/LOGLEVEL, LOGMAXSIZE and
// LOGMAXPARTS, the file "<main folder>LOG/<AF namespace id>.csl", and the
// switches -loglevel=, enable/disable_exceptionbacktracelogging and
// enable/disable_dumbtrace.
class TkxCSLogFramework : public TkxCSLog {
 protected:
  void LoadSettings() override;
};

// Registers TkxCSLogFramework as an "IkxLog" under "ANY".
void RegisterCSLog();

}  // namespace kx
