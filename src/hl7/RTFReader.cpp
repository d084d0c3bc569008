#include "hl7/RTFReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx::rtf_read {

namespace {

constexpr size_t kTextBufferSize = 512;

bool IsControlSymbol(char c) {
  return c == '\n' || c == '\r' || c == '-' || c == '\\' || c == '_' || c == '{' || c == '}' ||
         c == '~';
}

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The character of a Windows-1252 byte given as two hex digits, in UTF-8.
std::string HexCharacter(const std::string& digits) {
  unsigned value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return "?";
  const char byte = static_cast<char>(value);
  std::string text;
  if (!TryConvertCharset(std::string_view(&byte, 1), "WINDOWS-1252", "UTF-8", text)) return "?";
  return text;
}

}  // namespace

TkxRTFReader::TkxRTFReader(const std::vector<std::string>& ConfiguredSkipWords) {
  for (const char* word : {"fonttbl", "stylesheet", "pict", "nonshppict", "footer", "header",
                           "headerl", "headerr", "headerf", "footerl", "footerr", "footerf", "v"})
    FSkipList.insert(word);
  for (const auto& word : ConfiguredSkipWords)
    if (!Trim(word).empty()) FSkipList.insert(Lower(Trim(word)));
}

std::vector<std::string> TkxRTFReader::SplitSkipWords(const std::string& Value) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i <= Value.size(); ++i) {
    const char c = i < Value.size() ? Value[i] : ' ';
    if (c == ' ' || c == ';' || c == ',' || c == ':' || c == '|') {
      const std::string trimmed = Trim(word);
      if (!trimmed.empty()) words.push_back(trimmed);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

void TkxRTFReader::AppendText(char c) {
  FTextBuffer += c;
  if (FTextBuffer.size() >= kTextBufferSize) FlushText();
}

void TkxRTFReader::FlushText() {
  if (FTextBuffer.empty()) return;
  std::string text;
  text.swap(FTextBuffer);
  HandleText(text);
}

void TkxRTFReader::Output(const std::string& Text, TOutputKind Kind) {
  BeforeOutput(Text, Kind);
  if (FSkipping)
    OutputSkipped(Text, Kind);
  else
    OutputText(Text, Kind);
}

void TkxRTFReader::Parse(const std::string& RTF) {
  // Bullets become a "." after the Unicode word, which itself is ignored.
  constexpr TReplaceFlags kEveryCase = rfReplaceAll | rfIgnoreCase;
  FSource = StringReplace(StringReplace(RTF, "u8226 ?", "u8226 .", kEveryCase), "\\tab\\bullet",
                          "\\tab .", kEveryCase);
  FMarker = 0;
  FState = kText;
  FPosition = 0;
  FDepth = 0;
  FSkipDepth = 0;
  FSkipping = false;
  FWord.clear();
  FParam.clear();
  FTextBuffer.clear();
  FStateStack.clear();
  for (; FPosition < FSource.size(); ++FPosition) {
    const char c = FSource[FPosition];
    if (c == '\0') continue;
    switch (FState) {
      case kText:
        TextCharacter(c);
        break;
      case kWord:
        WordCharacter(c);
        break;
      case kParam:
        ParamCharacter(c);
        break;
      default:
        return;
    }
    if (FState == kStop) return;
  }
  FlushText();
}

void TkxRTFReader::TextCharacter(char c) {
  switch (c) {
    case '\r':
    case '\n':
      break;
    case '\\':
      FlushText();
      FState = kWord;
      break;
    case '{':
      FlushText();
      GroupOpen();
      break;
    case '}':
      FlushText();
      GroupClose();
      break;
    default:
      AppendText(c);
  }
}

void TkxRTFReader::KeepDelimiter(char c) {
  if (c != ' ' && c != '\\' && c != '{' && c != '}' && c != '\r' && c != '\n') AppendText(c);
}

void TkxRTFReader::WordCharacter(char c) {
  if (FWord.empty() && c == '\'') {
    // A hex escape: the two characters after the apostrophe.
    const std::string digits = FSource.substr(FPosition + 1, 2);
    FState = kText;
    HandleControlWord("'", digits);
    FPosition += digits.size();
    return;
  }
  if (FWord.empty() && IsControlSymbol(c)) {
    FState = kText;
    HandleControlWord(std::string(1, c), {});
    return;
  }
  if (c == '\'' || c == '-' || (c >= '0' && c <= '9')) {
    FState = kParam;
    FParam.assign(1, c);
    return;
  }
  if (c == '*' || IsLetterOrDigit(c)) {
    FWord += c;
    return;
  }
  const std::string word = std::move(FWord);
  FWord.clear();
  FState = kText;
  HandleControlWord(word, {});
  if (FState == kStop) return;
  // A backslash delimiter starts the next control word at once.
  if (c == '\\') FState = kWord;
  if (c == '{') GroupOpen();
  if (c == '}') GroupClose();
  KeepDelimiter(c);
}

void TkxRTFReader::ParamCharacter(char c) {
  if (c == '\\') {
    const std::string word = std::move(FWord);
    const std::string param = std::move(FParam);
    FWord.clear();
    FParam.clear();
    FState = kWord;
    HandleControlWord(word, param);
    return;
  }
  if (c == '\'' || c == '-' || (c >= '0' && c <= '9')) {
    FParam += c;
    return;
  }
  const std::string word = std::move(FWord);
  const std::string param = std::move(FParam);
  FWord.clear();
  FParam.clear();
  FState = kText;
  HandleControlWord(word, param);
  if (FState == kStop) return;
  if (c == '{') GroupOpen();
  if (c == '}') GroupClose();
  KeepDelimiter(c);
}

void TkxRTFReader::HandleControlWord(const std::string& Word, const std::string& Param) {
  if (Word == "bin") {
    // The data after the delimiter is passed over, never past the document.
    long long count = 0;
    const auto [end, error] = std::from_chars(Param.data(), Param.data() + Param.size(), count);
    if (error == std::errc::invalid_argument || end != Param.data() + Param.size())
      throw EConvertError("'" + Param + "' is not a valid integer value");
    const size_t available = FSource.size() - FPosition - 1;
    size_t skip = 0;
    if (error == std::errc::result_out_of_range)
      skip = Param[0] == '-' ? 0 : available;
    else if (count > 0)
      skip = std::min<size_t>(static_cast<size_t>(count), available);
    FPosition += skip;
    return;
  }
  if (FSkipping) {
    SkippedControl(Word, Param);
    return;
  }
  if (!HandleControl(Word, Param)) DefaultControl(Word, Param);
}

void TkxRTFReader::SetCharState(const TkxRTFCharState& Value) {
  if (Value == FCharState) return;
  const TkxRTFCharState old = FCharState;
  FCharState = Value;
  CharStateChanged(old, FCharState);
}

void TkxRTFReader::DefaultControl(const std::string& Word, const std::string& Param) {
  if (Word.size() == 1 && Param.empty() && IsControlSymbol(Word[0])) {
    char c = Word[0];
    if (c == '\n' || c == '\r') {
      HandleControlWord("par", {});
      return;
    }
    if (c == '_') c = '-';
    if (c == '~') c = ' ';
    FTextBuffer.assign(1, c);
    FState = kText;
    return;
  }
  const std::string word = Lower(Word);
  TkxRTFCharState formatting = FCharState;
  if (ApplyRTFCharFormatting(word, Param, formatting)) {
    SetCharState(formatting);
  } else if (const char* text = RTFWordText(word)) {
    Output(text, TOutputKind::Text);
  } else if (word == "'") {
    Output(HexCharacter(Param), TOutputKind::Text);
  } else if (word == "par") {
    Output("\r\n", TOutputKind::Break);
    Output("\r\n", TOutputKind::Break);
  } else if (word == "line") {
    Output("\n\r", TOutputKind::Break);
  } else if (word == "page") {
    Output("\r\n\r\n", TOutputKind::Break);
  } else if (word == "*" || word == "info" || word == "annotation" || FSkipList.count(word)) {
    FSkipping = true;
    if (FSkipDepth == 0) FSkipDepth = FDepth;
    FState = kText;
    SkipChanged(true);
  }
}

void TkxRTFReader::GroupOpen() {
  ++FDepth;
  FStateStack.push_back(FCharState);
}

void TkxRTFReader::GroupClose() {
  if (FDepth == 0 || FStateStack.empty()) return;  // an unbalanced "}" is ignored
  const TkxRTFCharState restored = FStateStack.back();
  FStateStack.pop_back();
  SetCharState(restored);
  --FDepth;
  if (FSkipDepth != 0 && FDepth < FSkipDepth) {
    FlushText();
    FSkipping = false;
    SkipChanged(false);
    FSkipDepth = 0;
  }
  GroupClosed(FDepth);
}

}  // namespace kx::rtf_read
