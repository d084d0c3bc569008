// The fast path of JSON loading: a direct reader for documents that are valid
// in the system's dialect, answering the value the grammar reader builds for
// them. It never decides an error: for anything it does not take (a syntax
// error, an invalid character, nesting deeper than JSONMaxDepth, a duplicate
// member) it answers nullptr and the caller runs the grammar reader, which
// reports the error as the dialect fixes it.
//
// The values of one read share one arena of storage, freed when the last of
// them goes: a value kept after its document keeps the whole document's bytes.
#pragma once

#include <string>
#include <string_view>

#include "json/JSONIntf.h"

namespace kx {

// The text must already be stripped of carriage returns and Ctrl-Z.
IJSONValuePtr JSONReadPlainDocument(std::string_view text);

// The text a number value keeps of its lexeme (see JSONNormaliseNumber).
std::string JSONNumberLexemeText(std::string_view lexeme);

// Whether the input needs stripping of carriage returns and Ctrl-Z before reading.
bool JSONNeedsStripping(std::string_view text);

}  // namespace kx
