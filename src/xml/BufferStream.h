// A read and write buffer over another stream, with bytes put back in front of
// the read position (TS_BufferStream), and the same over a file it opens, with
// line reading (TS_TextStream). The XMLLite writer saves documents through the
// buffered stream; text files are read line by line with the text stream.
//
// Not thread safe: one owner uses a stream at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Exception.h"
#include "platform/Streams.h"

namespace kx {

class TStringBuffer;
class TFileStream;

class EPutBackOverFlow : public EStreamError {
  using EStreamError::EStreamError;
};

class TS_BufferStream : public TStream {
 public:
  using TBufferStreamEvent = std::function<void(TS_BufferStream* Sender)>;
  static constexpr int64_t BufferSize = 8192;

  // The wrapped stream is not owned and must outlive this stream.
  explicit TS_BufferStream(TStream& Stream);
  // Writes out what is still buffered.
  ~TS_BufferStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Origin 0 from the start, 1 from the logical position, 2 from the end.
  // Raises EStreamError "S_SeekError" when pending writes cannot be written,
  // "S_InvalidOrigin" for another origin.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  // Reads up to a buffer from the wrapped stream; true when bytes came.
  virtual bool Fill();
  // Writes the buffered bytes out (or, after reading ahead, puts the wrapped
  // stream back at the logical position); true when all bytes were written.
  virtual bool Flush();
  // Steps the read position back by one and stores the byte there; raises
  // EPutBackOverFlow "S_PutBackOverflow" at the start of the buffer.
  virtual void PutBack(uint8_t Byte);

  TBufferStreamEvent OnFill;
  TBufferStreamEvent OnFlush;

 protected:
  virtual void DoFill();
  virtual void DoFlush();
  enum TMode { bmIdle = 0, bmReading = 1, bmWriting = 2 };

  TStream& FStream;
  std::unique_ptr<uint8_t[]> FBuffer;
  int64_t FPos = 0;  // reading: next byte to hand out; writing: bytes buffered
  int64_t FEnd = 0;  // reading: end of the bytes read ahead
  TMode FMode = bmIdle;
  std::unique_ptr<TStringBuffer> FLineBuffer;

 private:
  int64_t LogicalPosition();
};

class TS_TextStream : public TS_BufferStream {
 public:
  // Opens the file (platform file modes); raises the file stream's errors.
  TS_TextStream(const std::string& FileName, uint16_t Mode);
  ~TS_TextStream() override;

  // The bytes up to a line feed or carriage return (a carriage return followed
  // by a line feed counts once); an empty text at the end of the data.
  void ReadLine(std::string& Text);

 protected:
  virtual void FreeStream();

 private:
  TS_TextStream(std::unique_ptr<TFileStream> File);
  std::unique_ptr<TFileStream> FFile;
};

}  // namespace kx
