// The application object of a program without windows: Run blocks the main
// thread until the program is asked to end, either by Terminate (from any
// thread) or by a stop signal (SIGINT or SIGTERM). It stands in for the
// window message loop of tray mode and for the service dispatcher of service
// mode.
//
// The stop signals are taken through a signal descriptor: BlockStopSignals
// must run on the main thread before any other thread starts, so that every
// thread inherits the blocked mask and no thread is killed by the default
// action.
//
// Thread safety: Terminate, Terminated, ExitCode and SetExitCode may be called
// from any thread; Initialize and Run belong to the main thread.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/FileHandle.h"

namespace kx {

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Starts a new run: not terminated, exit code 0, no stop signal.
  void Initialize();
  // Returns at once when Terminate was called already. withStopSignals: also
  // return when SIGINT or SIGTERM arrives (they must be blocked, see
  // BlockStopSignals).
  void Run(bool withStopSignals = true);
  // Waits at most timeoutMs (a modal window's tick) for Terminate or, with
  // withStopSignals, a stop signal; answers Terminated().
  bool ProcessMessages(int timeoutMs, bool withStopSignals = true);
  // Asks Run to return. Thread safe; may be called before Run.
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  // The signal that ended Run; 0 when Run ended through Terminate.
  int StopSignal() const { return FStopSignal.load(); }
  // The program's exit code. The first non-zero code set in a run is kept, so
  // that a later clean stop does not hide an earlier failure.
  int ExitCode() const { return FExitCode.load(); }
  void SetExitCode(int code);

 private:
  std::atomic<bool> FTerminated{false};
  std::atomic<int> FExitCode{0};
  std::atomic<int> FStopSignal{0};
  // One wait of Run and ProcessMessages; timeoutMs -1 waits without limit.
  void WaitOnce(int timeoutMs, bool withStopSignals);
  TFileHandle FWakeFd;  // eventfd written by Terminate
};

// The process's application object.
TApplication& Application();

// Blocks SIGINT and SIGTERM in the calling thread (and so in every thread it
// starts afterwards).
void BlockStopSignals();

}  // namespace kx
