#include "hl7/RTFRewriter.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/digests/Base64.h"
#include "hl7/HL7Decoder.h"

namespace kx {

namespace rtf_rewrite {

namespace {

constexpr const char* kRTFParserUnit = "lib\\util\\kxRTFParser";
// Plain text is handed on in pieces of at most this many characters.
constexpr size_t kTextBufferSize = 512;

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The parameter as a number; Default when it is none.
int ParamValue(const std::string& param, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(param.data(), param.data() + param.size(), value);
  if (error != std::errc() || end != param.data() + param.size()) return fallback;
  return value;
}

// The byte count of "\bin": negative counts read nothing, and a count too large
// for a number reads everything that is left.
size_t BinaryCount(const std::string& param, size_t available) {
  long long value = 0;
  const auto [end, error] = std::from_chars(param.data(), param.data() + param.size(), value);
  if (error == std::errc::result_out_of_range) return param[0] == '-' ? 0 : available;
  if (error != std::errc() || value <= 0) return 0;
  return static_cast<unsigned long long>(value) < available ? static_cast<size_t>(value)
                                                            : available;
}

}  // namespace

// ---------------------------------------------------------------------------
// TkxRTFFormField

void TkxRTFFormField::Reset() {
  Entries.clear();
  TypeCode = -1;
  ResultIndex = -1;
  Active = true;
}

void TkxRTFFormField::AddEntry(const std::string& Text) {
  Entries.push_back(Text);
  ExpectEntry = false;
}

bool TkxRTFFormField::HasResult() const {
  return static_cast<int>(Entries.size()) == ResultIndex + 1;
}

std::string TkxRTFFormField::GetResult() {
  Active = false;
  if (ResultIndex < 0 || ResultIndex >= static_cast<int>(Entries.size())) return {};
  return Entries[static_cast<size_t>(ResultIndex)];
}

// ---------------------------------------------------------------------------
// TkxRTFReader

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

bool TkxRTFReader::NoGroupFollows() const {
  return FSource.find('{', FPosition) == std::string::npos;
}

void TkxRTFReader::Parse(const std::string& Text) {
  FSource = Text;
  FState = kText;
  FPosition = 0;
  FDepth = 0;
  FTextBuffer.clear();
  FSideBuffer.clear();
  FName.clear();
  for (; FPosition < FSource.size(); ++FPosition) {
    const char c = FSource[FPosition];
    switch (FState) {
      case kText:
      case kStarText:
        TextCharacter(c);
        break;
      case kName:
      case kStarName:
        NameCharacter(c);
        break;
      case kParam:
      case kStarParam:
        ParamCharacter(c);
        break;
      case kSkip:
        if (c == '{')
          GroupOpen();
        else if (c == '}')
          GroupClose();
        break;
      default:
        return;  // kStop: whatever follows the document is never read
    }
    if (FState == kStop) return;
  }
  FlushText();
}

void TkxRTFReader::TextCharacter(char c) {
  switch (c) {
    case '\r':
    case '\n':
      FlushText();
      HandleChar(c);
      break;
    case '\\':
      FlushText();
      FSideBuffer.clear();
      FName.clear();
      if (FState == kStarText) {
        FState = kStarName;
        FTextBuffer.clear();
      } else {
        FState = kName;
      }
      break;
    case '{':
      FlushText();
      FSideBuffer.clear();
      GroupOpen();
      break;
    case '}':
      if (FFormField.ExpectEntry) {
        FFormField.AddEntry(FSideBuffer);
        if (FFormField.HasResult()) OutputText(FFormField.GetResult());
        FSideBuffer.clear();
      } else if (FState == kText) {
        FlushText();
      }
      GroupClose();
      break;
    default:
      if (FFormField.ExpectEntry)
        FSideBuffer += c;
      else if (FState == kText)
        AppendText(c);
  }
}

void TkxRTFReader::NameCharacter(char c) {
  const int back = FState == kName ? kText : kStarText;
  if (FState == kName && FName.empty() &&
      (c == '\n' || c == '\r' || c == '-' || c == '\\' || c == '_' || c == '{' || c == '}' ||
       c == '~')) {
    FState = back;
    HandleControlWord(std::string(1, c), {});
    return;
  }
  if (c == '*' || IsLetter(c)) {
    FName += c;
    return;
  }
  FWord = FName;
  FName.clear();
  if (c == '-' || IsAsciiDigit(c)) {
    FState = FState == kName ? kParam : kStarParam;
    FName += c;
    return;
  }
  HandleControlWord(FWord, {});
  if (c == '{') GroupOpen();
  if (c == '}') GroupClose();
  if (FState == kSkip || FState == kStop || c == '\\') return;
  FState = back;
  if (c != '{' && c != '}') HandleChar(c);
}

void TkxRTFReader::ParamCharacter(char c) {
  if (c == '-' || IsAsciiDigit(c)) {
    FName += c;
    return;
  }
  FParam = FName;
  FName.clear();
  if (c == '\\') {
    FState = FState == kParam ? kName : kStarName;
    HandleControlWord(FWord, FParam);
    return;
  }
  const int back = FState == kParam ? kText : kStarText;
  HandleControlWord(FWord, FParam);
  if (c == '{') GroupOpen();
  if (c == '}') GroupClose();
  // A word that began skipping, or the close of the document, keeps its state.
  if (FState == kSkip || FState == kStop) return;
  FState = back;
  if (c != '{' && c != '}') HandleChar(c);
}

void TkxRTFReader::HandleControlWord(const std::string& Word, const std::string& Param) {
  if (!HandleControl(Word, Param)) DefaultControl(Word, Param);
}

void TkxRTFReader::SetCharState(const TkxRTFCharState& Value) {
  if (Value == FCharState) return;
  const TkxRTFCharState old = FCharState;
  FCharState = Value;
  CharStateChanged(old, FCharState);
}

void TkxRTFReader::DefaultControl(const std::string& Word, const std::string& Param) {
  if (Word.size() == 1 && Param.empty() && !IsLetter(Word[0]) && Word[0] != '*') {
    char c = Word[0];
    if (c == '\n' || c == '\r') {
      HandleControlWord("par", {});
      return;
    }
    if (c == '_') c = '-';
    if (c == '~') c = ' ';
    FTextBuffer.assign(1, c);
    FSideBuffer.assign(1, c);
    if (FState != kStarText) FState = kText;
    return;
  }
  TkxRTFCharState formatting = FCharState;
  if (ApplyRTFCharFormatting(Word, Param, formatting)) {
    SetCharState(formatting);
  } else if (const char* text = RTFWordText(Word)) {
    OutputText(text);
  } else if (Word == "par") {
    OutputText("\n\r\n\r");
  } else if (Word == "line") {
    OutputText("\n\r");
  } else if (Word == "page") {
    OutputText("\r\n\r\n");
  } else if (Word == "formfield") {
    FFormField.Reset();
  } else if (Word == "fftype") {
    FFormField.TypeCode = ParamValue(Param, -1);
  } else if (Word == "ffres") {
    FFormField.ResultIndex = ParamValue(Param, -1);
  } else if (Word == "ffl") {
    FFormField.ExpectEntry = true;
  } else if (Word == "fonttbl" || Word == "stylesheet" || Word == "info" || Word == "nonshppict" ||
             Word == "pict") {
    if (FStarDepths.empty()) {
      FTextBuffer.clear();
      FState = kSkip;
      FSkipDepth = FDepth;
    }
  } else if (Word == "*") {
    FTextBuffer.clear();
    FState = kStarName;
    FStarDepths.push_back(FDepth);
  } else if (Word == "bin") {
    // The data follows the delimiter; a negative count reads nothing and a
    // count past the end stops at the end.
    const size_t n = BinaryCount(Param, FSource.size() - FPosition - 1);
    HandleBinary(std::string_view(FSource).substr(FPosition + 1, n));
    FPosition += n;
  }
}

void TkxRTFReader::GroupOpen() {
  ++FDepth;
  FTextBuffer.clear();
  FSideBuffer.clear();
  if (FState != kSkip) FStateStack.push_back(FCharState);
}

void TkxRTFReader::GroupClose() {
  Assert(FDepth > 0, "Unbalanced \"}\" in RTF", kRTFParserUnit, __LINE__);
  if (!FStarDepths.empty() && FStarDepths.back() == FDepth) {
    // The end of a "\*" destination: its text was dropped; the formatting saved
    // at its open is discarded, not restored.
    FStarDepths.pop_back();
    FState = FStarDepths.empty() ? kText : kStarText;
    if (!FStateStack.empty()) FStateStack.pop_back();
  } else if (FState != kSkip || FDepth == FSkipDepth) {
    if (FState == kSkip) FState = kText;
    if (!FStateStack.empty()) {
      const TkxRTFCharState saved = FStateStack.back();
      FStateStack.pop_back();
      SetCharState(saved);
    }
  }
  --FDepth;
  if (FDepth == 0 && NoGroupFollows()) FState = kStop;
}

// ---------------------------------------------------------------------------
// Converters

std::string TkxRTFConverter::Convert(const std::string& RTF) {
  FResult.clear();
  FResult.reserve(RTF.size() + 4096);
  Parse(RTF);
  std::string result;
  result.swap(FResult);
  return result;
}

bool TkxRTF_Bin2Ascii::HandleControl(const std::string& Word, const std::string& Param) {
  if (Word == "bin") return false;
  FResult += '\\';
  FResult += Word;
  FResult += Param;
  return true;
}

void TkxRTF_Bin2Ascii::HandleBinary(std::string_view Data) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : Data) {
    const auto byte = static_cast<unsigned char>(c);
    FResult += kHex[byte >> 4];
    FResult += kHex[byte & 0x0F];
  }
}

