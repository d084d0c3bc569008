// The process report: a running instance writes a report of its state (every
// thread with its call stack) into a text file when asked. It is
// asked with the signal SIGUSR1, which the system delivers only from the same
// user or root; `kestrintray -signalprocessreport_pid=<pid>` sends it.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// The signal that asks for a report.
int ProcessReportSignal();

// Handles "-signalprocessreport_pid=<pid>" (the first argument that begins
// with it, any case): signals the process (only when it runs this same
// program) and prints the outcome; answers true when the switch was given
// (the program then ends with exit code 0).
[[nodiscard]] bool HandleProcessReportSwitch();

// Asks process pid for a report: true when it runs this program and was
// signalled.
bool SignalProcessReport(int64_t pid);

// The folder of the reports: the main folder (of the target= value, else the
// running framework's, else the program's folder); its log folder "LOG" (or
// "Log") when that exists.
std::string ProcessReportFolder();

// Writes a report now; answers the file name (mode 0600).
std::string WriteProcessReport();

// The live objects per class (of the objects made through
// TkxInterfacedObject::Create): the classes whose count grew and shrank since
// the previous report, every class with its count, change and total size, and
// the totals; lines joined with CR LF. baseClassName names the counted base in
// the totals. Each report becomes the previous one of the next.
std::string ActiveClassReport(const std::string& baseClassName = "TkxInterfacedObject");

// Starts and stops the reporter thread that waits for the signal. Start is
// idempotent; Stop waits for the thread.
void StartProcessReporter();
void StopProcessReporter();

}  // namespace kx
