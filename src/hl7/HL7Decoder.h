// The string-level HL7 v2 message: one vertical-bar text (a message or a whole
// batch) as an ordered list of segments, each a tree of the texts between the
// delimiters, with a cursor for reading and writing single values.
//
// Values stay in their escaped wire form; only the value read or written is
// converted. Segments are kept as their received text until something needs
// their tree: encoding an untouched segment writes its canonical form straight
// from that text.
//
// A message has no locks: one thread uses it at a time. Only its reference
// count (the shared pointer's) is safe across threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7MessageIntf.h"

namespace kx {

// The highest field, repetition, component or sub-component number a message
// stores: writing beyond it raises the list index error instead of growing the
// lists.
inline constexpr int32_t MaxHL7Position = 100000;

class THL7_Message;
class TFTConverter;
class TStream;

namespace hl7decoder_detail {
struct TSplitContext;
}

// One level of a segment's tree: fields, repetitions, components or
// sub-components. Each item has a leaf text and may own a nested list.
class THL7List {
 public:
  explicit THL7List(THL7_Message* owner = nullptr);
  THL7List(const THL7List&) = delete;
  THL7List& operator=(const THL7List&) = delete;

  // The one-character text that joins the items on output ("" for none).
  std::string Delimiter() const {
    return FHasDelimiter ? std::string(1, FDelimiter) : std::string();
  }
  void SetDelimiter(std::string_view value);
  // The current item; -1 when none. Setting it beyond the last item appends
  // empty items until that index exists.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int value);
  // Reading encodes the list (and drops its trailing empty items); writing
  // appends the items split from the text with the owner's delimiters.
  std::string HL7MessageString();
  void SetHL7MessageString(std::string_view text) { Split(text); }

  int Count() const { return static_cast<int>(FItems.size()); }
  // The leaf text and the nested list of item index (list index error outside).
  const std::string& Strings(int index) const;
  THL7List* Objects(int index) const;

  // Some item has a non-empty leaf text and no nested list, or a nested list
  // with content.
  bool HasContent() const;
  // The current item holds a nested list; false while ItemIndex is -1.
  bool HasSubList() const;
  // The current item's nested list, made on demand: a new list takes over the
  // item's leaf text as its first item. Raises EHL7ParserException "Item
  // index not specified in THL7List" while ItemIndex is -1.
  THL7List* GetSubList();
  void Split(std::string_view text);
  // Appends the encoding to Text, first dropping trailing empty items.
  void WriteTo(std::string& text);
  // Frees the nested lists, removes every item, ItemIndex := -1.
  void Clear();

 private:
  friend class THL7_Message;
  friend struct hl7decoder_detail::TSplitContext;
  struct TItem {
    TItem() = default;
    explicit TItem(std::string_view text) : Text(text) {}
    std::string Text;
    std::unique_ptr<THL7List> Sub;
  };
  TItem& Current();
  int Append(std::string_view text);
  // What WriteTo removes, without writing.
  void TrimTrailing();
  std::string LinesText() const;

  THL7_Message* FOwner;
  std::vector<TItem> FItems;
  int FItemIndex = -1;
  char FDelimiter = 0;
  bool FHasDelimiter = false;
};

class THL7_Message : public TkxInterfacedObject, public IHL7Message, public IHL7MessageSegments {
 public:
  THL7_Message();
  ~THL7_Message() override;
  static std::shared_ptr<THL7_Message> Create() {
    return TkxInterfacedObject::Create<THL7_Message>();
  }

