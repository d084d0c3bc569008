#include "core/system/Launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "core/system/SystemInfo.h"
#include "core/system/TempFiles.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

extern char** environ;

namespace kx {

namespace launcher_detail {

// The shell's "no association for this verb" result.
constexpr int32_t kNoAssociation = 31;

struct TFileActions {
  posix_spawn_file_actions_t Actions;
  TFileActions() { posix_spawn_file_actions_init(&Actions); }
  ~TFileActions() { posix_spawn_file_actions_destroy(&Actions); }
};

struct TSpawnAttr {
  posix_spawnattr_t Attr;
  TSpawnAttr() { posix_spawnattr_init(&Attr); }
  ~TSpawnAttr() { posix_spawnattr_destroy(&Attr); }
};

// A NULL-terminated array of pointers into strings that outlive it.
std::vector<char*> PointerArray(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const auto& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

void Check(int rc) {
  if (rc != 0) RaiseLastOSError(rc);
}

std::string NameOf(const std::string& line) {
  const size_t eq = line.find('=');
  return Trim(eq == std::string::npos ? line : line.substr(0, eq));
}

int IndexOfName(const std::vector<std::string>& lines, const std::string& name) {
  const std::string wanted = Trim(name);
  for (size_t i = 0; i < lines.size(); ++i)
    if (SameText(NameOf(lines[i]), wanted)) return static_cast<int>(i);
  return -1;
}

std::string ValueOf(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// The line object that marks a literal environment line.
struct TLiteralLine {
  bool operator==(const TLiteralLine&) const = default;
};

bool IsLiteral(const TStrings& lines, int index) {
  return lines.Objects(index).TryAs<TLiteralLine>() != nullptr;
}

struct TToken {
  std::string Text;
  bool Quoted = false;
};

// The command-line rules: blanks separate arguments outside quotes; a double
// quote opens or closes a quoted part; "" inside a quoted part is a quote;
// 2n backslashes before a quote give n backslashes (the quote still counts),
// 2n+1 give n backslashes and a literal quote; other backslashes are literal.
std::vector<TToken> Tokenize(const std::string& text) {
  std::vector<TToken> tokens;
  TToken current;
  bool inToken = false, inQuotes = false;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\\') {
      size_t run = 0;
      while (i + run < n && text[i + run] == '\\') ++run;
      inToken = true;
      if (i + run < n && text[i + run] == '"') {
        current.Text.append(run / 2, '\\');
        if (run % 2 == 1) {
          current.Text += '"';
          i += run;  // past the quote
        } else {
          i += run - 1;  // the quote is read next
        }
      } else {
        current.Text.append(run, '\\');
        i += run - 1;
      }
    } else if (c == '"') {
      inToken = true;
      current.Quoted = true;
      if (inQuotes && i + 1 < n && text[i + 1] == '"') {
        current.Text += '"';
        ++i;
      } else {
        inQuotes = !inQuotes;
      }
    } else if ((c == ' ' || c == '\t' || c == '\r' || c == '\n') && !inQuotes) {
      if (inToken) tokens.push_back(std::move(current));
      current = TToken();
      inToken = false;
    } else {
      current.Text += c;
      inToken = true;
    }
  }
  if (inToken) tokens.push_back(std::move(current));
  return tokens;
}

// The arguments of a parameter text, each expanded on its own when asked. An
// unquoted argument that expands to nothing is dropped, as it would vanish
// from a command line.
std::vector<std::string> Arguments(const std::string& parameters,
                                   const std::vector<std::string>* lookup) {
  std::vector<std::string> args;
  for (auto& token : Tokenize(parameters)) {
    std::string text =
        lookup ? ExpandEnvironmentReferences(token.Text, *lookup) : std::move(token.Text);
    if (text.empty() && !token.Quoted && lookup) continue;
    args.push_back(std::move(text));
  }
  return args;
}

// A new temporary file, open for reading and writing, that has no name (or
// loses it at once): it is only ever reached through this descriptor, so no
// one can swap another file in under its name, and nothing is left behind.
TFileHandle OpenPrivateTempFile(const std::string& prefix) {
  const std::string folder = IncludeTrailingPathDelimiter(GetWindowsTempPath());
  TFileHandle file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file.Valid()) return file;
  std::string name = folder + prefix + "XXXXXX";
  file = OpenUniqueFile(name);
  if (!file.Valid()) RaiseLastOSError(errno);
  ::unlink(name.c_str());
  if (::fcntl(file.Get(), F_SETFD, FD_CLOEXEC) != 0) RaiseLastOSError(errno);
  return file;
}

// Environment variables that carry the server's secrets and credentials:
// exact names, and parts of names (compared in upper case). A child gets
// them only when its caller names them.
constexpr const char* CredentialVariables[] = {"CREDENTIALS_DIRECTORY", "NOTIFY_SOCKET", "ISC_USER",
                                               "SSLKEYLOGFILE", "KRB5CCNAME"};
constexpr const char* CredentialNameParts[] = {
    "PASSWORD",    "PASSWD",     "PASSPHRASE", "SECRET",  "TOKEN",
    "PRIVATE_KEY", "PRIVATEKEY", "CREDENTIAL", "API_KEY", "APIKEY"};

bool IsCredentialVariable(const std::string& name) {
  const std::string upper = UpperCase(Trim(name));
  for (const char* exact : CredentialVariables)
    if (upper == exact) return true;
  for (const char* part : CredentialNameParts)
    if (upper.find(part) != std::string::npos) return true;
  return false;
}

// The inherited environment without the credential variables, except those
// named in kept.
std::vector<std::string> ScrubbedEnvironment(const std::vector<std::string>& kept) {
  std::vector<std::string> lines;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string line = *entry;
    const std::string name = NameOf(line);
    if (IsCredentialVariable(name) && IndexOfName(kept, name) < 0) continue;
    lines.push_back(line);
  }
  return lines;
}

