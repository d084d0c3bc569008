// Fuzz entry points of the text formats, shared by the libFuzzer executables
// and the test binary that replays their corpora.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::test {

// The input as XML: either a clear EHL7XMLException, or HL7 text that
// converts to XML and back unchanged. The input as HL7: a clear exception, or
// XML that reads back and reaches its fixed point after one round.
int FuzzHL7XML(const uint8_t* data, size_t size);

// The RTF rewriting converters: a clear assertion failure on an unbalanced
// brace, or output in which no "\bin" data remains and, without "\bin", the
// document copied up to its last brace.
int FuzzRTFRewrite(const uint8_t* data, size_t size);

// The RTF reader for report text: output at most twice the input (a "\tab"
// of four characters gives eight blanks), or a conversion error for a
// "\bin" without a number. The converter to FT report text on it: text that
// grows at most linearly and, FT-encoded, holds no delimiter or line break.
int FuzzRTFRead(const uint8_t* data, size_t size);

// The PIT reader: a listing, or one of its clear errors; a listing read once
// reads the same when its report blocks are read again from its raw lines.
int FuzzPITReader(const uint8_t* data, size_t size);

}  // namespace kx::test
