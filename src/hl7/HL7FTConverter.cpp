#include "hl7/HL7FTConverter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "hl7/HL7Settings.h"
#include "platform/Encoding.h"

namespace kx {

namespace ftconv_detail {

constexpr const char* FTUnit = "lib\\hl7\\HL7FTConverter";

// The codes in the order the parser searches them.
enum TFTCode : int {
  fcSP,
  fcBR,
  fcFI,
  fcNF,
  fcIN,
  fcTI,
  fcSK,
  fcCE,
  fcH,
  fcE,
  fcS,
  fcT,
  fcR,
  fcF,
  fcN,
  fcX,
  fcZ,
  fcC,
  fcM,
  fcP
};
constexpr std::array<std::string_view, 20> FTCodeNames = {"SP", "BR", "FI", "NF", "IN", "TI", "SK",
                                                          "CE", "H",  "E",  "S",  "T",  "R",  "F",
                                                          "N",  "X",  "Z",  "C",  "M",  "P"};

// Decoded output may grow to this many bytes, or to this many times the
// stored text when that is more: a few characters of a skip or indent command
// must not be able to exhaust memory or time.
constexpr size_t MinOutputBudget = 1u << 16;
constexpr size_t OutputBudgetFactor = 16;

inline char FTUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes a UTF-8 sequence starting with c takes.
inline long SequenceLength(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// A cut of s after column (the first column characters kept) moved back, not
// below floor, so that it splits no UTF-8 sequence: neither before a
// continuation byte nor after a lead byte whose sequence is not complete.
long CharacterBoundary(const std::string& s, long column, long floor) {
  const long size = static_cast<long>(s.size());
  long cut = column;
  while (cut > floor && cut < size && IsContinuationByte(s[static_cast<size_t>(cut)])) --cut;
  if (cut < size && IsContinuationByte(s[static_cast<size_t>(cut)])) return column;
  long lead = cut - 1;
  while (lead > floor && IsContinuationByte(s[static_cast<size_t>(lead)])) --lead;
  if (lead >= floor && lead >= 0 && SequenceLength(s[static_cast<size_t>(lead)]) > cut - lead)
    cut = lead;
  return cut >= floor ? cut : column;
}

inline bool StartsWithCI(std::string_view s, size_t pos, std::string_view prefix) {
  if (s.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (FTUpper(s[pos + i]) != prefix[i]) return false;
  return true;
}

inline bool StartsWebAddress(std::string_view s, size_t pos) {
  return (s[pos] == 'H' || s[pos] == 'h') &&
         (StartsWithCI(s, pos, "HTTP://") || StartsWithCI(s, pos, "HTTPS://"));
}

// Characters that may continue a web address.
inline bool IsURLChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c == '!' || (c >= '#' && c <= ';') || c == '=' || (c >= '?' && c <= '[') || c == ']' ||
         c == '_' || (c >= 'a' && c <= 'z') || c == '~';
}

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A signed decimal integer of 32 bits; Default when the text is not one.
int StrToIntDef32(std::string_view text, int def) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return def;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return def;
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return def;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return def;
  return static_cast<int>(value);
}

struct TEscape {
  int Code = -1;
  int Number = 1;
  bool HexForm = false;  // an X escape: Hex holds its digits
  std::string_view Hex;
};

// Reads an escape text (without its escape characters) into a code and a
// number. False when the escape is kept as written: locally defined (Z) and
// character-set (C, M) escapes, hexadecimal escapes with other characters than
// digits, and codes this converter does not know. Only formatting commands
// (escape texts that start with ".") that are malformed raise, with the
// converter's own errors.
bool ReadEscape(std::string_view text, TEscape& result) {
  const char first = FTUpper(text[0]);
  if (first == 'C' || first == 'M' || first == 'Z') return false;
  if (first == 'X') {
    result.Hex = text.substr(1);
    for (char c : result.Hex)
      if (HexValue(c) < 0) return false;
    result.Code = fcX;
    result.Number = 0;
    result.HexForm = true;
    return true;
  }
  const bool command = text[0] == '.';
  char code[16];
  size_t codeLength = 0;
  bool codeTooLong = false;
  char number[16];
  size_t numberLength = 0;
  bool numberTooLong = false;
  for (char raw : text) {
    const char c = FTUpper(raw);
    if (c >= 'A' && c <= 'Z') {
      if (codeLength < sizeof code)
        code[codeLength++] = c;
      else
        codeTooLong = true;
    } else if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
      if (numberLength < sizeof number)
        number[numberLength++] = c;
      else
        numberTooLong = true;
    } else if (c != '.') {
      if (!command) return false;
      throw EFTInvalidEscapeSequence(std::string("Invalid escape sequence found \"\\") + c + "\"");
    }
  }
  const std::string_view codeText(code, codeLength);
  result.Code = -1;
  if (!codeTooLong) {
    for (size_t i = 0; i < FTCodeNames.size(); ++i) {
      if (FTCodeNames[i] == codeText) {
        result.Code = static_cast<int>(i);
        break;
      }
    }
  }
  if (result.Code < 0 || result.Code == fcX) {
    if (!command) return false;
    throw EFTInvalidFormatCode("Invalid escape sequence format code \"." + std::string(codeText) +
                               "\"");
  }
  result.Number = numberTooLong ? 1 : StrToIntDef32(std::string_view(number, numberLength), 1);
  return true;
}

}  // namespace ftconv_detail

