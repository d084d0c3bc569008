// Registers the HL7 library once for the whole test binary, as start-up does.
#include <gtest/gtest.h>

#include "hl7/HL7Library.h"
#include "support/Environment.h"

namespace {

testing::Environment* const kHL7Environment = kx::test::AddSetUpEnvironment(kx::RegisterHL7);

}  // namespace
