// The run-time library's streams: the abstract byte stream, memory and byte
// array streams, file and handle streams, and a stream over a string.
//
// A stream object is not thread safe; one owner uses it at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileHandle.h"
#include "platform/Interface.h"
#include "platform/SysUtils.h"

namespace kx {

// Seek origins: both the old word constants and the enumeration name the same three values.
enum TSeekOrigin : int {
  soBeginning = 0,
  soCurrent = 1,
  soEnd = 2,
  soFromBeginning = 0,
  soFromCurrent = 1,
  soFromEnd = 2,
};

class TStream : public TObject {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Up to count bytes; answers how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Answers how many bytes were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Answers the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t value) { Seek(value, soBeginning); }
  virtual int64_t Size();
  // Streams that cannot change their size raise EStreamError.
  virtual void SetSize(int64_t newSize);

  // Exactly count bytes or EReadError "Stream read error".
  void ReadBuffer(void* buffer, int64_t count);
  // Exactly count bytes or EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteBuffer(std::string_view bytes) {
    WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  // Copies count bytes from source's current position; count 0 copies the
  // whole of source from its beginning. Answers the bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over a growable block of memory. Growing rounds the capacity up to a
// multiple of 8192 bytes; memory that cannot be had raises EStreamError "Out of
// memory while expanding memory stream".
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override = default;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t newSize) override;

  // The first Size() bytes are the stream's content.
  uint8_t* Memory() { return FBytes.data(); }
  const uint8_t* Memory() const { return FBytes.data(); }
  int64_t Capacity() const { return static_cast<int64_t>(FBytes.size()); }
  void Clear();
  // The content as a string of bytes.
  std::string DataString() const;

  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const std::string& fileName) const;

 protected:
  // Makes the memory hold at least newCapacity bytes (rounded as above); 0 frees it.
  virtual void SetCapacity(int64_t newCapacity);
  // The rounding of the run time's memory stream: a request above 0 that
  // differs from the current capacity becomes the next multiple of 8192.
  static int64_t RoundCapacity(int64_t requested, int64_t current);

  TBytes FBytes;  // the memory; its length is the capacity
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// A memory stream whose memory is a byte array, available as Bytes() (its
// length is the capacity, which may exceed Size()).
class TBytesStream : public TMemoryStream {
 public:
  TBytesStream() = default;
  // Uses the array as the memory: size and capacity are its length, position 0.
  explicit TBytesStream(TBytes bytes);
  const TBytes& Bytes() const { return FBytes; }
};

// A stream over a string of bytes (DataString).
class TStringStream : public TStream {
 public:
  TStringStream() = default;
  explicit TStringStream(std::string data) : FData(std::move(data)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t newSize) override;

  const std::string& DataString() const { return FData; }
  // Up to count bytes from the position on.
  std::string ReadString(int64_t count);
  // Writes the bytes at the position.
  void WriteString(std::string_view text);

 private:
  std::string FData;
  int64_t FPosition = 0;
};

// A stream over an open file descriptor that it does not own.
class THandleStream : public TStream {
 public:
  explicit THandleStream(int handle) : FHandle(handle) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // Raises EStreamError with the system's reason when the size cannot be set.
  void SetSize(int64_t newSize) override;
  int Handle() const { return FHandle; }

 protected:
  int FHandle;
};

// File open modes: one access mode, optionally or-ed with a share mode (share
// modes are accepted and have no effect on this platform). fmCreate creates or
// truncates the file and opens it for reading and writing.
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file it opens and closes. Failing to open raises EFOpenError
// "Cannot open file \"<name>\". <reason>"; failing to create raises
// EFCreateError "Cannot create file \"<name>\". <reason>".
class TFileStream : public THandleStream {
 public:
  // rights: the permission bits of a created file.
  TFileStream(const std::string& fileName, uint16_t mode, uint32_t rights = 0644);
  ~TFileStream() override = default;
  const std::string& FileName() const { return FFileName; }

 private:
  TFileHandle FOwned;
  std::string FFileName;
};

}  // namespace kx