using namespace ftconv_detail;

TFTConverter::TFTConverter(std::string_view delimiters, bool keepHighlight)
    : FKeepHighlight(keepHighlight) {
  if (delimiters.size() < 5) delimiters = "|^~\\&";
  FField = delimiters[0];
  FComponent = delimiters[1];
  FRepetition = delimiters[2];
  FEscape = delimiters[3];
  FSubComponent = delimiters[4];
  FTruncation = delimiters.size() > 5 && delimiters[5] ? delimiters[5] : '#';
  FWidth = HL7FTWordWrapWidth();
  std::memset(FEncodeClass, 0, sizeof FEncodeClass);
  for (char c :
       {FTHighlightStart, FTHighlightEnd, FEscape, FComponent, FSubComponent, FField, FRepetition})
    if (c) FEncodeClass[static_cast<unsigned char>(c)] = 1;
  for (char c : {'\r', '\n', '\t'})
    if (!FEncodeClass[static_cast<unsigned char>(c)])
      FEncodeClass[static_cast<unsigned char>(c)] = 2;
}

bool TFTConverter::DecodesUnchanged(std::string_view S, bool wordwrap) const {
  if (wordwrap && S.size() >= static_cast<size_t>(FWidth < 0 ? 0 : FWidth)) return false;
  return S.empty() || std::memchr(S.data(), FEscape, S.size()) == nullptr;
}

bool TFTConverter::EncodesUnchanged(std::string_view S) const {
  for (char c : S)
    if (FEncodeClass[static_cast<unsigned char>(c)]) return false;
  return true;
}

std::string TFTConverter::Decode(std::string_view S, bool wordwrap,
                                 std::string_view errorLocation) {
  std::string result;
  Decode(S, wordwrap, result, errorLocation);
  return result;
}

void TFTConverter::Decode(std::string_view S, bool wordwrap, std::string& result,
                          std::string_view errorLocation) {
  result.clear();
  const int width = wordwrap ? FWidth : INT_MAX;
  if (S.empty() || (S.size() == 1 && S[0] == FEscape)) return;
  const bool hasEscape = std::memchr(S.data(), FEscape, S.size()) != nullptr;
  if (!hasEscape && S.size() < static_cast<size_t>(width < 0 ? 0 : width)) {
    result.assign(S);
    return;
  }
  std::string suffix;
  if (!errorLocation.empty()) {
    suffix.reserve(errorLocation.size() + 3);
    suffix += " (";
    suffix += errorLocation;
    suffix += ')';
  }
  if (S.size() < 80) {
    bool formatting = false;
    for (size_t i = 0; i + 1 < S.size() && !formatting; ++i)
      if (S[i] == FEscape && (S[i + 1] == '.' || S[i + 1] == 'X' || S[i + 1] == 'Z'))
        formatting = true;
    if (!formatting && SimpleDecode(S, result)) return;
    result.clear();
  }
  FullDecode(S, result, width, suffix);
}

