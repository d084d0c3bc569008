// Named parameters over an engine that binds by position: each ":NAME" of a
// statement becomes "?" and a position map says which distinct name each "?"
// takes, so one value binds every occurrence of a name.
//
// Text that is not SQL of this statement stays as written: string literals,
// quoted identifiers, comments, the body of an EXECUTE BLOCK (its ":name" are
// the block's own variables; its input parameter list is rewritten) and the
// whole text of statements that define routines (CREATE/ALTER/RECREATE of a
// PROCEDURE, TRIGGER, FUNCTION or PACKAGE), which take no parameters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

struct TSQLParamMap {
  // The statement with each parameter as "?".
  std::string Text;
  // The distinct names in the order of their first appearance (compared
  // ignoring case, kept as first written). A plain "?" of the text is a
  // parameter of its own with an empty name.
  std::vector<std::string> Names;
  // For each "?" of Text in order, its index in Names.
  std::vector<int32_t> Positions;
};

// Linear in the length of the text.
TSQLParamMap RewriteNamedParams(std::string_view sql);

}  // namespace kx