  // ---- IHL7Message
  void SetHL7Field(int32_t Value) override;
  void SetHL7RepeatNo(int32_t Value) override;
  void SetHL7Component(int32_t Value) override;
  void SetHL7SubComponent(int32_t Value) override;
  std::string GetValue() override;
  void SetValue(const std::string& Value) override;
  void SetSegmentIndex(int32_t Index) override { FSegmentIndex = Index; }
  int32_t RepeatCount() override;
  std::string Field_Sep() const override { return FFieldSep; }
  void SetField_Sep(const std::string& Value) override { SetDelimiterText(FFieldSep, Value); }
  std::string Component_Sep() const override { return FComponentSep; }
  void SetComponent_Sep(const std::string& Value) override {
    SetDelimiterText(FComponentSep, Value);
  }
  std::string SubComponent_Sep() const override { return FSubComponentSep; }
  void SetSubComponent_Sep(const std::string& Value) override {
    SetDelimiterText(FSubComponentSep, Value);
  }
  std::string Repetition_Sep() const override { return FRepetitionSep; }
  void SetRepetition_Sep(const std::string& Value) override {
    SetDelimiterText(FRepetitionSep, Value);
  }
  std::string Escape_Char() const override { return FEscapeChar; }
  void SetEscape_Char(const std::string& Value) override { SetDelimiterText(FEscapeChar, Value); }
  int32_t HL7Field() const override { return FField; }
  int32_t HL7RepeatNo() const override { return FRepeatNo; }
  int32_t HL7Component() const override { return FComponent; }
  int32_t HL7SubComponent() const override { return FSubComponent; }
  int32_t SegmentIndex() const override { return FSegmentIndex; }
  int32_t SegmentCount() const override { return static_cast<int32_t>(FSegments.size()); }
  std::string SegmentName(int32_t Index) const override;
  void InsertSegment(int32_t Index, const std::string& SegmentName) override;
  int32_t AddSegment(const std::string& SegmentName) override;
  int32_t AddSegment(const std::string& SegmentName, THL7Version Version) override;
  void ResetPosition() override;
  void Clear() override;
  std::string GetHL7SegmentString(int32_t Index) override;
  void SetHL7SegmentString(int32_t Index, const std::string& Text) override;
  std::string GetHL7MessageString() override;
  void SetHL7MessageString(const std::string& Value) override;
  bool ReplaceOnWrite() const override { return FReplaceOnWrite; }
  void SetReplaceOnWrite(bool Value) override { FReplaceOnWrite = Value; }
  IHL7HDPtr GetMessageOrigin() override { return FMessageOrigin; }
  bool WordWrap() const override { return FWordWrap; }
  void SetWordWrap(bool Value) override { FWordWrap = Value; }
  void DeleteRepeat(int32_t SegmentIndex, int32_t FieldNo, int32_t RepeatNo) override;
  void DeleteSegment(int32_t Index) override;
  bool GetClearNullFieldValues() const override { return FClearNullFieldValues; }
  int32_t GetHL7ComponentCount() override;
  std::string GetHL7MessageRawString(const TEncodingPtr& Encoding) override;
  int32_t GetHL7SubComponentCount() override;
  TEncodingPtr Encoding() const override { return FEncoding; }
  void SwapRepeat(int32_t SegmentIdx, int32_t FieldNo, int32_t RepeatNo1,
                  int32_t RepeatNo2) override;
  int32_t Hl7FieldCount() override;
  bool Raw() const override { return FRaw; }
  bool UserFlag() const override { return FUserFlag; }
  int32_t ChangeCount() const override { return FChangeCount; }
  void RestorePosition(const THL7Position& Position) override;
  void SavePosition(THL7Position& Position) const override;
  void SetClearNullFieldValues(bool Value) override { FClearNullFieldValues = Value; }
  void SetHL7MessageRawString(const std::string& Text, const TEncodingPtr& Encoding) override;
  void UpdateMSHEncoding(const TEncodingPtr& Encoding, int32_t MSHIndex) override;
  void SetRaw(bool Value) override { FRaw = Value; }
  void SetUserFlag(bool Value) override { FUserFlag = Value; }
  int32_t SubComponentCount(int32_t FieldNo, int32_t RepeatNo, int32_t ComponentNo) override;
  void SwapField(int32_t SegmentIdx, int32_t FieldNo1, int32_t FieldNo2) override;
  std::string UpdateMSHEncodingAndGetHL7MessageRawString(const TEncodingPtr& Encoding) override;
  int32_t AddSegmentWithText(const std::string& SegmentName, const std::string& Text) override;
  int32_t AddSegmentLine(const std::string& Line) override;

  // ---- IHL7MessageSegments
  void SegmentList(TStrings& List) override;
  void WriteSegment(int32_t Index, TStringBuffer& Buffer) override;
  THL7List* SegmentFields(int32_t Index) override;
  void MoveSegment(int32_t CurIndex, int32_t NewIndex) override;
  void MoveSegments(int32_t CurIndex, int32_t NewIndex, int32_t Count) override;
  void SwapSegment(int32_t Index1, int32_t Index2) override;

  // ---- Further operations
  // Reads the file's bytes as received text in the message's character set.
  void LoadFromFile(const std::string& FileName);
  // Reads from the stream's position to its end, as LoadFromFile.
  void LoadFromStream(TStream& Stream);
  // Writes the encoded message in the message's character set to a new file
  // (replacing an existing one only once the whole text is written).
  void SaveToFile(const std::string& FileName);
  void SaveToStream(TStream& Stream);
  // Index of the first segment whose ID equals SegmentName ignoring case; -1 when none.
  int32_t IndexOfSegment(const std::string& SegmentName) const;
  // The character-set name of an MSH line: MSH-18 whole, else a guess from MSH-3.
  std::string FindCharacterEncodingForMSH(std::string_view Line) const;
  // The formatted-text decoding that GetValue applies.
  std::string DecodeValue(const std::string& Text);