bool TFTConverter::SimpleDecode(std::string_view S, std::string& result) const {
  result.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const char c = S[i];
    if (c != FEscape) {
      result += c;
      continue;
    }
    if (i + 2 >= S.size() || S[i + 2] != FEscape) return false;
    char decoded;
    switch (FTUpper(S[i + 1])) {
      case 'H':
        decoded = FTHighlightStart;
        break;
      case 'E':
        decoded = FEscape;
        break;
      case 'S':
        decoded = FComponent;
        break;
      case 'T':
        decoded = FSubComponent;
        break;
      case 'R':
        decoded = FRepetition;
        break;
      case 'F':
        decoded = FField;
        break;
      case 'N':
        decoded = FTHighlightEnd;
        break;
      case 'P':
        decoded = FTruncation;
        break;
      default:
        decoded = 0;
        break;
    }
    if (!decoded) return false;
    result += decoded;
    i += 2;
  }
  return true;
}

// The state of one full decoding.
struct TFTConverter::TDecodeState {
  TFTConverter& Conv;
  std::string_view S;
  std::string& Out;
  const std::string& Suffix;
  const int Width;
  const size_t Budget;
  size_t Pos = 0;  // 0-based position in S
  std::string Line;
  bool Fill = true;
  bool CentreNext = false;
  bool CentreThis = false;
  long long Indent = 0;
  int Count = 0;
  // 1-based columns of the line; -1 when none.
  long WebStart = -1;
  long WebEnd = -1;
  bool Forced = false;
  // The blanks a line starts with (its indent): wrapping never breaks inside
  // them, and a line whose indent is as wide as the width is not wrapped.
  size_t LeadingBlanks = 0;
  // Characters moved to a next line by wrapping, and wraps in progress. Text
  // that wraps normally moves each character about once.
  size_t WrapWork = 0;
  const size_t WrapBudget;
  int WrapDepth = 0;
  static constexpr int MaxWrapDepth = 16;

  TDecodeState(TFTConverter& conv, std::string_view s, std::string& out, const std::string& suffix,
               int width)
      : Conv(conv),
        S(s),
        Out(out),
        Suffix(suffix),
        Width(width),
        Budget(std::max(MinOutputBudget, s.size() * OutputBudgetFactor)),
        WrapBudget(4 * s.size() + 4096) {}

  void CheckBudget(size_t more) const {
    if (Out.size() + Line.size() + more > Budget)
      throw EFTException("Formatted text expands beyond its limit" + Suffix);
  }

  void AppendBlanks(long long n) {
    if (n <= 0) return;
    CheckBudget(static_cast<size_t>(n));
    Line.append(static_cast<size_t>(n), ' ');
    if (Count == 0 && Line.find_first_not_of(' ') == std::string::npos) LeadingBlanks = Line.size();
  }

  void Append(char ch) {
    CheckBudget(1);
    Line += ch;
    ++Count;
  }

  bool WebOpen() const { return WebStart != -1 && WebEnd == -1; }

  void Run() {
    Out.reserve(4096);
    const bool unlimited = Width == INT_MAX;
    while (Pos < S.size()) {
      if (unlimited) {
        // Without a width nothing wraps and web addresses need no tracking:
        // a run of plain characters goes to the line as it is.
        size_t end = Pos;
        while (end < S.size() && S[end] != Conv.FEscape && static_cast<unsigned char>(S[end]) >= 32)
          ++end;
        if (end > Pos) {
          CheckBudget(end - Pos);
          Line.append(S.data() + Pos, end - Pos);
          Count += static_cast<int>(end - Pos);
          Pos = end;
          continue;
        }
      }
      if (WebStart == -1 && StartsWebAddress(S, Pos)) WebStart = static_cast<long>(Line.size()) + 1;
      const char c = S[Pos];
      if (c == Conv.FEscape) {
        DoEscape();
      } else {
        if (static_cast<unsigned char>(c) >= 32) Emit(c);
        ++Pos;
      }
    }
    const bool onlyIndent = Indent != 0 &&
                            Line.size() == static_cast<size_t>(Indent > 0 ? Indent : 0) &&
                            Line.find_first_not_of(' ') == std::string::npos;
    if (!onlyIndent) Out += Line;
  }

