// Word wrap of report text to a number of visible characters, with a set of
// characters (the highlight markers of formatted text) that take no width.
// Words that do not fit go to the next line; a word of more than 10 visible
// characters is hyphenated when at least 6 places are left on the line.
//
// A wrapper serves one thread at a time.
#pragma once

#include <bitset>
#include <memory>
#include <string>

#include "platform/Interface.h"

namespace kx {

class TStrings;

using TCharacterSet = std::bitset<256>;

class IWordwrapper : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{015CC8B7-9377-4101-B3E4-D3250AEA355B}");
  // Appends the lines of the wrapped text to Lines (which is not emptied).
  // CollapseBreaks first turns every run of line breaks into one blank.
  virtual void Wrap(TStrings& Lines, bool CollapseBreaks) = 0;
};
using IWordwrapperPtr = std::shared_ptr<IWordwrapper>;

// Width must be more than 10 (an assertion otherwise).
IWordwrapperPtr CreateWordwrapper(const std::string& Text, const TCharacterSet& Invisible,
                                  int Width);

// Text unchanged when it is at most Width characters long; otherwise its lines
// wrapped (highlight markers invisible, line breaks kept) joined by CR LF.
std::string WrapText(const std::string& Text, int Width);

}  // namespace kx
