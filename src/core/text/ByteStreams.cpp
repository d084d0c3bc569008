#include "core/text/ByteStreams.h"

#include <algorithm>
#include <cstring>

namespace kx {

TBytes StringToBytes(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

std::string BytesToString(const TBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string WideToAnsiText(std::u16string_view text) {
  return Utf16ToUtf8(text);
}

std::u16string AnsiToWideText(std::string_view text) {
  return Utf8ToUtf16(text);
}

// ---------------------------------------------------------------------------
// TBufferedFileStream

TBufferedFileStream::TBufferedFileStream(const std::string& fileName, uint16_t mode,
                                         uint32_t rights, int32_t bufferSize)
    : TFileStream(fileName, mode, rights), FBufferSize(std::max<int32_t>(bufferSize, 1)) {
  FBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(FBufferSize));
  SyncBuffer(true);
}

TBufferedFileStream::~TBufferedFileStream() {
  try {
    WriteBack();
  } catch (...) {
    // Nothing can be reported from a destructor; Flush is the checked way.
  }
}

void TBufferedFileStream::Flush() {
  WriteBack();
}

void TBufferedFileStream::WriteBack() {
  if (!FModified) return;
  if (THandleStream::Seek(FBufStartPos, soBeginning) != FBufStartPos)
    throw EWriteError("Stream write error");
  const int64_t count = FBufEndPos - FBufStartPos;
  int64_t done = 0;
  while (done < count) {
    const int64_t put = THandleStream::Write(FBuffer.get() + done, count - done);
    if (put <= 0) throw EWriteError("Stream write error");
    done += put;
  }
  FModified = false;
}

void TBufferedFileStream::SyncBuffer(bool reload) {
  WriteBack();
  THandleStream::Seek(FFilePos, soBeginning);
  // The buffer always starts at the logical position after a sync, so that a
  // later write into it never leaves stale bytes between its start and the
  // written ones.
  FBufStartPos = FFilePos;
  FBufEndPos = FFilePos;
  if (reload) {
    int64_t got = 0;
    while (got < FBufferSize) {
      const int64_t n = THandleStream::Read(FBuffer.get() + got, FBufferSize - got);
      if (n <= 0) break;
      got += n;
    }
    FBufEndPos = FBufStartPos + got;
  }
}

int64_t TBufferedFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t result;
  if (count >= FBufferSize) {
    SyncBuffer(false);
    result = std::max<int64_t>(THandleStream::Read(buffer, count), 0);
  } else {
    if (FFilePos < FBufStartPos || FFilePos + count > FBufEndPos) SyncBuffer(true);
    result = std::clamp<int64_t>(FBufEndPos - FFilePos, 0, count);
    if (result > 0)
      std::memcpy(buffer, FBuffer.get() + (FFilePos - FBufStartPos), static_cast<size_t>(result));
  }
  FFilePos += result;
  return result;
}

int64_t TBufferedFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (count >= FBufferSize) {
    SyncBuffer(false);
    int64_t done = 0;
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
      const int64_t put = THandleStream::Write(p + done, count - done);
      if (put <= 0) break;
      done += put;
    }
    FFilePos += done;
    FBufStartPos = FBufEndPos = FFilePos;
    return done;
  }
  // A write must continue the buffered bytes without a gap (a gap would write
  // stale buffer bytes over the file).
  if (FFilePos < FBufStartPos || FFilePos > FBufEndPos ||
      FFilePos + count > FBufStartPos + FBufferSize)
    SyncBuffer(true);
  std::memcpy(FBuffer.get() + (FFilePos - FBufStartPos), buffer, static_cast<size_t>(count));
  FModified = true;
  FFilePos += count;
  if (FFilePos > FBufEndPos) FBufEndPos = FFilePos;
  return count;
}

int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (!FBuffering) {
    FFilePos = THandleStream::Seek(offset, origin);
    return FFilePos;
  }
  switch (origin) {
    case soBeginning:
      if (offset < FBufStartPos || offset > FBufEndPos) SyncBuffer(false);
      FFilePos = offset;
      break;
    case soCurrent:
      if (FFilePos + offset < FBufStartPos || FFilePos + offset > FBufEndPos) SyncBuffer(false);
      FFilePos += offset;
      break;
    case soEnd:
      SyncBuffer(false);
      FFilePos = THandleStream::Seek(offset, soEnd);
      FBufStartPos = FBufEndPos = FFilePos;
      break;
  }
  return FFilePos;
}

void TBufferedFileStream::SetSize(int64_t newSize) {
  if (newSize < FBufEndPos) SyncBuffer(false);
  const int64_t position = FFilePos;
  FBuffering = false;
  try {
    THandleStream::SetSize(newSize);
  } catch (...) {
    FBuffering = true;
    FFilePos = position;
    throw;
  }
  FBuffering = true;
  FFilePos = std::min(position, newSize);
  THandleStream::Seek(FFilePos, soBeginning);
  if (FBufStartPos > FFilePos || FBufEndPos < FFilePos) FBufStartPos = FBufEndPos = FFilePos;
}

}  // namespace kx
