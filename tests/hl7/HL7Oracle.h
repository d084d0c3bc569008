// python3-hl7 as the oracle of encoded messages.
#pragma once

#include <string>

#include "support/Process.h"

namespace kx::test {

// The value at HL7 field `field` (1-based, MSH-1 being the separator) of the
// first segment `segment` as python3-hl7 reads the encoded text.
inline std::string OracleField(const std::string& encoded, const std::string& segment, int field,
                               int component) {
  const std::string script =
      "import sys, hl7\n"
      "m = hl7.parse(sys.stdin.read())\n"
      "s = m.segment(sys.argv[1])\n"
      "f = s[int(sys.argv[2])]\n"
      "c = int(sys.argv[3])\n"
      "v = f if c == 0 else f[0][c - 1]\n"
      "sys.stdout.write(str(v))\n";
  return CheckedOutput(
      {Python3(), "-c", script, segment, std::to_string(field), std::to_string(component)},
      {.Input = encoded});
}

}  // namespace kx::test
