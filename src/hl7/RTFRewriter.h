// Converters that copy an RTF document while changing one thing: binary
// picture data ("\bin") becomes hexadecimal text, so that the document is
// 7-bit text that survives HL7 transport; optionally the pictures kept only
// for old readers ("nonshppict") are dropped, or a branding line is added.
// They stand on a small RTF tokenizer of their own (TkxRTFReader), separate
// from the reader that turns RTF into report text.
//
// A reader or converter serves one thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hl7/RTFCommon.h"

#include "platform/Exception.h"

namespace kx {

class IHL7Message;

namespace rtf_rewrite {

using TkxRTFCharState = TRTFCharState;

// The form field being read: its list entries and the selected one.
class TkxRTFFormField {
 public:
  void Reset();
  void AddEntry(const std::string& Text);
  // True when the entry just added is the selected one.
  bool HasResult() const;
  // The selected entry (empty when none); the field is then done.
  std::string GetResult();

  std::vector<std::string> Entries;
  int TypeCode = -1;
  int ResultIndex = -1;
  bool ExpectEntry = false;
  bool Active = false;
};

// The tokenizer. Text goes to HandleText, control words to HandleControl and
// then DefaultControl, "\bin" data to HandleBinary, source line breaks and the
// delimiters ending control words to HandleChar. Reading stops after the
// document's last "}". A "}" without its "{" raises EAssertionFailed.
class TkxRTFReader {
 public:
  TkxRTFReader() = default;
  virtual ~TkxRTFReader() = default;
  TkxRTFReader(const TkxRTFReader&) = delete;
  TkxRTFReader& operator=(const TkxRTFReader&) = delete;

  void Parse(const std::string& Text);
  void HandleControlWord(const std::string& Word, const std::string& Param);

 protected:
  enum TState : int {
    kText = 0,
    kStarText = 1,  // text of a "\*" destination: dropped
    kName = 2,
    kParam = 3,
    kSkip = 4,  // only braces are followed
    kStarName = 5,
    kStarParam = 6,
    kStop = 7
  };

  virtual void HandleText(const std::string& Text) { OutputText(Text); }
  virtual void HandleBinary(std::string_view /*Data*/) {}
  virtual void HandleChar(char /*C*/) {}
  // False lets DefaultControl handle the word.
  virtual bool HandleControl(const std::string& /*Word*/, const std::string& /*Param*/) {
    return false;
  }
  virtual void CharStateChanged(const TkxRTFCharState& /*Old*/, const TkxRTFCharState& /*New*/) {}
  virtual void OutputText(const std::string& /*Text*/) {}
  virtual void GroupOpen();
  virtual void GroupClose();
  void DefaultControl(const std::string& Word, const std::string& Param);

  int Depth() const { return FDepth; }
  int State() const { return FState; }
  void SetState(int Value) { FState = Value; }
  // True when no "{" follows the current position: the document ends here.
  bool NoGroupFollows() const;

 private:
  void AppendText(char c);
  void FlushText();
  void SetCharState(const TkxRTFCharState& Value);
  void TextCharacter(char c);
  void NameCharacter(char c);
  void ParamCharacter(char c);

  std::string FTextBuffer;
  std::string FSideBuffer;
  std::string FName;  // the control word name, then its parameter
  std::string FSource;
  size_t FPosition = 0;
  int FDepth = 0;
  int FState = kText;
  TkxRTFFormField FFormField;
  TkxRTFCharState FCharState;
  std::vector<TkxRTFCharState> FStateStack;
  std::string FWord;
  std::string FParam;
  int FSkipDepth = 0;
  std::vector<int> FStarDepths;
};

// Collects the output in Result.
class TkxRTFConverter : public TkxRTFReader {
 public:
  std::string Convert(const std::string& RTF);

 protected:
  void OutputText(const std::string& Text) override { FResult += Text; }
  std::string FResult;
};

// Copies the document character for character, except that "\binN", its
// delimiter and N data bytes become 2N lower-case hex digits and the delimiter.
// A negative count reads nothing; a count past the end reads to the end.
class TkxRTF_Bin2Ascii : public TkxRTFConverter {
 protected:
  bool HandleControl(const std::string& Word, const std::string& Param) override;
  void HandleBinary(std::string_view Data) override;
  void HandleChar(char C) override { FResult += C; }
  void GroupOpen() override;
  void GroupClose() override;
};

// The same, and every "nonshppict" group is emptied (its braces stay).
class TRemoveNonDisplayingImagesFromRTF : public TkxRTF_Bin2Ascii {
 protected:
  bool HandleControl(const std::string& Word, const std::string& Param) override;
};

// The same as TkxRTF_Bin2Ascii, with the branding paragraph once before the
// document's closing brace.
class TAddMessageBrandingToRTF : public TkxRTF_Bin2Ascii {
 public:
  static constexpr const char* kBranding =
      "\\line\\line\\pard\\plain\\ql\\i\\fs18 Powered by Orvane";

 protected:
  void GroupClose() override;

 private:
  bool FBranded = false;
};

}  // namespace rtf_rewrite

// Rewrites the RTF documents that ED observations of a message carry (OBX-2
// "ED" with OBX-3 identifier "RTF", or an ED of data subtype RTF and type of
// data FT or text) when they are Base64-encoded: "\bin" data becomes hex.
class THL7RTFToAsciiHexConverter {
 public:
  // Every OBX of the message (all messages of a batch). Answers the number of
  // documents rewritten.
  static int ConvertMessage(IHL7Message& Message);
  // The message text with its RTF documents rewritten.
  static std::string ConvertMessageText(const std::string& Text);
};

}  // namespace kx
