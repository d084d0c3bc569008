// The program body of kestrintray: registers every library, starts the
// framework, handles the switches that do one job and end, decides the run
// mode and runs the server either as the systemd service or in the foreground
// ("tray mode", without a window), until a stop signal or a failure.
//
// Exit codes: 0 after a clean stop or a completed one-job switch; 1 when the
// start or the switch's job failed (the service manager then sees the
// failure).
#pragma once

#include <string>

namespace kx {

// The program library's own registrations: the HTTP request log, the slow-SQL
// log, the postcode client and the built-in start-up steps.
void RegisterProgram();

// Calls the Register function of every library the program holds (each
// registers its classes and its start-up and shutdown procedures).
void RegisterProgramLibraries();

// The whole program; answers the exit code.
int KestrinMain(int argc, char** argv, const std::string& version);

}  // namespace kx
