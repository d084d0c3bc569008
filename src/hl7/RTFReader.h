// An event-driven RTF tokenizer for turning RTF reports into text: it collects
// plain text, recognises control words, control symbols and groups, tracks
// bold and italic through the group nesting, and skips destinations without
// body text (font and style tables, pictures, headers, footers, hidden text,
// "\*" destinations and configured words). Descendants convert by overriding
// its virtual operations. Unicode escapes, code pages and fonts are not
// interpreted; hex escapes are read as Windows-1252.
//
// Outside input: any text is read in time linear in its length; "\bin" counts
// are kept inside the document. A reader serves one thread at a time.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hl7/RTFCommon.h"

namespace kx::rtf_read {

// What a piece of output is: visible text, a zero-width marker, or a break.
enum class TOutputKind : uint8_t { Text = 0, Marker = 1, Break = 2 };

using TkxRTFCharState = TRTFCharState;

class TkxRTFReader {
 public:
  // ConfiguredSkipWords: further destinations to skip (the RTF/SKIP setting,
  // split by SplitSkipWords).
  explicit TkxRTFReader(const std::vector<std::string>& ConfiguredSkipWords = {});
  virtual ~TkxRTFReader() = default;
  TkxRTFReader(const TkxRTFReader&) = delete;
  TkxRTFReader& operator=(const TkxRTFReader&) = delete;

  // The words of a setting separated by blanks, ";", ",", ":" or "|".
  static std::vector<std::string> SplitSkipWords(const std::string& Value);

  void Parse(const std::string& RTF);
  void Output(const std::string& Text, TOutputKind Kind);
  void HandleControlWord(const std::string& Word, const std::string& Param);

 protected:
  virtual void HandleText(const std::string& Text) { Output(Text, TOutputKind::Text); }
  virtual void BeforeOutput(const std::string& /*Text*/, TOutputKind /*Kind*/) {}
  // False lets DefaultControl handle the word.
  virtual bool HandleControl(const std::string& /*Word*/, const std::string& /*Param*/) {
    return false;
  }
  virtual void CharStateChanged(const TkxRTFCharState& /*Old*/, const TkxRTFCharState& /*New*/) {}
  virtual void OutputText(const std::string& /*Text*/, TOutputKind /*Kind*/) {}
  virtual void GroupOpen();
  virtual void GroupClose();
  virtual void OutputSkipped(const std::string& /*Text*/, TOutputKind /*Kind*/) {}
  virtual void SkippedControl(const std::string& /*Word*/, const std::string& /*Param*/) {}
  virtual void SkipChanged(bool /*Skipping*/) {}
  virtual void GroupClosed(int /*Depth*/) {}
  void DefaultControl(const std::string& Word, const std::string& Param);
  // Ends the parse at once (no final flush).
  void Stop() { FState = kStop; }

  int Depth() const { return FDepth; }
  bool Skipping() const { return FSkipping; }
  const TkxRTFCharState& CharState() const { return FCharState; }
  // Free for descendants; 0 at the start of every parse.
  uint8_t FMarker = 0;

 private:
  enum TState : int { kText = 0, kWord = 1, kParam = 2, kStop = 3 };

  void AppendText(char c);
  void FlushText();
  void TextCharacter(char c);
  void WordCharacter(char c);
  void ParamCharacter(char c);
  void SetCharState(const TkxRTFCharState& Value);
  // The delimiter ending a control word: a blank is part of the word; any
  // other character (not a brace, backslash or line break) is text.
  void KeepDelimiter(char c);

  std::string FTextBuffer;
  std::string FSource;
  size_t FPosition = 0;
  int FDepth = 0;
  int FState = kText;
  TkxRTFCharState FCharState;
  std::vector<TkxRTFCharState> FStateStack;
  std::string FWord;
  std::string FParam;
  bool FSkipping = false;
  int FSkipDepth = 0;
  std::set<std::string> FSkipList;  // lower case
};

}  // namespace kx::rtf_read
