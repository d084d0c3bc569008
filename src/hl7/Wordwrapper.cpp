#include "hl7/Wordwrapper.h"

#include "core/object/InterfacedObject.h"
#include "hl7/HL7FTConverter.h"
#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

namespace {

constexpr const char* kWordwrapUnit = "lib\\util\\kxWordwrapText";

bool IsBreak(char c) {
  return c == '\r' || c == '\n';
}

bool EndsWord(char c) {
  return c == ' ' || IsBreak(c);
}

// Line breaks become one blank where text follows; at the end they vanish.
std::string CollapseLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!IsBreak(c)) {
      result += c;
    } else if (i + 1 < text.size() && !EndsWord(text[i + 1])) {
      result += ' ';
    }
  }
  return result;
}

bool HasVisibleText(const std::string& line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) > ' ') return true;
  return false;
}

class TkxWordwrapper : public TkxInterfacedObject, public virtual IWordwrapper {
 public:
  TkxWordwrapper(std::string text, const TCharacterSet& invisible, int width)
      : FText(std::move(text)), FInvisible(invisible), FWidth(width) {}

  void Wrap(TStrings& Lines, bool CollapseBreaks) override {
    if (FText.empty()) return;
    if (CollapseBreaks) FText = CollapseLineBreaks(FText);
    if (VisibleLength(0, FText.size()) <= static_cast<size_t>(FWidth)) {
      Lines.Add(FText);
      return;
    }
    FLine.clear();
    FLine.reserve(static_cast<size_t>(FWidth) + 20);
    FLineCount = 0;
    FPosition = 0;
    // The visible length of the word at FWordStart, kept across breaks so that
    // a long word is measured once, not once per line.
    size_t wordStart = std::string::npos;
    size_t wordLength = 0;
    while (FPosition < FText.size()) {
      const char c = FText[FPosition];
      if (Invisible(c)) {
        FLine += c;
        ++FPosition;
      } else if (IsBreak(c)) {
        FLineCount = 0;
        if (c == '\r') AddLine(Lines);
        ++FPosition;
      } else if (c == ' ') {
        if (FLineCount < FWidth) {
          FLine += c;
          ++FLineCount;
        }
        ++FPosition;
      } else {
        if (wordStart != FPosition) {
          wordStart = FPosition;
          size_t end = FPosition;
          while (end < FText.size() && !EndsWord(FText[end])) ++end;
          wordLength = VisibleLength(FPosition, end);
        }
        if (FLineCount + static_cast<int>(wordLength) > FWidth) {
          wordLength -= BreakLine(Lines, wordLength);
          wordStart = FPosition;
          continue;
        }
        while (FPosition < FText.size() && !EndsWord(FText[FPosition])) {
          if (!Invisible(FText[FPosition])) ++FLineCount;
          FLine += FText[FPosition++];
        }
      }
    }
    if (HasVisibleText(FLine)) Lines.Add(FLine);
  }

 private:
  bool Invisible(char c) const { return FInvisible.test(static_cast<unsigned char>(c)); }

  size_t VisibleLength(size_t from, size_t to) const {
    size_t count = 0;
    for (size_t i = from; i < to; ++i)
      if (!Invisible(FText[i])) ++count;
    return count;
  }

  void AddLine(TStrings& lines) {
    lines.Add(FLine);
    FLine.clear();
    FLineCount = 0;
  }

  // Ends the line before the word of wordLength visible characters, moving a
  // hyphenated part of a long word onto it when there is room. Answers the
  // number of visible characters moved.
  size_t BreakLine(TStrings& lines, size_t wordLength) {
    size_t visibleMoved = 0;
    if (FWidth - FLineCount > 5 && wordLength > 10) {
      for (size_t k = 0; k < wordLength - 4 && FLineCount < FWidth; ++k) {
        const char c = FText[FPosition++];
        if (!Invisible(c)) ++visibleMoved;
        FLine += c;
        ++FLineCount;
      }
      FLine += '-';
    }
    AddLine(lines);
    return visibleMoved;
  }

  std::string FText;
  TCharacterSet FInvisible;
  int FWidth;
  size_t FPosition = 0;
  int FLineCount = 0;
  std::string FLine;
};

}  // namespace

IWordwrapperPtr CreateWordwrapper(const std::string& Text, const TCharacterSet& Invisible,
                                  int Width) {
  Assert(Width > 10, "Line length must be > 10 chars", kWordwrapUnit, __LINE__);
  return TkxInterfacedObject::Create<TkxWordwrapper>(Text, Invisible, Width);
}

std::string WrapText(const std::string& Text, int Width) {
  if (Text.size() <= static_cast<size_t>(Width)) return Text;
  TCharacterSet invisible;
  invisible.set(static_cast<unsigned char>(FTHighlightStart));
  invisible.set(static_cast<unsigned char>(FTHighlightEnd));
  TStringList lines;
  CreateWordwrapper(Text, invisible, Width)->Wrap(lines, false);
  std::string result;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) result += "\r\n";
    result += lines[i];
  }
  return result;
}

}  // namespace kx
