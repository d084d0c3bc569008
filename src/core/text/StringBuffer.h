// The two text builders of the system.
//
// TStringBuffer is the growable builder behind almost every producer of text
// (HL7 message text, mail bodies, JSON and XML writers, reports). It grows in
// linearly increasing steps (step, 2 x step, 3 x step ...), so a caller that
// creates it near the expected size reallocates only a few times.
//
// TEventStringBuffer is a fixed-size buffer that hands its content to an event
// each time it fills, for readers that emit text in chunks.
//
// Neither is thread-safe: one owner uses each buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Interface.h"

namespace kx {

// Line-break styles of TStringBuffer; the field is a plain byte so that a value
// outside the three styles can be stored (and is refused when used).
enum TTextLineBreakStyle : uint8_t { tlbsLF = 0, tlbsCRLF = 1, tlbsCR = 2 };

class TStringBuffer : public TObject {
 public:
  // A negative capacity counts as 0; a growth step of 10 or less becomes 11.
  TStringBuffer(int32_t Capacity, int32_t GrowthStep);

  // Empties the buffer and reallocates with exactly the capacity and growth step
  // given (a negative capacity counts as 0); the line-break style stays. A growth
  // step below 1 could never make room and raises EArgumentOutOfRangeException.
  void Reset(int32_t Capacity, int32_t GrowthStep);

  void AppendChar(char C);
  void Append(const std::string& S);
  void AppendBuffer(const void* Data, int32_t Count);  // nothing for a count of 0 or less
  // Appends the text and the line break of the buffer's style. Line builders
  // derived from the buffer override it.
  virtual void AppendLine(const std::string& S);
  // Raises a plain Exception "Unknown TStringBuffer.TextLineBreakStyle" for a
  // style outside 0 to 2.
  void AppendLineBreak();

  // Shrinks the storage to the text and returns it; the next append grows again.
  std::string GetText();
  // A copy of the text without shrinking the storage.
  std::string CopyText() const;

  // Grows until the capacity holds NewLength, then sets the length: cuts the text
  // or extends it with undefined characters. A negative length raises
  // EArgumentOutOfRangeException.
  void SetLength(int32_t NewLength);

  void SetMark() { FMark = FLength; }
  int32_t LengthSinceMark() const { return FLength - FMark; }
  // The names the HL7 codec uses for the mark: the start of the current line.
  void MarkLineStart() { SetMark(); }
  int32_t LineLength() const { return LengthSinceMark(); }

  int32_t Capacity() const { return FCapacity; }
  int32_t Length() const { return FLength; }
  int32_t GrowthStep() const { return FGrowthStep; }
  int32_t GrowthFactor() const { return FGrowthFactor; }
  int32_t GrowthCount() const { return FGrowthFactor - 1; }
  int32_t Mark() const { return FMark; }
  TTextLineBreakStyle TextLineBreakStyle() const { return FTextLineBreakStyle; }
  void SetTextLineBreakStyle(TTextLineBreakStyle Value) { FTextLineBreakStyle = Value; }

 private:
  // One growth: adds GrowthStep x GrowthFactor characters, then raises the factor.
  // Leaves the buffer unchanged when the memory cannot be had.
  void Grow();
  void EnsureRoom(int64_t Needed);

  std::string FStorage;  // its length is the capacity
  int32_t FCapacity = 0;
  int32_t FLength = 0;
  int32_t FGrowthStep = 11;
  int32_t FGrowthFactor = 1;
  int32_t FMark = 0;
  TTextLineBreakStyle FTextLineBreakStyle = tlbsCRLF;
};

// Appends Count bytes from Data to Buffer; nothing when Count is 0 or less.
void AppendToBuffer(TStringBuffer& Buffer, const void* Data, int32_t Count);

class TEventStringBuffer : public TObject {
 public:
  using TFlushEvent = std::function<void(TObject* Sender, const std::string& Text)>;

  // Size must be at least 1 (EArgumentOutOfRangeException otherwise).
  explicit TEventStringBuffer(int32_t Size);

  // Flushes first when the buffer is full, then stores the character.
  void AppendChar(char C);
  // Flushes first when the text would fill the buffer or overflow it; a text at
  // least as long as the whole buffer is handed to DoFlush directly.
  void Append(const std::string& S);
  // Hands the characters in use to DoFlush (when there are any), then empties.
  void Flush();
  std::string GetText() const { return FData.substr(0, static_cast<size_t>(FCount)); }
  void Clear() { FCount = 0; }
  bool IsEmpty() const { return FCount == 0; }
  int32_t Size() const { return static_cast<int32_t>(FData.size()); }

  TFlushEvent OnFlush;

 protected:
  // Calls OnFlush(this, Text) when a handler is assigned.
  virtual void DoFlush(const std::string& Text);

 private:
  std::string FData;  // fixed size, set at creation
  int32_t FCount = 0;
};

}  // namespace kx
