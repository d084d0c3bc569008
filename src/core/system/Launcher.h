// Starting other programs: the launcher component, which runs a program and
// waits for it (optionally feeding its standard input, capturing what it
// writes, giving it extra environment variables and expanding %NAME% in its
// parameters), and free procedures that start a program or document without
// waiting.
//
// Programs are started directly with an argument vector, never through a
// shell: `Parameters` is split into arguments by the command-line quoting rules
// (blanks separate; double quotes group; \" and "" inside quotes give a quote),
// and %NAME% references are replaced inside each argument after splitting, so
// that a value (a file name from a message, say) stays one argument and is
// never split, re-expanded or interpreted. The child gets its own process
// group, default signal handling and no descriptors beyond the standard three.
// A bare program name is looked up in PATH only (never in the working
// folder). The environment a child inherits leaves out the server's secrets
// and credentials unless the caller names a variable; captured output and
// keyboard input go through temporary files that have no name.
// A program that outlives the time-out is killed with its process group; every
// started program is reaped and every descriptor closed.
//
// A launcher belongs to the thread that runs it; Execute blocks that thread
// and fires the events on it. The free procedures may run on any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Exception.h"
#include "platform/FileHandle.h"
#include "platform/KernelObjects.h"
#include "platform/StringList.h"

namespace kx {

class EWinExError : public Exception {
 public:
  // "Errorcode: " followed by the number.
  explicit EWinExError(int32_t errorCode);
  EWinExError(std::string message, int32_t errorCode)
      : Exception(std::move(message)), FErrorCode(errorCode) {}
  int32_t ErrorCode() const { return FErrorCode; }

 private:
  int32_t FErrorCode;
};

enum TkxShowMode { smNormal, smMaximized, smMinimized, smHide };

// A started program. The owner waits for it; an owner that lets it go while
// the program still runs kills its process group and reaps it.
class TChildProcess {
 public:
  struct TStart {
    std::string Program;            // a path, or a bare name looked up in PATH only
    std::vector<std::string> Args;  // after argv[0]
    std::string Directory;          // working folder; empty: the current one
    // NAME=VALUE; null: inherited without the server's secrets and
    // credentials (passwords, tokens, keys, credential folders), except the
    // variables named in Keep.
    const std::vector<std::string>* Environment = nullptr;
    std::vector<std::string> Keep;
    int StdIn = -1, StdOut = -1, StdErr = -1;  // descriptors for 0, 1, 2; -1: inherited
  };
  // Raises EOSError with the reason when the program cannot be started.
  static std::unique_ptr<TChildProcess> Start(const TStart& start);
  // Only Start makes one (the key is private).
  class TKey {
    friend class TChildProcess;
    TKey() = default;
  };
  TChildProcess(TKey, pid_t pid);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return FPid; }
  bool Running() const { return FPid > 0; }
  // Waits up to timeoutMs (INFINITE: no limit); true when the program ended,
  // with its exit code (128 + the signal number when a signal ended it).
  // A failed wait raises EOSError.
  [[nodiscard]] bool Wait(uint32_t timeoutMs, int32_t& exitCode);
  // Kills the process group and reaps the program.
  void Kill();

 private:
  bool Reap(bool block, int32_t& exitCode);

  pid_t FPid;
  TFileHandle FPidFd;
};

class TkxLauncher : public TComponent {
 public:
  explicit TkxLauncher(TComponent* owner = nullptr);
  ~TkxLauncher() override;

