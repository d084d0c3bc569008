// The run time of the lexers and parsers that are generated as program code
// (the archetype and terminology expression grammars): the scanner state and
// the primitives a generated scanning routine calls (TOOLexer), the parser's
// link to its lexer and its error report (TOOYacc), and their common base.
// Input comes from a string (or the console), output goes to a string, and
// line and column are counted for error messages. One object per parse; not
// thread safe.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "platform/Interface.h"

namespace kx {

class EOOLexerException : public Exception {
  using Exception::Exception;
};
class EYaccException : public Exception {
  using Exception::Exception;
};

class TLexerParserBase : public TObject {
 public:
  // The generated lexer's scan for the next token, or the generated parser's parse.
  virtual int Run() = 0;
};

class TOOLexer : public TLexerParserBase {
 public:
  static constexpr int kMaxRules = 256;
  static constexpr size_t kMaxMatches = 1024;
  static constexpr size_t kMaxPutBack = 2048;

  // Console input and output, empty string input, line 0.
  TOOLexer();

  // Empties the input string and the output; a text switches to string input
  // at its start (line 0, column 0), nothing switches back to console input.
  void SetInput(std::optional<std::string_view> text);
  // The next input character; 0 at the end of the input.
  char GetChar();
  void UngetChar(char c);
  // Writes to the output; 0 writes nothing.
  void PutChar(char c);
  // GetChar, appended to the token text.
  char ScanChar();
  void NewToken();
  void MarkRule(int rule);
  void PushMatch(int rule);
  [[nodiscard]] bool FindMatch(int& rule);
  // Keeps the first n characters of the token text and puts the rest back.
  void Less(int n);
  [[nodiscard]] bool DefaultAction();
  void Return(int value);
  void ReturnChar(char c);
  void Start(int state);
  void Reset();
  bool Wrap();
  // Raises EOOLexerException "LexLib: <class> <message>".
  [[noreturn]] void Fatal(const std::string& message);

  const std::string& Text() const { return FText; }
  void SetText(std::string text) { FText = std::move(text); }
  // The text kept for the next token ("more").
  void SetKeepText(std::string text) { FKeepText = std::move(text); }
  int LineNo() const { return FLineNo; }
  int ColNo() const { return FColNo; }
  int StartState() const { return FStartState; }
  bool BeginningOfLine() const { return FBol; }
  int ScanState() const { return FState; }
  char LastChar() const { return FLastChar; }
  bool Reject() const { return FReject; }
  void SetReject(bool value) { FReject = value; }
  int ReturnValue() const { return FReturnValue; }
  bool Done() const { return FDone; }
  int SavedLength() const { return FSavedLength; }
  // The output written in string mode (line feeds as CR LF).
  const std::string& Output() const { return FOutput; }

 private:
  void RecountColumn();

  std::FILE* FInputFile;
  std::FILE* FOutputFile;
  std::string FLine;
  int FLineNo = 0;
  int FColNo = 0;
  std::string FText;
  std::string FKeepText;
  int FStartState = 0;
  bool FBol = true;
  int FState = 0;
  std::vector<int> FMatchStack;
  std::array<int, kMaxRules + 1> FMatchLength{};
  int FSavedLength = 0;
  std::string FPutBack;  // a stack: the last character is delivered first
  char FLastChar = 0;
  bool FReject = false;
  int FReturnValue = 0;
  bool FDone = false;
  bool FStringInput = false;
  std::string FInput;
  size_t FPosition = 0;
  std::string FOutput;
};

class TOOYacc : public TLexerParserBase {
 public:
  explicit TOOYacc(TOOLexer* lexer) : FLexer(lexer) {}
  const std::string& ErrorText() const { return FErrorText; }
  // Raises EYaccException "<message> Line:<line+1> Col: <column> Token: <token text>".
  [[noreturn]] void Error(const std::string& message);
  TOOLexer* Lexer() const { return FLexer; }

 private:
  TOOLexer* FLexer;
  std::string FErrorText;
};

}  // namespace kx
