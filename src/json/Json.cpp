#include "json/Json.h"

namespace kx {

// Generated from resources/parsers/Json.grammar at build time.
void RegisterJsonTables();

void RegisterJson() {
  RegisterJsonTables();
}

}  // namespace kx
