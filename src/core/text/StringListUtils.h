// Helpers over string lists: a case-insensitive counter of texts and the
// prefix-range search of a sorted list.
#pragma once

#include <string>

#include "platform/StringList.h"

namespace kx {

// Counts how often each text was seen, ASCII case ignored. Not thread-safe.
class TStringInstanceCounter : public TObject {
 public:
  TStringInstanceCounter();
  // Adds S with count 1 when it has not been seen, else raises its count;
  // answers the new count.
  int Count(const std::string& S);

 private:
  TStringList FList;  // sorted; line objects hold the counts (int)
};

// The indexes of the first and last line of the first run of consecutive lines
// starting with Prefix (exact case), scanning from the top; both -1 when no
// line matches or Prefix is empty. The list must be sorted (assertion
// "Stringlist must be sorted!").
void FindPrefixRange(const TStringList& List, const std::string& Prefix, int& First, int& Last);

}  // namespace kx