[[nodiscard]] bool ReadAll(int fd, std::string& bytes) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return false;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

bool IsExecutablePath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A bare program name looked up in the absolute folders of PATH only: never
// in the working folder (an empty or relative PATH entry is skipped). Empty
// when not found.
std::string SearchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= folders.size()) {
    size_t end = folders.find(':', from);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(from, end - from);
    from = end + 1;
    if (folder.empty() || folder[0] != '/') continue;
    const std::string candidate = IncludeTrailingPathDelimiter(folder) + name;
    if (IsExecutablePath(candidate)) return candidate;
  }
  return {};
}

bool IsBareName(const std::string& path) {
  return path.find('/') == std::string::npos;
}

// The path to start, absolute, because the program starts in its working
// folder: a path is taken as it is; a bare name is looked up in PATH (and
// stays bare, failing to start, when it is not there).
std::string ProgramPath(const std::string& fileName) {
  const std::string path = NormalizePath(fileName);
  if (IsBareName(path)) {
    const std::string found = SearchPath(path);
    return found.empty() ? path : found;
  }
  return ExpandFileName(path);
}

bool IsExecutableFile(const std::string& fileName) {
  const std::string path = NormalizePath(fileName);
  if (IsBareName(path)) return !SearchPath(path).empty();
  return IsExecutablePath(path);
}

// The program and arguments that open FileName: a program runs itself,
// anything else goes to the desktop's opener.
TChildProcess::TStart OpenRequest(const std::string& fileName, const std::string& parameters) {
  TChildProcess::TStart start;
  if (IsExecutableFile(fileName)) {
    start.Program = ProgramPath(fileName);
    start.Args = Arguments(parameters, nullptr);
  } else {
    start.Program = "xdg-open";
    start.Args = {fileName};
  }
  return start;
}

TChildProcess::TStart ElevatedRequest(const std::string& fileName, const std::string& parameters) {
  TChildProcess::TStart start;
  start.Program = "pkexec";
  start.Args = Arguments(parameters, nullptr);
  start.Args.insert(start.Args.begin(), ProgramPath(fileName));
  return start;
}

// Hands a started program to a thread of its own that reaps it when it ends.
void Detach(std::unique_ptr<TChildProcess> child) {
  std::thread([owned = std::shared_ptr<TChildProcess>(std::move(child))] {
    int32_t exitCode = 0;
    try {
      (void)owned->Wait(INFINITE, exitCode);
    } catch (...) {
      // Nothing to report to: the caller did not wait.
    }
  }).detach();
}

}  // namespace launcher_detail

// ---- expansion and splitting ----------------------------------------------------

