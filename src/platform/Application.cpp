#include "platform/Application.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/Exception.h"

namespace kx {

namespace {

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

TApplication::TApplication() {
  FWakeFd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!FWakeFd.Valid()) RaiseLastOSError();
}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  uint64_t drained = 0;
  while (::read(FWakeFd.Get(), &drained, sizeof drained) > 0) {
  }
  FTerminated.store(false);
  FExitCode.store(0);
  FStopSignal.store(0);
}

void TApplication::WaitOnce(int timeoutMs, bool withStopSignals) {
  TFileHandle signals;
  if (withStopSignals) {
    const sigset_t set = StopSignalSet();
    signals.Reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals.Valid()) RaiseLastOSError();
  }
  pollfd fds[2] = {{FWakeFd.Get(), POLLIN, 0}, {signals.Get(), POLLIN, 0}};
  const int ready = ::poll(fds, withStopSignals ? 2 : 1, timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return;
    RaiseLastOSError();
  }
  if (withStopSignals && (fds[1].revents & POLLIN)) {
    signalfd_siginfo info{};
    if (::read(signals.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      FStopSignal.store(static_cast<int>(info.ssi_signo));
      FTerminated.store(true);
    }
  }
}

void TApplication::Run(bool withStopSignals) {
  while (!FTerminated.load()) WaitOnce(-1, withStopSignals);
}

bool TApplication::ProcessMessages(int timeoutMs, bool withStopSignals) {
  if (!FTerminated.load()) WaitOnce(timeoutMs, withStopSignals);
  return FTerminated.load();
}

void TApplication::Terminate() {
  FTerminated.store(true);
  const uint64_t one = 1;
  // A full counter already wakes Run; nothing more to do on failure.
  (void)!::write(FWakeFd.Get(), &one, sizeof one);
}

void TApplication::SetExitCode(int code) {
  int expected = 0;
  if (code == 0) return;
  FExitCode.compare_exchange_strong(expected, code);
}

TApplication& Application() {
  static TApplication application;
  return application;
}

void BlockStopSignals() {
  const sigset_t set = StopSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace kx