  const std::string& Action() const { return FAction; }
  void SetAction(std::string value) { FAction = std::move(value); }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string value);
  // The parameter text. %NAME% references are expanded into the arguments of
  // each run only; the text keeps them, so that a value inserted by one run is
  // never split or expanded by the next.
  const std::string& Parameters() const { return FParameters; }
  void SetParameters(std::string value) { FParameters = std::move(value); }
  TkxShowMode ShowMode() const { return FShowMode; }
  void SetShowMode(TkxShowMode value) { FShowMode = value; }
  const std::string& StartDir() const { return FStartDir; }
  void SetStartDir(std::string value) { FStartDir = std::move(value); }
  uint32_t Timeout() const { return FTimeout; }
  void SetTimeout(uint32_t milliseconds) { FTimeout = milliseconds; }
  bool CaptureScreen() const { return FCaptureScreen; }
  void SetCaptureScreen(bool value) { FCaptureScreen = value; }
  // Lines fed to the standard input of a captured run, each ended by a CR.
  TStringList& Keyboard_Input() { return FKeyboardInput; }
  void SetKeyboard_Input(const TStrings& lines) { FKeyboardInput.Assign(lines); }
  // NAME=VALUE lines merged into (or, with ReplaceEnvironment, replacing) the
  // inherited environment of a captured run.
  TStringList& Environment() { return FEnvironment; }
  // Adds NAME=VALUE to Environment as a literal line: its value is taken as it
  // stands, never expanded. Data from messages goes in this way.
  void AddLiteralEnvironment(const std::string& name, const std::string& value);
  // Lets the inherited variable reach the program although its name marks a
  // secret or credential (which are otherwise removed).
  void PassEnvironmentVariable(const std::string& name);
  bool ReplaceEnvironment() const { return FReplaceEnvironment; }
  void SetReplaceEnvironment(bool value) { FReplaceEnvironment = value; }
  bool ExpandVariables() const { return FExpandVariables; }
  void SetExpandVariables(bool value) { FExpandVariables = value; }
  bool SkipExecutableCheck() const { return FSkipExecutableCheck; }
  void SetSkipExecutableCheck(bool value) { FSkipExecutableCheck = value; }
  // An optional list (not owned) that receives the captured output.
  TStrings* OutputLog() const { return FOutputLog; }
  void SetOutputLog(TStrings* value) { FOutputLog = value; }

  TComponentNotifyEvent OnFinished;
  TComponentNotifyEvent OnTimeout;

  int32_t ExitCode() const { return FExitCode; }
  // The captured lines of standard output and standard error.
  TStringList& Output() { return FOutput; }

  void Execute();
  // True when the program was found before or FileName names an existing
  // file (a bare name: a program in PATH); otherwise raises EWinExError "Could not Find Executable:
  // <name>", unless SkipExecutableCheck is set.
  bool CheckExecutable();

 private:
  void RunWithoutCapture();
  void RunCaptured();
  // Builds the environment of a captured run (and makes it the new Environment).
  std::vector<std::string> BuildEnvironment();
  // Waits as the time-out says and fires the events.
  void WaitFor(TChildProcess& child);
  std::vector<std::string> KeptVariables() const;

  std::string FAction{"Open"};
  std::string FFileName;
  std::string FParameters;
  TkxShowMode FShowMode = smNormal;
  std::string FStartDir;
  uint32_t FTimeout = INFINITE;
  bool FCaptureScreen = false;
  TStringList FKeyboardInput;
  TStringList FEnvironment;
  TStringList FKeepVariables;
  bool FReplaceEnvironment = false;
  bool FExpandVariables = false;
  bool FSkipExecutableCheck = false;
  TStrings* FOutputLog = nullptr;
  int32_t FExitCode = 0;
  TStringList FOutput;
  bool FFound = false;
};

// Replaces every %NAME% of text, left to right, by the value of NAME in the
// NAME=VALUE lines (names trimmed, ASCII case ignored; empty when absent).
// Inserted values are not scanned again.
std::string ExpandEnvironmentReferences(const std::string& text,
                                        const std::vector<std::string>& lines);
// Splits a parameter text into arguments by the command-line quoting rules.
std::vector<std::string> SplitCommandLine(const std::string& parameters);

// Opens a program (or, through the desktop's opener, a document or address)
// without waiting; raises EOSError when it cannot be started.
void RunProgram(const std::string& FileName, const std::string& Parameters);
// Starts the program with exactly these arguments (an argument vector, never
// a command line joined as text) without waiting; raises EOSError.
void RunProgramWithArguments(const std::string& FileName,
                             const std::vector<std::string>& Arguments);
// Starts the program in its own folder without waiting; raises EOSError.
void RunProgramInFolder(const std::string& FileName, const std::string& Parameters);
// Starts the program with elevated rights (through pkexec) without waiting;
// true when it was started. Raises nothing.
bool RunProgramElevated(const std::string& FileName, const std::string& Parameters);
// Starts the program (elevated when asked) in Directory and hands it to the
// caller; raises EOSError when it cannot be started. Window is not used here.
std::unique_ptr<TChildProcess> ShellExecuteProcess(intptr_t Window, const std::string& FileName,
                                                   const std::string& Parameters,
                                                   const std::string& Directory, bool Elevate);

}  // namespace kx