std::string ExpandEnvironmentReferences(const std::string& text,
                                        const std::vector<std::string>& lines) {
  std::string result;
  size_t from = 0;
  while (from < text.size()) {
    const size_t open = text.find('%', from);
    const size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) {
      result.append(text, from, std::string::npos);
      break;
    }
    result.append(text, from, open - from);
    const int index = launcher_detail::IndexOfName(lines, text.substr(open + 1, close - open - 1));
    if (index >= 0) result += launcher_detail::ValueOf(lines[static_cast<size_t>(index)]);
    from = close + 1;
  }
  return result;
}

std::vector<std::string> SplitCommandLine(const std::string& parameters) {
  return launcher_detail::Arguments(parameters, nullptr);
}

// ---- the child process -------------------------------------------------------------

TChildProcess::TChildProcess(TKey, pid_t pid) : FPid(pid) {
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  FPidFd.Reset(fd >= 0 ? static_cast<int>(fd) : -1);  // without it, Wait polls
}

TChildProcess::~TChildProcess() {
  try {
    Kill();
  } catch (...) {
    // The program is gone or cannot be reaped; nothing more can be done here.
  }
}

std::unique_ptr<TChildProcess> TChildProcess::Start(const TStart& start) {
  launcher_detail::TFileActions actions;
  launcher_detail::TSpawnAttr attr;
  const int fds[3] = {start.StdIn, start.StdOut, start.StdErr};
  for (int target = 0; target < 3; ++target)
    if (fds[target] >= 0)
      launcher_detail::Check(
          posix_spawn_file_actions_adddup2(&actions.Actions, fds[target], target));
  if (!start.Directory.empty())
    launcher_detail::Check(posix_spawn_file_actions_addchdir_np(
        &actions.Actions, NormalizePath(start.Directory).c_str()));
  // Only the standard descriptors reach the program.
  launcher_detail::Check(posix_spawn_file_actions_addclosefrom_np(&actions.Actions, 3));

  // Its own process group (so that a time-out can end everything it started),
  // no blocked signals and default handling of every signal.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  launcher_detail::Check(posix_spawnattr_setflags(
      &attr.Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  launcher_detail::Check(posix_spawnattr_setpgroup(&attr.Attr, 0));
  launcher_detail::Check(posix_spawnattr_setsigmask(&attr.Attr, &none));
  launcher_detail::Check(posix_spawnattr_setsigdefault(&attr.Attr, &all));

  std::vector<std::string> argv{start.Program};
  argv.insert(argv.end(), start.Args.begin(), start.Args.end());
  auto argvPointers = launcher_detail::PointerArray(argv);
  // Without an environment of its own the child inherits this one without
  // the server's secrets and credentials (unless the caller keeps some).
  const std::vector<std::string> inherited = start.Environment
                                                 ? std::vector<std::string>()
                                                 : launcher_detail::ScrubbedEnvironment(start.Keep);
  const auto envPointers =
      launcher_detail::PointerArray(start.Environment ? *start.Environment : inherited);

  // A bare name is found in PATH only, never in the working folder.
  std::string program = start.Program;
  if (launcher_detail::IsBareName(program)) {
    program = launcher_detail::SearchPath(program);
    if (program.empty()) RaiseLastOSError(ENOENT);
  }
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions.Actions, &attr.Attr,
                             argvPointers.data(), envPointers.data());
  if (rc != 0) RaiseLastOSError(rc);
  return std::make_unique<TChildProcess>(TKey(), pid);
}

bool TChildProcess::Reap(bool block, int32_t& exitCode) {
  if (FPid <= 0) return true;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(FPid, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int error = errno;
    FPid = -1;  // not ours to wait for any more
    RaiseLastOSError(error);
  }
  if (got == 0) return false;
  FPid = -1;
  if (WIFEXITED(status))
    exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    exitCode = 128 + WTERMSIG(status);
  return true;
}

bool TChildProcess::Wait(uint32_t timeoutMs, int32_t& exitCode) {
  if (timeoutMs == INFINITE) return Reap(true, exitCode);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (Reap(false, exitCode)) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (FPidFd.Valid()) {
      pollfd entry{FPidFd.Get(), POLLIN, 0};
      const int rc = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
      if (rc < 0 && errno != EINTR) RaiseLastOSError(errno);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 10)));
    }
  }
}

