// Search text for the full-text tables. Users write the classic syntax: terms,
// "phrases", prefix terms ending in "*", OR between items, and a leading "-"
// that excludes a term, a phrase or a bracketed group; "AND" and "NOT x" are
// accepted too. The SQLite library here parses MATCH text with its enhanced
// syntax, where "-" does not exclude and brackets and AND/OR/NOT are operators,
// so the text is translated into that syntax before it is bound. Words that
// are not plain tokens become phrases, so nothing the user types reaches the
// MATCH parser as an operator it did not mean.
#pragma once

#include <string>

#include "platform/Exception.h"

namespace kx {

// Malformed search text: "Search text "<text>" is malformed: <reason>".
class EFullTextQuery : public Exception {
  using Exception::Exception;
};

// The MATCH text in the enhanced syntax; raises EFullTextQuery for unbalanced
// brackets or quotes, a dangling operator, or a search that excludes only.
// Time linear in the text; nesting is bounded.
std::string TranslateFullTextQuery(const std::string& searchText);

// A word with a hyphen inside ("A-12") is searched as a phrase instead of as
// an exclusion; words are joined again with single blanks. A word that starts
// with "-" keeps its meaning as an exclusion.
std::string PrepareDataRepositoryQuery(const std::string& text);

}  // namespace kx
