// The HTML to XHTML conversion under fuzzing: the body of the fuzz entry point
// (HTMLToXHTMLFuzzer.cpp), also replayed over its corpus by the test binary,
// which holds another entry point already.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::test {

// Converts the bytes as HTML: the conversion either refuses them for exactly
// the limits' reasons or gives XHTML no deeper than the nesting scan allows for
// (Tidy may add a container per level, and html with head and title or body
// around all). Anything
// else aborts.
int FuzzHTMLToXHTML(const uint8_t* data, size_t size);

}  // namespace kx::test