void TChildProcess::Kill() {
  if (FPid <= 0) return;
  ::kill(-FPid, SIGKILL);
  ::kill(FPid, SIGKILL);
  int32_t ignored = 0;
  (void)Reap(true, ignored);
}

// ---- the launcher -------------------------------------------------------------------

EWinExError::EWinExError(int32_t errorCode)
    : Exception("Errorcode: " + IntToStr(errorCode)), FErrorCode(errorCode) {}

TkxLauncher::TkxLauncher(TComponent* owner) : TComponent(owner) {}

TkxLauncher::~TkxLauncher() = default;

void TkxLauncher::SetFileName(std::string value) {
  FFileName = std::move(value);
  FFound = false;
}

void TkxLauncher::AddLiteralEnvironment(const std::string& name, const std::string& value) {
  FEnvironment.AddObject(name + "=" + value, launcher_detail::TLiteralLine{});
}

std::vector<std::string> TkxLauncher::KeptVariables() const {
  std::vector<std::string> names;
  for (int i = 0; i < FKeepVariables.Count(); ++i) names.push_back(FKeepVariables[i]);
  return names;
}

void TkxLauncher::PassEnvironmentVariable(const std::string& name) {
  FKeepVariables.Add(Trim(name));
}

bool TkxLauncher::CheckExecutable() {
  if (FFound) return true;
  const std::string path = NormalizePath(FFileName);
  if (launcher_detail::IsBareName(path) ? !launcher_detail::SearchPath(path).empty()
                                        : FileExists(FFileName)) {
    FFound = true;
    return true;
  }
  if (FSkipExecutableCheck) return true;
  throw EWinExError("Could not Find Executable: " + FFileName, 0);
}

void TkxLauncher::Execute() {
  FExitCode = 0;
  FOutput.Clear();
  CheckExecutable();
  if (FCaptureScreen)
    RunCaptured();
  else
    RunWithoutCapture();
}

void TkxLauncher::WaitFor(TChildProcess& child) {
  int32_t exitCode = 0;
  bool ended = false;
  try {
    ended = child.Wait(FTimeout, exitCode);
  } catch (const EOSError& e) {
    throw EWinExError(e.ErrorCode());
  }
  if (ended) {
    FExitCode = exitCode;
    if (OnFinished) OnFinished(this);
  } else {
    child.Kill();
    if (OnTimeout) OnTimeout(this);
  }
}

void TkxLauncher::RunWithoutCapture() {
  const std::string verb = LowerCase(Trim(FAction));
  TChildProcess::TStart start;
  if (verb.empty() || verb == "open")
    start = launcher_detail::OpenRequest(FFileName, FParameters);
  else if (verb == "runas")
    start = launcher_detail::ElevatedRequest(FFileName, FParameters);
  else
    throw EWinExError(launcher_detail::kNoAssociation);
  start.Directory = FStartDir;
  start.Keep = KeptVariables();
  std::unique_ptr<TChildProcess> child;
  try {
    child = TChildProcess::Start(start);
  } catch (const EOSError& e) {
    throw EWinExError(e.ErrorCode());
  }
  WaitFor(*child);
}

std::vector<std::string> TkxLauncher::BuildEnvironment() {
  std::vector<std::string> lines;
  if (FReplaceEnvironment) {
    for (int i = 0; i < FEnvironment.Count(); ++i) lines.push_back(FEnvironment[i]);
    return lines;
  }
  lines = launcher_detail::ScrubbedEnvironment(KeptVariables());
  std::vector<std::string> literalNames;
  for (int i = 0; i < FEnvironment.Count(); ++i) {
    const std::string line = FEnvironment[i];
    const size_t eq = line.find('=');
    const std::string name = eq == std::string::npos ? line : line.substr(0, eq);
    const bool literal = launcher_detail::IsLiteral(FEnvironment, i);
    if (literal) literalNames.push_back(name);
    const std::string expanded =
        literal ? line
                : name + "=" + ExpandEnvironmentReferences(launcher_detail::ValueOf(line), lines);
    const int index = launcher_detail::IndexOfName(lines, name);
    if (index >= 0)
      lines[static_cast<size_t>(index)] = expanded;
    else
      lines.push_back(expanded);
  }
  FEnvironment.Clear();
  for (const auto& line : lines) {
    if (launcher_detail::IndexOfName(literalNames, launcher_detail::NameOf(line)) >= 0)
      FEnvironment.AddObject(line, launcher_detail::TLiteralLine{});
    else
      FEnvironment.Add(line);
  }
  return lines;
}

