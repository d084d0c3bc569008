#include "parsers/ObjectLexYacc.h"

#include "platform/SysUtils.h"

namespace kx {

TOOLexer::TOOLexer() : FInputFile(stdin), FOutputFile(stdout) {
  Reset();
}

void TOOLexer::SetInput(std::optional<std::string_view> text) {
  FInput.clear();
  FOutput.clear();
  FPosition = 0;
  if (text) {
    FStringInput = true;
    FInput.assign(*text);
    FLineNo = 0;
    FColNo = 0;
  } else {
    FStringInput = false;
  }
}

char TOOLexer::GetChar() {
  if (FStringInput) {
    if (FPosition >= FInput.size()) return 0;
    const char c = FInput[FPosition++];
    if (c == '\n') {
      ++FLineNo;
      FColNo = 1;
    } else if (c == '\t') {
      FColNo += 8;
    } else if (c != '\r') {
      ++FColNo;
    }
    return c;
  }
  if (FPutBack.empty() && FInputFile) {
    // The next console line, with its line feed, goes into the put-back stack reversed.
    std::string line;
    int c;
    bool any = false;
    while ((c = std::fgetc(FInputFile)) != EOF) {
      any = true;
      if (c == '\n') break;
      line += static_cast<char>(c);
    }
    if (any) {
      ++FLineNo;
      FColNo = 1;
      FLine = line;
      FPutBack.assign(line.rbegin(), line.rend());
      FPutBack.insert(FPutBack.begin(), '\n');
    }
  }
  if (FPutBack.empty()) return 0;
  const char c = FPutBack.back();
  FPutBack.pop_back();
  ++FColNo;
  return c;
}

void TOOLexer::RecountColumn() {
  // The column after the character before FPosition: counted from the start of its line.
  size_t start = FPosition;
  while (start > 0 && FInput[start - 1] != '\n') --start;
  int column = start == 0 ? 0 : 1;
  for (size_t i = start; i < FPosition; ++i) {
    if (FInput[i] == '\t')
      column += 8;
    else if (FInput[i] != '\r')
      ++column;
  }
  FColNo = column;
}

void TOOLexer::UngetChar(char c) {
  if (FStringInput) {
    if (FPosition == 0) return;
    --FPosition;
    if (FInput[FPosition] == '\n') {
      --FLineNo;
      RecountColumn();
    } else {
      RecountColumn();
    }
    return;
  }
  if (FPutBack.size() >= kMaxPutBack) Fatal("input buffer overflow");
  FPutBack.push_back(c);
  if (FColNo > 0) --FColNo;
}

void TOOLexer::PutChar(char c) {
  if (c == 0) return;
  if (FStringInput) {
    if (c == '\n')
      FOutput += "\r\n";
    else
      FOutput += c;
    return;
  }
  if (FOutputFile) std::fputc(c, FOutputFile);
}

char TOOLexer::ScanChar() {
  const char c = GetChar();
  if (c != 0) FText += c;
  return c;
}

void TOOLexer::NewToken() {
  if (FLastChar != 0) FBol = FLastChar == '\n';
  FState = FStartState + (FBol ? 1 : 0);
  FText = std::move(FKeepText);
  FKeepText.clear();
  FMatchStack.clear();
  FDone = false;
}

void TOOLexer::MarkRule(int rule) {
  if (rule < 1 || rule > kMaxRules) Fatal("too many rules");
  FMatchLength[static_cast<size_t>(rule)] = static_cast<int>(FText.size());
}

void TOOLexer::PushMatch(int rule) {
  if (FMatchStack.size() >= kMaxMatches) Fatal("match stack overflow");
  FMatchStack.push_back(rule);
}

bool TOOLexer::FindMatch(int& rule) {
  FReject = false;
  auto recorded = [this](int r) {
    return r >= 1 && r <= kMaxRules && FMatchLength[static_cast<size_t>(r)] > 0;
  };
  while (!FMatchStack.empty() && !recorded(FMatchStack.back())) FMatchStack.pop_back();
  if (FMatchStack.empty()) {
    Less(0);
    FLastChar = 0;
    return false;
  }
  FSavedLength = static_cast<int>(FText.size());
  rule = FMatchStack.back();
  Less(FMatchLength[static_cast<size_t>(rule)]);
  FMatchLength[static_cast<size_t>(rule)] = 0;
  FLastChar = FText.empty() ? 0 : FText.back();
  return true;
}

void TOOLexer::Less(int n) {
  if (n < 0) n = 0;
  while (static_cast<int>(FText.size()) > n) {
    const char c = FText.back();
    FText.pop_back();
    UngetChar(c);
  }
}

bool TOOLexer::DefaultAction() {
  FReject = false;
  const char c = GetChar();
  FLastChar = c;
  if (c != 0) {
    PutChar(c);
    return true;
  }
  FBol = true;
  return false;
}

void TOOLexer::Return(int value) {
  FReturnValue = value;
  FDone = true;
}

void TOOLexer::ReturnChar(char c) {
  FReturnValue = static_cast<unsigned char>(c);
  FDone = true;
}

void TOOLexer::Start(int state) {
  FStartState = state;
}

void TOOLexer::Reset() {
  FPutBack.clear();
  FStartState = 0;
  FBol = true;
  FLastChar = 0;
  FText.clear();
  FKeepText.clear();
  if (FStringInput) {
    FInput.clear();
    FPosition = 0;
    FOutput.clear();
  }
}

bool TOOLexer::Wrap() {
  // The console streams belong to the process: the lexer stops using them
  // rather than closing them.
  FInputFile = nullptr;
  FOutputFile = nullptr;
  return true;
}

void TOOLexer::Fatal(const std::string& message) {
  throw EOOLexerException("LexLib: " + ClassName() + " " + message);
}

void TOOYacc::Error(const std::string& message) {
  FErrorText = message;
  if (FLexer) {
    FErrorText += " Line:" + IntToStr(FLexer->LineNo() + 1) + " Col: " + IntToStr(FLexer->ColNo()) +
                  " Token: " + FLexer->Text();
  }
  throw EYaccException(FErrorText);
}

}  // namespace kx
