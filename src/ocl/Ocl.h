// Registration of the typed-object-model library's part built so far: the
// units language tables ("BIN" UNITSLANGLEX and UNITSLANGYACC), the base units
// text ("TXT" BASEUNITS) and the units lexer and parser classes. Calling it
// again does no harm.
#pragma once

namespace kx {

void RegisterOcl();

}  // namespace kx
