// The string-level HL7 v2 message as every other part of the system sees it.
//
// Positions: segments count from 0; fields, repetitions, components and
// sub-components from 1, with 0 for a position not given. In the header
// segments MSH, FHS and BHS stored field n is HL7 field n+1 (stored field 1
// is the encoding characters).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Enums.h"
#include "platform/Encoding.h"
#include "platform/Interface.h"

namespace kx {

class TStrings;
class TStringBuffer;
class THL7List;

// Sender: the message object whose segment list changed.
using TNotifyChangedHL7MessageEvent =
    std::function<void(TObject* Sender, THL7ChangeType AChangeType)>;

// A saved cursor.
struct THL7Position {
  int32_t SegmentIndex = -1;
  int32_t Field = 0;
  int32_t RepeatNo = 0;
  int32_t Component = 0;
  int32_t SubComponent = 0;
  friend bool operator==(const THL7Position&, const THL7Position&) = default;
};

class IHL7Message : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{EB12A040-5B0B-11D2-8F2C-444553540000}");

  // The cursor. A negative number fails with an assertion error.
  virtual void SetHL7Field(int32_t Value) = 0;
  virtual void SetHL7RepeatNo(int32_t Value) = 0;
  virtual void SetHL7Component(int32_t Value) = 0;
  virtual void SetHL7SubComponent(int32_t Value) = 0;
  // The value at the cursor, escapes decoded (unless Raw).
  virtual std::string GetValue() = 0;
  // Writes the value at the cursor, escaped (unless Raw).
  virtual void SetValue(const std::string& Value) = 0;
  virtual void SetSegmentIndex(int32_t Index) = 0;
  virtual int32_t RepeatCount() = 0;
  virtual std::string Field_Sep() const = 0;
  virtual void SetField_Sep(const std::string& Value) = 0;
  virtual std::string Component_Sep() const = 0;
  virtual void SetComponent_Sep(const std::string& Value) = 0;
  virtual std::string SubComponent_Sep() const = 0;
  virtual void SetSubComponent_Sep(const std::string& Value) = 0;
  virtual std::string Repetition_Sep() const = 0;
  virtual void SetRepetition_Sep(const std::string& Value) = 0;
  virtual std::string Escape_Char() const = 0;
  virtual void SetEscape_Char(const std::string& Value) = 0;
  virtual int32_t HL7Field() const = 0;
  virtual int32_t HL7RepeatNo() const = 0;
  virtual int32_t HL7Component() const = 0;
  virtual int32_t HL7SubComponent() const = 0;
  virtual int32_t SegmentIndex() const = 0;
  virtual int32_t SegmentCount() const = 0;
  virtual std::string SegmentName(int32_t Index) const = 0;
  virtual void InsertSegment(int32_t Index, const std::string& SegmentName) = 0;
  virtual int32_t AddSegment(const std::string& SegmentName) = 0;
  virtual int32_t AddSegment(const std::string& SegmentName, THL7Version Version) = 0;
  virtual void ResetPosition() = 0;
  virtual void Clear() = 0;
  virtual std::string GetHL7SegmentString(int32_t Index) = 0;
  virtual void SetHL7SegmentString(int32_t Index, const std::string& Text) = 0;
  virtual std::string GetHL7MessageString() = 0;
  virtual void SetHL7MessageString(const std::string& Value) = 0;
  virtual bool ReplaceOnWrite() const = 0;
  virtual void SetReplaceOnWrite(bool Value) = 0;
  virtual IHL7HDPtr GetMessageOrigin() = 0;
  virtual bool WordWrap() const = 0;
  virtual void SetWordWrap(bool Value) = 0;
  virtual void DeleteRepeat(int32_t SegmentIndex, int32_t FieldNo, int32_t RepeatNo) = 0;
  virtual void DeleteSegment(int32_t Index) = 0;
  virtual bool GetClearNullFieldValues() const = 0;
  virtual int32_t GetHL7ComponentCount() = 0;
  // The encoded message as the bytes of the encoding (the message's own when
  // none is given, else the system default).
  virtual std::string GetHL7MessageRawString(const TEncodingPtr& Encoding) = 0;
  virtual int32_t GetHL7SubComponentCount() = 0;
  virtual TEncodingPtr Encoding() const = 0;
  virtual void SwapRepeat(int32_t SegmentIdx, int32_t FieldNo, int32_t RepeatNo1,
                          int32_t RepeatNo2) = 0;
  virtual int32_t Hl7FieldCount() = 0;
  virtual bool Raw() const = 0;
  virtual bool UserFlag() const = 0;
  virtual int32_t ChangeCount() const = 0;
  virtual void RestorePosition(const THL7Position& Position) = 0;
  virtual void SavePosition(THL7Position& Position) const = 0;
  virtual void SetClearNullFieldValues(bool Value) = 0;
  // Parses bytes received in the encoding.
  virtual void SetHL7MessageRawString(const std::string& Text, const TEncodingPtr& Encoding) = 0;
  // Writes the character-set name of the encoding into MSH-18 of the MSH
  // segment counted MSHIndex (every MSH for -1).
  virtual void UpdateMSHEncoding(const TEncodingPtr& Encoding, int32_t MSHIndex) = 0;
  virtual void SetRaw(bool Value) = 0;
  virtual void SetUserFlag(bool Value) = 0;
  virtual int32_t SubComponentCount(int32_t FieldNo, int32_t RepeatNo, int32_t ComponentNo) = 0;
  virtual void SwapField(int32_t SegmentIdx, int32_t FieldNo1, int32_t FieldNo2) = 0;
  virtual std::string UpdateMSHEncodingAndGetHL7MessageRawString(const TEncodingPtr& Encoding) = 0;
  virtual int32_t AddSegmentWithText(const std::string& SegmentName, const std::string& Text) = 0;
  // -1 when Line is not a segment line.
  virtual int32_t AddSegmentLine(const std::string& Line) = 0;
};
using IHL7MessagePtr = std::shared_ptr<IHL7Message>;
static_assert(IHL7Message::IID == HL7CatalogueIID("IHL7Message"));

// Whole-segment work for the translator and the tree display.
class IHL7MessageSegments : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{44AFF7D6-96EA-46D0-BFBB-B0B46AAFAE54}");

  // Fills List with the segment IDs, each with its field list (THL7List*, none
  // for a segment without one) attached. The lists stay the message's.
  virtual void SegmentList(TStrings& List) = 0;
  // Appends segment Index's text (without the CR) to Buffer.
  virtual void WriteSegment(int32_t Index, TStringBuffer& Buffer) = 0;
  virtual void DeleteSegment(int32_t Index) = 0;
  virtual int32_t ChangeCount() const = 0;
  // The field list of segment Index; none when it has none. The message owns it.
  virtual THL7List* SegmentFields(int32_t Index) = 0;
  virtual void MoveSegment(int32_t CurIndex, int32_t NewIndex) = 0;
  virtual void MoveSegments(int32_t CurIndex, int32_t NewIndex, int32_t Count) = 0;
  virtual int32_t SubComponentCount(int32_t FieldNo, int32_t RepeatNo, int32_t ComponentNo) = 0;
  virtual void SwapSegment(int32_t Index1, int32_t Index2) = 0;
};
using IHL7MessageSegmentsPtr = std::shared_ptr<IHL7MessageSegments>;
static_assert(IHL7MessageSegments::IID == HL7CatalogueIID("IHL7MessageSegments"));

}  // namespace kx
