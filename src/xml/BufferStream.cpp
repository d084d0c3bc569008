#include "xml/BufferStream.h"

#include <algorithm>
#include <cstring>

#include "core/text/StringBuffer.h"

namespace kx {

TS_BufferStream::TS_BufferStream(TStream& Stream)
    : FStream(Stream),
      FBuffer(std::make_unique<uint8_t[]>(BufferSize)),
      FLineBuffer(std::make_unique<TStringBuffer>(1024, 4096)) {}

TS_BufferStream::~TS_BufferStream() {
  if (FMode != bmWriting) return;
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report; the failed write is lost with the stream.
  }
}

int64_t TS_BufferStream::LogicalPosition() {
  const int64_t inner = FStream.Seek(0, soCurrent);
  if (FMode == bmReading) return inner - (FEnd - FPos);
  if (FMode == bmWriting) return inner + FPos;
  return inner;
}

void TS_BufferStream::DoFill() {
  if (OnFill) OnFill(this);
}

void TS_BufferStream::DoFlush() {
  if (OnFlush) OnFlush(this);
}

bool TS_BufferStream::Fill() {
  const int64_t got = FStream.Read(FBuffer.get(), BufferSize);
  FPos = 0;
  FEnd = got > 0 ? got : 0;
  FMode = FEnd > 0 ? bmReading : bmIdle;
  DoFill();
  return FEnd > 0;
}

bool TS_BufferStream::Flush() {
  bool complete = true;
  if (FMode == bmWriting) {
    const int64_t written = FPos > 0 ? FStream.Write(FBuffer.get(), FPos) : 0;
    complete = written == FPos;
  } else if (FMode == bmReading && FEnd > FPos) {
    // Bytes read ahead but not consumed go back to the wrapped stream.
    FStream.Seek(-(FEnd - FPos), soCurrent);
  }
  FPos = 0;
  FEnd = 0;
  FMode = bmIdle;
  DoFlush();
  return complete;
}

void TS_BufferStream::PutBack(uint8_t Byte) {
  if (FMode != bmReading || FPos <= 0) throw EPutBackOverFlow("S_PutBackOverflow");
  FBuffer[static_cast<size_t>(--FPos)] = Byte;
}

int64_t TS_BufferStream::Read(void* Buffer, int64_t Count) {
  if (FMode == bmWriting) Flush();
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    if (FMode != bmReading || FPos >= FEnd) {
      if (!Fill()) break;
    }
    const int64_t chunk = std::min(Count - done, FEnd - FPos);
    std::memcpy(out + done, FBuffer.get() + FPos, static_cast<size_t>(chunk));
    FPos += chunk;
    done += chunk;
  }
  return done;
}

int64_t TS_BufferStream::Write(const void* Buffer, int64_t Count) {
  if (FMode == bmReading) {
    // The bytes written replace those after the logical position.
    FStream.Seek(-(FEnd - FPos), soCurrent);
    FPos = 0;
    FEnd = 0;
    FMode = bmIdle;
  }
  const auto* in = static_cast<const uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    if (FMode == bmWriting && FPos >= BufferSize) {
      if (!Flush()) break;
    }
    FMode = bmWriting;
    const int64_t chunk = std::min(Count - done, BufferSize - FPos);
    std::memcpy(FBuffer.get() + FPos, in + done, static_cast<size_t>(chunk));
    FPos += chunk;
    done += chunk;
  }
  if (FMode == bmWriting && FPos == 0) FMode = bmIdle;
  return done;
}

int64_t TS_BufferStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t current = LogicalPosition();
  int64_t target;
  switch (Origin) {
    case soBeginning:
      target = Offset;
      break;
    case soCurrent:
      target = current + Offset;
      break;
    case soEnd:
      // Pending writes may lengthen the wrapped stream: its size counts only after them.
      if (FMode == bmWriting && !Flush()) throw EStreamError("S_SeekError");
      target = FStream.Size() + Offset;
      break;
    default:
      throw EStreamError("S_InvalidOrigin");
  }
  if (target == current) return current;
  if (FMode == bmWriting && !Flush()) throw EStreamError("S_SeekError");
  FPos = 0;
  FEnd = 0;
  FMode = bmIdle;
  return FStream.Seek(target, soBeginning);
}

// ---------------------------------------------------------------------------
// TS_TextStream

TS_TextStream::TS_TextStream(const std::string& FileName, uint16_t Mode)
    : TS_TextStream(std::make_unique<TFileStream>(FileName, Mode)) {}

TS_TextStream::TS_TextStream(std::unique_ptr<TFileStream> File)
    : TS_BufferStream(*File), FFile(std::move(File)) {}

TS_TextStream::~TS_TextStream() {
  if (FMode == bmWriting) {
    try {
      Flush();
    } catch (...) {
      // A destructor cannot report; the failed write is lost with the stream.
    }
  }
  FMode = bmIdle;
  FreeStream();
}

void TS_TextStream::FreeStream() {
  FFile.reset();
}

void TS_TextStream::ReadLine(std::string& Text) {
  FLineBuffer->Reset(1024, 4096);
  uint8_t c = 0;
  while (Read(&c, 1) == 1) {
    if (c == '\n') break;
    if (c == '\r') {
      uint8_t next = 0;
      if (Read(&next, 1) == 1 && next != '\n') PutBack(next);
      break;
    }
    FLineBuffer->AppendChar(static_cast<char>(c));
  }
  Text = FLineBuffer->GetText();
}

}  // namespace kx