  bool ReadDelimitors() const { return FReadDelimitors; }
  void SetReadDelimitors(bool Value) { FReadDelimitors = Value; }
  const TNotifyChangedHL7MessageEvent& OnNewMessages() const { return FOnNewMessages; }
  void SetOnNewMessages(TNotifyChangedHL7MessageEvent Value) { FOnNewMessages = std::move(Value); }

  // The character set the message's text was received in (and is written in
  // by the raw operations): csDefault, then one member per row of the table.
  enum class TCharset : uint8_t {
    csDefault,
#define KX_HL7_CHARSET(Member, Name, Iconv, CodePage) Member,
#include "hl7/HL7Charsets.def"
#undef KX_HL7_CHARSET
  };
  TCharset Charset() const {
    return FCharset;
  }

 private:
  friend class THL7List;
  friend struct hl7decoder_detail::TSplitContext;
  struct TDelims {
    char Field, Component, Repetition, Escape, SubComponent;
  };
  struct TSegment {
    std::string ID;
    std::unique_ptr<THL7List> Fields;
    // Received text not yet split: the body after "ID|" in FStore.
    uint32_t RawOffset = 0;
    uint32_t RawLength = 0;
    // The ID is MSH, FHS or BHS.
    bool Header = false;
    bool IsRaw = false;
    bool RawHeader = false;
    // Encoded since received: the tree made from the text drops its trailing
    // empty items as the encoding did.
    bool RawTrimmed = false;
    TDelims RawDelims{};
    // The character set of the line the segment came from.
    TCharset Charset = TCharset::csDefault;
    // Values read from the received text so far.
    uint8_t RawReads = 0;
  };

  void Parse(std::string_view text, bool receivedBytes);
  void ParseLine(std::string_view line, TCharset& charset, bool receivedBytes);
  void SetCharset(TCharset charset);
  TSegment& SegmentAt(int32_t index);
  const TSegment& SegmentAt(int32_t index) const;
  // The field list of a segment, made from its received text when needed.
  THL7List* Fields(TSegment& segment);
  THL7List* FieldsAt(int32_t index) {
    return Fields(SegmentAt(index));
  }
  bool ReadReceivedValue(TSegment& segment, std::string& result);
  void WriteSegmentText(TSegment& segment, std::string& out);
  TDelims CurrentDelims() const;
  void SetDelimiterText(std::string& target, const std::string& value);
  void DelimitersChanged();
  TFTConverter& Converter();
  std::string ErrorLocation() const;
  void Notify(THL7ChangeType changeType);
  bool IsHeaderID(std::string_view id) const {
    return id == "MSH" || id == "FHS" || id == "BHS";
  }
  // Checks a header line's delimiters and, when ReadDelimitors is on, takes
  // them; answers its encoding characters.
  std::string_view ReadHeaderDelimiters(std::string_view line, std::string_view id);
  std::string DecodeValueIn(const std::string& Text, TCharset charset);
  // FindCharacterEncodingForMSH for a line already known to be an MSH line.
  std::string CharacterEncodingOfHeader(std::string_view Line) const;
  // The encoding characters a header segment is written with.
  std::string EncodingCharacters() const;
  TCharset CharsetOfEncoding(const TEncodingPtr& encoding) const;
  // The tables that split text with these delimiters, kept for the last set asked.
  const hl7decoder_detail::TSplitContext& SplitContext(char F, char R, char C, char S);

  std::vector<TSegment> FSegments;
  std::string FStore;   // the received text the raw segments point into
  std::string FOutput;  // reused by every encoding of the whole message

  std::string FFieldSep{"|"}, FComponentSep{"^"}, FRepetitionSep{"~"}, FEscapeChar{"\\"},
      FSubComponentSep{"&"};
  // The truncation character of a header with five encoding characters; empty otherwise.
  std::string FTruncationChar;

  int32_t FSegmentIndex = -1;
  int32_t FField = 0;
  int32_t FRepeatNo = 0;
  int32_t FComponent = 0;
  int32_t FSubComponent = 0;

  bool FReadDelimitors = false;
  bool FReplaceOnWrite = true;
  bool FClearNullFieldValues = true;
  bool FWordWrap = false;
  bool FRaw = false;
  bool FUserFlag = false;

  int32_t FChangeCount = 0;
  // The segment being split and whether it is a header segment.
  std::string FCurrentSegmentID;
  bool FCurrentIsHeader = false;

  TEncodingPtr FEncoding;
  TCharset FCharset = TCharset::csDefault;
  IHL7HDPtr FMessageOrigin;
  std::unique_ptr<TFTConverter> FConverter;
  // The character set the converter's hexadecimal escapes are read in.
  TCharset FConverterCharset = TCharset::csDefault;
  std::unique_ptr<hl7decoder_detail::TSplitContext> FSplitContext;
  TNotifyChangedHL7MessageEvent FOnNewMessages;
};
using THL7_MessagePtr = std::shared_ptr<THL7_Message>;

}  // namespace kx
