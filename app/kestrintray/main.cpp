// kestrintray: the server program (program/ProgramBody.h).
#include "program/ProgramBody.h"

int main(int argc, char** argv) {
  return kx::KestrinMain(argc, argv, KX_VERSION);
}
