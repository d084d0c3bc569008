// Registration of the JSON library: its parser tables (the "BIN" resources
// JSONLEX and JSONYACC). Called by the program's start-up and by tests before
// JSON text is read; calling it again does no harm.
#pragma once

namespace kx {

void RegisterJson();

}  // namespace kx
