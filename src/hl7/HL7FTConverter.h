// Formatted text (FT) and escape sequences: turns a stored HL7 value into the
// text it stands for and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace kx {

class EFTException : public Exception {
  using Exception::Exception;
};
class EFTInvalidTerminalEscapeCodes : public EFTException {
  using EFTException::EFTException;
};
class EFTInvalidSimpleEscapeCode : public EFTException {
  using EFTException::EFTException;
};
class EFTInvalidEscapeSequence : public EFTException {
  using EFTException::EFTException;
};
class EFTInvalidFormatCode : public EFTException {
  using EFTException::EFTException;
};
class EFTInvalidDataInHexField : public EFTException {
  using EFTException::EFTException;
};
class EFTOnlyForwardLineSkipsAllowed : public EFTException {
  using EFTException::EFTException;
};
class EFTCannotIndentToNegativeNumber : public EFTException {
  using EFTException::EFTException;
};

// Start and end of highlighted text as the FT converter writes and reads them.
inline constexpr char FTHighlightStart = '\x02';
inline constexpr char FTHighlightEnd = '\x03';

// One converter serves one thread at a time; it keeps per-call state.
class TFTConverter {
 public:
  // Delimiters: field, component, repetition, escape and sub-component, in
  // that order, then optionally the truncation character ("#" when not
  // given); a text shorter than five characters means "|^~\&". A character 0
  // stands for a delimiter the message does not have (a header with three
  // encoding characters has no sub-component separator).
  TFTConverter(std::string_view delimiters, bool keepHighlight);

  // The character set (iconv's name) whose bytes hexadecimal escapes give;
  // they are converted to UTF-8 with it. Empty: the bytes are taken as they are.
  void SetHexCharset(std::string_view iconvName) { FHexCharset.assign(iconvName); }

  // The display text of the stored value S. ErrorLocation names the value in
  // error texts.
  void Decode(std::string_view S, bool wordwrap, std::string& result,
              std::string_view errorLocation);
  std::string Decode(std::string_view S, bool wordwrap, std::string_view errorLocation = {});
  // The stored form of the text S.
  void Encode(std::string_view S, std::string& result) const;
  std::string Encode(std::string_view S) const;

  // Whether Decode(S) returns S unchanged without looking further: S holds no
  // escape character and is shorter than the width (any length without wrap).
  bool DecodesUnchanged(std::string_view S, bool wordwrap) const;
  // Whether Encode(S) returns S unchanged.
  bool EncodesUnchanged(std::string_view S) const;

  int Width() const { return FWidth; }
  bool KeepHighlight() const { return FKeepHighlight; }

 private:
  struct TDecodeState;
  // False when S holds an escape that only full decoding reads.
  bool SimpleDecode(std::string_view S, std::string& result) const;
  void FullDecode(std::string_view S, std::string& result, int width, const std::string& suffix);

  char FField, FComponent, FRepetition, FEscape, FSubComponent, FTruncation;
  std::string FHexCharset;
  bool FKeepHighlight;
  int FWidth;
  // Kept between decodings until the first line break of the next one.
  int FHangingIndent = 0;
  // 1: character of the escape set (2, 3, escape, delimiters); 2: CR, LF or TAB.
  uint8_t FEncodeClass[256];
};

// Decode and Encode with the standard delimiters "|^~\&" and highlights kept.
std::string DecodeFT(std::string_view S, bool wordwrap, std::string_view errorLocation);
std::string EncodeFT(std::string_view S);
// S without the characters 2, 3, 14, 15, 16, 17 and 18.
std::string StripEncodingSpecialChars(std::string_view S);
// Drops highlight starts inside an open highlight and ends outside one, and
// closes a highlight left open at the end.
std::string BalanceBoldcodes(std::string_view S);

}  // namespace kx
