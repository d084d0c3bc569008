// What both RTF tokenizers share: the character formatting they track and
// the plain-text meaning of the typographic control words.
#pragma once

#include <string>

namespace kx {

// Bold and italic.
struct TRTFCharState {
  bool Bold = false;
  bool Italic = false;
  friend bool operator==(const TRTFCharState&, const TRTFCharState&) = default;
};

// Applies "b", "i" or "plain" (a parameter of "0" turns off) to State; false
// for any other word.
inline bool ApplyRTFCharFormatting(const std::string& Word, const std::string& Param,
                                   TRTFCharState& State) {
  if (Word == "b")
    State.Bold = Param != "0";
  else if (Word == "i")
    State.Italic = Param != "0";
  else if (Word == "plain")
    State = TRTFCharState{};
  else
    return false;
  return true;
}

// The text of "tab" (eight blanks), the dashes and the quotes; nullptr for
// any other word.
inline const char* RTFWordText(const std::string& Word) {
  if (Word == "tab") return "        ";
  if (Word == "emdash" || Word == "endash") return "-";
  if (Word == "lquote" || Word == "rquote") return "'";
  if (Word == "ldblquote" || Word == "rdblquote") return "\"";
  return nullptr;
}

}  // namespace kx