void TkxLauncher::RunCaptured() {
  TFileHandle output = launcher_detail::OpenPrivateTempFile("PGP");
  TFileHandle input = launcher_detail::OpenPrivateTempFile("In");
  {
    std::string keyboard;
    for (int i = 0; i < FKeyboardInput.Count(); ++i) keyboard += FKeyboardInput[i] + "\r";
    if (!WriteFully(input.Get(), keyboard.data(), keyboard.size())) RaiseLastOSError(errno);
    if (::lseek(input.Get(), 0, SEEK_SET) < 0) RaiseLastOSError(errno);
  }

  std::string folder = FStartDir;
  if (folder.empty()) folder = ExtractFileDir(NormalizePath(FFileName));
  if (!folder.empty() && !DirectoryExists(folder))
    throw EWinExError("Starting Directory '" + folder + "' does not exist.", 0);

  const bool haveEnvironment = FEnvironment.Count() > 0;
  std::vector<std::string> environment;
  if (haveEnvironment) environment = BuildEnvironment();
  const std::vector<std::string> lookup =
      haveEnvironment ? environment : launcher_detail::ScrubbedEnvironment(KeptVariables());

  TChildProcess::TStart start;
  start.Program = launcher_detail::ProgramPath(FFileName);
  // The expanded values go into the argument vector only: Parameters keeps
  // its references, so that a later run never splits or expands a value that
  // an earlier run inserted.
  start.Args = launcher_detail::Arguments(FParameters, FExpandVariables ? &lookup : nullptr);
  start.Directory = folder;
  start.Environment = haveEnvironment ? &environment : nullptr;
  start.Keep = KeptVariables();
  start.StdIn = input.Get();
  start.StdOut = output.Get();
  start.StdErr = output.Get();

  std::unique_ptr<TChildProcess> child;
  try {
    child = TChildProcess::Start(start);
  } catch (const EOSError&) {
    throw EWinExError(-1);
  }
  WaitFor(*child);
  child.reset();
  input.Reset();

  std::string bytes;
  if (launcher_detail::ReadAll(output.Get(), bytes)) {
    FOutput.SetText(bytes);
    if (FOutputLog) {
      FOutputLog->AddStrings(FOutput);
      FOutputLog->Add("-------");
    }
  } else {
    FOutput.Clear();
    FOutput.Add("Error code: " + IntToStr(FExitCode) + " on leaving Application");
  }
}

// ---- free procedures ----------------------------------------------------------------

void RunProgram(const std::string& FileName, const std::string& Parameters) {
  launcher_detail::Detach(TChildProcess::Start(launcher_detail::OpenRequest(FileName, Parameters)));
}

void RunProgramWithArguments(const std::string& FileName,
                             const std::vector<std::string>& Arguments) {
  TChildProcess::TStart start;
  start.Program = launcher_detail::ProgramPath(FileName);
  start.Args = Arguments;
  launcher_detail::Detach(TChildProcess::Start(start));
}

void RunProgramInFolder(const std::string& FileName, const std::string& Parameters) {
  TChildProcess::TStart start;
  start.Program = launcher_detail::ProgramPath(FileName);
  start.Args = SplitCommandLine(Parameters);
  start.Directory = ExtractFileDir(NormalizePath(FileName));
  launcher_detail::Detach(TChildProcess::Start(start));
}

bool RunProgramElevated(const std::string& FileName, const std::string& Parameters) {
  try {
    launcher_detail::Detach(
        TChildProcess::Start(launcher_detail::ElevatedRequest(FileName, Parameters)));
    return true;
  } catch (...) {
    return false;
  }
}

std::unique_ptr<TChildProcess> ShellExecuteProcess(intptr_t Window, const std::string& FileName,
                                                   const std::string& Parameters,
                                                   const std::string& Directory, bool Elevate) {
  TChildProcess::TStart start = Elevate ? launcher_detail::ElevatedRequest(FileName, Parameters)
                                        : launcher_detail::OpenRequest(FileName, Parameters);
  start.Directory = Directory;
  return TChildProcess::Start(start);
}

}  // namespace kx
