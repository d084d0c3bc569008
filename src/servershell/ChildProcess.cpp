#include "servershell/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/system/Launcher.h"
#include "platform/FileHandle.h"

namespace kx {

namespace {

constexpr size_t MaxCapturedOutput = 1 << 20;

}  // namespace

TChildProcessResult RunChildProcess(const std::string& program,
                                    const std::vector<std::string>& arguments, int timeoutMs) {
  TChildProcessResult result;
  TFileHandle outputRead, outputWrite, inputRead, inputWrite;
  if (!CreatePipe(outputRead, outputWrite, O_CLOEXEC) ||
      !CreatePipe(inputRead, inputWrite, O_CLOEXEC)) {
    result.Error = std::strerror(errno);
    return result;
  }
  inputWrite.Reset();  // the program reads an empty standard input
  std::unique_ptr<TChildProcess> child;
  try {
    TChildProcess::TStart start;
    start.Program = program;
    start.Args = arguments;
    start.StdIn = inputRead.Get();
    start.StdOut = outputWrite.Get();
    start.StdErr = outputWrite.Get();
    child = TChildProcess::Start(start);
  } catch (const std::exception& e) {
    result.Error = program + ": " + ExceptionMessage(e);
    return result;
  }
  outputWrite.Reset();
  result.Started = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.TimedOut = true;
      child->Kill();
      return result;
    }
    pollfd fd{outputRead.Get(), POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left));
    if (ready <= 0) continue;
    const ssize_t n = ::read(outputRead.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (result.Output.size() < MaxCapturedOutput)
      result.Output.append(buffer, static_cast<size_t>(n));
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  int32_t exitCode = -1;
  if (left <= 0 || !child->Wait(static_cast<uint32_t>(left), exitCode)) {
    result.TimedOut = true;
    child->Kill();
    return result;
  }
  result.ExitCode = exitCode;
  return result;
}

}  // namespace kx
