// Set-up that a whole test binary needs once before its first test, such as a
// library's Register function, as the program's start-up calls it.
#pragma once

namespace testing {
class Environment;
}

namespace kx::test {

// Adds a GoogleTest environment whose SetUp calls setUp; keep the answer in a
// namespace-scope constant of the test binary's own source.
::testing::Environment* AddSetUpEnvironment(void (*setUp)());

}  // namespace kx::test
