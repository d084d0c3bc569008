// Byte arrays, the pass-through encoding, the buffered file stream and the
// conversion between wide (UTF-16) text and the system code page.
//
// TBytesStream and TEncoding themselves live in the platform layer
// (platform/Streams.h, platform/Encoding.h) and are brought in here so that
// code using this unit finds the whole vocabulary in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Streams.h"
// TCharSet and BitInSet, the character-in-set test of this unit, are the text
// filters' own.
#include "core/text/TextFilters.h"

namespace kx {

// The bytes of the string, unchanged.
TBytes StringToBytes(std::string_view text);
// The string made of the bytes, unchanged.
std::string BytesToString(const TBytes& bytes);

// A file stream with one buffer of BufferSize bytes in front of the file.
// Reads and writes smaller than the buffer go through it; larger ones write
// back the buffered changes and go to the file directly. Destroying the
// stream writes back a changed buffer.
class TBufferedFileStream : public TFileStream {
 public:
  // Opens the file as TFileStream does and fills the buffer from position 0.
  // A buffer size below 1 is taken as 1.
  TBufferedFileStream(const std::string& fileName, uint16_t mode, uint32_t rights = 0644,
                      int32_t bufferSize = 32768);
  // Writes back a changed buffer; a failure then is lost (destructors cannot
  // raise): call Flush first where it matters.
  ~TBufferedFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  // Writes back a changed buffer now (raises EWriteError when that fails).
  void Flush();

  int32_t BufferSize() const { return FBufferSize; }
  bool Modified() const { return FModified; }

 private:
  // Writes back changed bytes; with reload, refills the buffer at FilePos,
  // otherwise leaves it empty at FilePos.
  void SyncBuffer(bool reload);
  void WriteBack();

  int64_t FFilePos = 0;
  int64_t FBufStartPos = 0;
  int64_t FBufEndPos = 0;
  std::unique_ptr<uint8_t[]> FBuffer;
  int32_t FBufferSize;
  bool FModified = false;
  bool FBuffering = true;
};

// UTF-16 text to the system code page (UTF-8) and back; malformed input
// becomes U+FFFD.
std::string WideToAnsiText(std::u16string_view text);
std::u16string AnsiToWideText(std::string_view text);

}  // namespace kx