void TkxRTF_Bin2Ascii::GroupOpen() {
  TkxRTFConverter::GroupOpen();
  FResult += '{';
}

void TkxRTF_Bin2Ascii::GroupClose() {
  TkxRTFConverter::GroupClose();
  FResult += '}';
}

bool TRemoveNonDisplayingImagesFromRTF::HandleControl(const std::string& Word,
                                                      const std::string& Param) {
  if (Word == "nonshppict") return false;
  return TkxRTF_Bin2Ascii::HandleControl(Word, Param);
}

void TAddMessageBrandingToRTF::GroupClose() {
  TkxRTFConverter::GroupClose();
  if (State() == kStop && !FBranded) {
    FResult += kBranding;
    FBranded = true;
  }
  FResult += '}';
}

}  // namespace rtf_rewrite

// ---------------------------------------------------------------------------
// THL7RTFToAsciiHexConverter

namespace {

std::string ValueAt(IHL7Message& m, int field, int rep, int comp) {
  m.SetHL7Field(field);
  m.SetHL7RepeatNo(rep);
  m.SetHL7Component(comp);
  m.SetHL7SubComponent(0);
  return m.GetValue();
}

bool SameText(const std::string& a, const char* b) {
  const size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

int THL7RTFToAsciiHexConverter::ConvertMessage(IHL7Message& Message) {
  THL7Position saved;
  Message.SavePosition(saved);
  int converted = 0;
  for (int32_t i = 0; i < Message.SegmentCount(); ++i) {
    if (Message.SegmentName(i) != "OBX") continue;
    Message.SetSegmentIndex(i);
    if (ValueAt(Message, 2, 1, 0) != "ED") continue;
    const bool rtfIdentifier = ValueAt(Message, 3, 1, 1) == "RTF";
    const std::string type = ValueAt(Message, 5, 1, 2);
    const bool rtfSubtype = ValueAt(Message, 5, 1, 3) == "RTF" && (type == "FT" || type == "text");
    if (!rtfIdentifier && !rtfSubtype) continue;
    if (!SameText(ValueAt(Message, 5, 1, 4), "Base64")) continue;
    const std::string data = ValueAt(Message, 5, 1, 5);
    rtf_rewrite::TkxRTF_Bin2Ascii converter;
    Message.SetHL7Component(5);
    Message.SetValue(Base64Encode(converter.Convert(Base64DecodeToString(data))));
    ++converted;
  }
  Message.RestorePosition(saved);
  return converted;
}

std::string THL7RTFToAsciiHexConverter::ConvertMessageText(const std::string& Text) {
  auto message = THL7_Message::Create();
  message->SetReadDelimitors(true);
  message->SetHL7MessageString(Text);
  ConvertMessage(*message);
  return message->GetHL7MessageString();
}

}  // namespace kx
