// kestrintray: the server program. Start-up runs through the framework once it
// exists; for now the program starts, waits for SIGINT or SIGTERM and stops.
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::printf("kestrintray %s started\n", KX_VERSION);
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopSignals, &received);
  std::printf("kestrintray stopping on signal %d\n", received);
  return 0;
}