  // Text kept as written: an escape this converter does not carry out, or an
  // escape character without a closing one.
  void EmitLiteral(std::string_view text) {
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 32) Emit(c);
  }

  // A delimiter the message has, or the escape as written for one it lacks.
  void EmitDelimiter(char delimiter, char code) {
    if (delimiter) {
      Emit(delimiter);
      return;
    }
    const char literal[3] = {Conv.FEscape, code, Conv.FEscape};
    EmitLiteral(std::string_view(literal, 3));
  }

  void DoEscape() {
    const size_t start = Pos + 1;
    const size_t close = S.find(Conv.FEscape, start);
    if (close == std::string_view::npos) {
      EmitLiteral(S.substr(Pos));
      Pos = S.size();
      return;
    }
    const std::string_view text = S.substr(start, close - start);
    Pos = close + 1;
    if (text.empty()) return;
    TEscape e;
    if (!ReadEscape(text, e)) {
      EmitLiteral(S.substr(start - 1, text.size() + 2));
      return;
    }
    switch (e.Code) {
      case fcSP: {
        if (e.Number < 1)
          throw EFTOnlyForwardLineSkipsAllowed("Only forward line skips are allowed" + Suffix);
        // Every skipped line writes at least its line break.
        CheckBudget(2 * static_cast<size_t>(e.Number));
        const int column = Count;
        for (int i = 0; i < e.Number; ++i) LineBreak(true);
        while (Count < column) Emit(' ');
        break;
      }
      case fcBR:
        LineBreak(true);
        break;
      case fcFI:
        Fill = true;
        break;
      case fcNF:
        Fill = false;
        break;
      case fcIN:
        if (e.Number >= 1) {
          // Every later line starts with the indent's blanks.
          CheckBudget(static_cast<size_t>(std::max(0LL, Indent + e.Number)));
          Indent += e.Number;
          if (Count == 0) AppendBlanks(e.Number);
        } else {
          if (static_cast<long long>(Line.size()) < -static_cast<long long>(e.Number))
            throw EFTCannotIndentToNegativeNumber("You cannot indent to a negative number" +
                                                  Suffix);
          if (Indent + e.Number < -static_cast<long long>(Budget)) CheckBudget(Budget + 1);
          Indent += e.Number;
        }
        break;
      case fcTI:
        if (Count == 0) {
          if (e.Number >= 1) {
            AppendBlanks(e.Number);
          } else {
            const long long keep = static_cast<long long>(Line.size()) + e.Number;
            size_t cut = keep < 0 ? 0 : static_cast<size_t>(keep);
            while (cut > 0 && cut < Line.size() && IsContinuationByte(Line[cut])) --cut;
            Line.resize(cut);
            LeadingBlanks = std::min(LeadingBlanks, Line.size());
          }
        }
        break;
      case fcSK:
        Assert(e.Number >= 0, "Can only add positive spaces", FTUnit, __LINE__);
        AppendBlanks(e.Number);
        break;
      case fcCE:
        CentreNext = true;
        LineBreak(true);
        break;
      case fcH:
        if (Conv.FKeepHighlight) Emit(FTHighlightStart);
        break;
      case fcN:
        if (Conv.FKeepHighlight) Emit(FTHighlightEnd);
        break;
      case fcE:
        Emit(Conv.FEscape);
        break;
      case fcS:
        Emit(Conv.FComponent);
        break;
      case fcT:
        EmitDelimiter(Conv.FSubComponent, 'T');
        break;
      case fcP:
        Emit(Conv.FTruncation);
        break;
      case fcR:
        Emit(Conv.FRepetition);
        break;
      case fcF:
        Emit(Conv.FField);
        break;
      case fcX:
        EmitHexBytes(e.Hex);
        break;
      default:
        break;
    }
  }

  // Every byte of the hexadecimal digits, two digits a byte (a leading odd
  // digit is a byte of its own); zero bytes give nothing. The bytes are in the
  // message's character set and reach the text as UTF-8.
  void EmitHexBytes(std::string_view hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2 + 1);
    size_t i = 0;
    if (hex.size() % 2 == 1) {
      const int v = HexValue(hex[0]);
      if (v > 0) bytes += static_cast<char>(v);
      i = 1;
    }
    for (; i + 1 < hex.size(); i += 2) {
      const int v = HexValue(hex[i]) * 16 + HexValue(hex[i + 1]);
      if (v > 0) bytes += static_cast<char>(v);
    }
    std::string converted;
    if (!Conv.FHexCharset.empty() && TryConvertCharset(bytes, Conv.FHexCharset, "UTF-8", converted))
      bytes.swap(converted);
    for (char c : bytes) Emit(c);
  }

  void Emit(char ch) {
    for (;;) {
      if (WebOpen() && !IsURLChar(ch)) WebEnd = static_cast<long>(Line.size());
      if (Fill && !WebOpen() && Line.size() >= static_cast<size_t>(Width) &&
          LeadingBlanks < static_cast<size_t>(Width)) {
        if (ch != ' ') {
          // Wrapping is tried again while it shortens the line. Moving text
          // to the next line costs work; a text that keeps moving the same
          // long run (blanks of a skip command) stops wrapping once the work
          // reaches the budget, and wraps never nest deeper than a few levels.
          if (WrapDepth < MaxWrapDepth && WrapWork + Line.size() <= WrapBudget) {
            const size_t before = Line.size();
            Wrap();
            if (Line.size() < before) continue;
          }
          Append(ch);
          return;
        }
        if (ForcedBreak()) {
          ++Count;
          return;
        }
      }
      Append(ch);
      return;
    }
  }

  void Wrap() {
    const std::string s = Line;
    long breakColumn = 0;
    if (Width >= 41) {
      for (long column = Width; column >= 41 && column > static_cast<long>(LeadingBlanks);
           --column) {
        if (column > static_cast<long>(s.size())) continue;
        if (WebStart != -1) {
          const long end = WebEnd == -1 ? static_cast<long>(s.size()) : WebEnd;
          if (column >= WebStart && column <= end) continue;
        }
        const char c = s[static_cast<size_t>(column - 1)];
        if (c == ' ' || c == ',' || c == '-' || c == '.') {
          breakColumn = column;
          break;
        }
      }
    }
    if (breakColumn == 0) {
      breakColumn = WebStart != -1 ? WebEnd + 1 : Width;
      breakColumn = std::clamp(breakColumn, s.empty() ? 0L : 1L, static_cast<long>(s.size()));
      breakColumn = CharacterBoundary(s, breakColumn, static_cast<long>(LeadingBlanks) + 1);
    }
    const std::string rest = s.substr(static_cast<size_t>(breakColumn));
    Line.resize(static_cast<size_t>(breakColumn));
    LineBreak(false);
    WrapWork += rest.size() + 1;
    ++WrapDepth;
    if (static_cast<long long>(rest.size()) + Conv.FHangingIndent < Width)
      for (int i = 0; i < Conv.FHangingIndent; ++i) Emit(' ');
    for (size_t i = 0; i < rest.size(); ++i) {
      if (WebStart == -1 && StartsWebAddress(rest, i))
        WebStart = static_cast<long>(Line.size()) + 1;
      Emit(rest[i]);
    }
    --WrapDepth;
  }

  void LineBreak(bool recompute) {
    if (recompute) {
      int blanks = 0;
      for (size_t i = Pos; i < S.size() && S[i] == ' ' && blanks < 20; ++i) ++blanks;
      Conv.FHangingIndent = blanks;
    }
    // Centring needs a width: without word wrap the line stays as it is.
    if (CentreThis && Width != INT_MAX) {
      const long n = static_cast<long>(Width) - static_cast<long>(Line.size());
      if (n > 1) Line.insert(0, static_cast<size_t>(n / 2), ' ');
    }
    CheckBudget(2);
    Out += Line;
    Out += "\r\n";
    Forced = false;
    Line.clear();
    Count = 0;
    LeadingBlanks = 0;
    AppendBlanks(Indent);
    CentreThis = CentreNext;
    CentreNext = false;
    Count = 0;
    WebStart = -1;
    WebEnd = -1;
  }

  // Whether a line-break command follows the blanks from the position on. The
  // answer for a run of blanks is kept: asked again for each blank of a long
  // run, the search would cost the run's length each time.
  size_t BlankRunFrom = std::string_view::npos;
  size_t BlankRunTo = 0;
  bool BlankRunBreaks = false;

  bool ForcedBreak() {
    if (!Forced) {
      if (!(Pos >= BlankRunFrom && Pos <= BlankRunTo)) {
        size_t i = Pos;
        while (i < S.size() && S[i] == ' ') ++i;
        BlankRunFrom = Pos;
        BlankRunTo = i;
        BlankRunBreaks = false;
        if (i < S.size() && S[i] == Conv.FEscape) {
          const size_t close = S.find(Conv.FEscape, i + 1);
          TEscape e;
          if (close != std::string_view::npos && close > i + 1 &&
              ReadEscape(S.substr(i + 1, close - i - 1), e) && (e.Code == fcSP || e.Code == fcBR))
            BlankRunBreaks = true;
        }
      }
      if (BlankRunBreaks) Forced = true;
    }
    return Forced;
  }
};

