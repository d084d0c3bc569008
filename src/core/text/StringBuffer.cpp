#include "core/text/StringBuffer.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/Exception.h"

namespace kx {

TStringBuffer::TStringBuffer(int32_t Capacity, int32_t GrowthStep) {
  FCapacity = Capacity < 0 ? 0 : Capacity;
  FGrowthStep = GrowthStep <= 10 ? 11 : GrowthStep;
  FStorage.resize(static_cast<size_t>(FCapacity));
}

void TStringBuffer::Reset(int32_t Capacity, int32_t GrowthStep) {
  if (GrowthStep < 1)
    throw EArgumentOutOfRangeException("TStringBuffer growth step must be at least 1");
  const int32_t capacity = Capacity < 0 ? 0 : Capacity;
  std::string storage(static_cast<size_t>(capacity), '\0');
  FStorage.swap(storage);
  FCapacity = capacity;
  FGrowthStep = GrowthStep;
  FGrowthFactor = 1;
  FLength = 0;
  FMark = 0;
}

void TStringBuffer::Grow() {
  const int64_t step = static_cast<int64_t>(FGrowthStep) * FGrowthFactor;
  const int64_t newCapacity = static_cast<int64_t>(FCapacity) + step;
  if (newCapacity > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  // resize gives the strong guarantee: on failure the content stays as it was.
  FStorage.resize(static_cast<size_t>(newCapacity));
  FCapacity = static_cast<int32_t>(newCapacity);
  ++FGrowthFactor;
}

void TStringBuffer::EnsureRoom(int64_t Needed) {
  if (Needed > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  while (Needed > FCapacity) Grow();
}

void TStringBuffer::AppendChar(char C) {
  if (FLength >= FCapacity) Grow();
  FStorage[static_cast<size_t>(FLength)] = C;
  ++FLength;
}

void TStringBuffer::Append(const std::string& S) {
  if (S.empty()) return;
  if (S.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::bad_alloc();
  AppendBuffer(S.data(), static_cast<int32_t>(S.size()));
}

void TStringBuffer::AppendBuffer(const void* Data, int32_t Count) {
  if (Count <= 0) return;
  EnsureRoom(static_cast<int64_t>(FLength) + Count);
  std::memcpy(FStorage.data() + FLength, Data, static_cast<size_t>(Count));
  FLength += Count;
}

void AppendToBuffer(TStringBuffer& Buffer, const void* Data, int32_t Count) {
  if (Count <= 0) return;
  Buffer.AppendBuffer(Data, Count);
}

void TStringBuffer::AppendLine(const std::string& S) {
  Append(S);
  AppendLineBreak();
}

void TStringBuffer::AppendLineBreak() {
  switch (FTextLineBreakStyle) {
    case tlbsLF:
      AppendChar('\n');
      break;
    case tlbsCRLF:
      AppendChar('\r');
      AppendChar('\n');
      break;
    case tlbsCR:
      AppendChar('\r');
      break;
    default:
      throw Exception("Unknown TStringBuffer.TextLineBreakStyle");
  }
}

std::string TStringBuffer::GetText() {
  FStorage.resize(static_cast<size_t>(FLength));
  FCapacity = FLength;
  return FStorage;
}

std::string TStringBuffer::CopyText() const {
  return FStorage.substr(0, static_cast<size_t>(FLength));
}

void TStringBuffer::SetLength(int32_t NewLength) {
  if (NewLength < 0)
    throw EArgumentOutOfRangeException("TStringBuffer length must not be negative");
  EnsureRoom(NewLength);
  FLength = NewLength;
}

TEventStringBuffer::TEventStringBuffer(int32_t Size) {
  if (Size < 1) throw EArgumentOutOfRangeException("TEventStringBuffer size must be at least 1");
  FData.resize(static_cast<size_t>(Size));
}

void TEventStringBuffer::AppendChar(char C) {
  if (FCount >= Size()) Flush();
  FData[static_cast<size_t>(FCount)] = C;
  ++FCount;
}

void TEventStringBuffer::Append(const std::string& S) {
  const size_t size = FData.size();
  if (static_cast<size_t>(FCount) + S.size() >= size) Flush();
  if (S.size() < size) {
    if (S.empty()) return;
    std::memcpy(FData.data() + FCount, S.data(), S.size());
    FCount += static_cast<int32_t>(S.size());
  } else {
    DoFlush(S);
  }
}

void TEventStringBuffer::Flush() {
  if (FCount > 0) DoFlush(GetText());
  FCount = 0;
}

void TEventStringBuffer::DoFlush(const std::string& Text) {
  if (OnFlush) OnFlush(this, Text);
}

}  // namespace kx