void TFTConverter::FullDecode(std::string_view S, std::string& result, int width,
                              const std::string& suffix) {
  TDecodeState state(*this, S, result, suffix, width);
  state.Run();
}

void TFTConverter::Encode(std::string_view S, std::string& result) const {
  result.clear();
  if (EncodesUnchanged(S)) {
    result.assign(S);
    return;
  }
  result.reserve(S.size() + S.size() / 4 + 8);
  size_t lineStart = 0;
  const char escape[4] = {FEscape, 0, 0, 0};
  for (size_t i = 0; i < S.size(); ++i) {
    const char c = S[i];
    const uint8_t kind = FEncodeClass[static_cast<unsigned char>(c)];
    if (kind == 0) {
      result += c;
    } else if (kind == 1) {
      char code;
      if (c == FTHighlightStart)
        code = 'H';
      else if (c == FTHighlightEnd)
        code = 'N';
      else if (c == FEscape)
        code = 'E';
      else if (c == FComponent)
        code = 'S';
      else if (c == FSubComponent)
        code = 'T';
      else if (c == FField)
        code = 'F';
      else
        code = 'R';
      result += FEscape;
      result += code;
      result += FEscape;
    } else if (c == '\n' && i > 0 && S[i - 1] == '\r') {
      // CR LF is one break
    } else if (c == '\r' || c == '\n') {
      result.append(escape, 1);
      result += ".br";
      result.append(escape, 1);
      lineStart = result.size();
    } else {  // TAB
      const size_t column = result.size() - lineStart;
      result.append(8 - column % 8, ' ');
    }
  }
}

std::string TFTConverter::Encode(std::string_view S) const {
  std::string result;
  Encode(S, result);
  return result;
}

std::string DecodeFT(std::string_view S, bool wordwrap, std::string_view errorLocation) {
  TFTConverter converter("|^~\\&", true);
  return converter.Decode(S, wordwrap, errorLocation);
}

std::string EncodeFT(std::string_view S) {
  TFTConverter converter("|^~\\&", true);
  return converter.Encode(S);
}

std::string StripEncodingSpecialChars(std::string_view S) {
  std::string result;
  result.reserve(S.size());
  for (char c : S)
    if (!(c == 2 || c == 3 || (c >= 14 && c <= 18))) result += c;
  return result;
}

std::string BalanceBoldcodes(std::string_view S) {
  std::string result;
  result.reserve(S.size() + 1);
  bool open = false;
  for (char c : S) {
    if (c == FTHighlightStart) {
      if (!open) {
        result += c;
        open = true;
      }
    } else if (c == FTHighlightEnd) {
      if (open) {
        result += c;
        open = false;
      }
    } else {
      result += c;
    }
  }
  if (open) result += FTHighlightEnd;
  return result;
}

}  // namespace kx
