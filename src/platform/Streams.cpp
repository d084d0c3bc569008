#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "platform/Exception.h"
#include "platform/Files.h"

namespace kx {

namespace streams_detail {

// The position a seek of an in-memory stream moves to; an unknown origin
// leaves the position where it is.
int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning:
      return offset;
    case soCurrent:
      return position + offset;
    case soEnd:
      return size + offset;
  }
  return position;
}

}  // namespace streams_detail

// ---------------------------------------------------------------------------
// TStream

int64_t TStream::Size() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(int64_t newSize) {
  throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count <= 0) return;
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  // Descriptor-backed streams may answer a large read in parts.
  while (done < count) {
    const int64_t got = Read(p + done, count - done);
    if (got <= 0) throw EReadError("Stream read error");
    done += got;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count <= 0) return;
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t put = Write(p + done, count - done);
    if (put <= 0) throw EWriteError("Stream write error");
    done += put;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t kBufferSize = 61440;
  std::unique_ptr<uint8_t[]> buffer(
      new uint8_t[static_cast<size_t>(std::min(count, kBufferSize) + 1)]);
  int64_t remaining = count;
  while (remaining > 0) {
    const int64_t n = std::min(remaining, kBufferSize);
    source.ReadBuffer(buffer.get(), n);
    WriteBuffer(buffer.get(), n);
    remaining -= n;
  }
  return count;
}

// ---------------------------------------------------------------------------
// TMemoryStream

int64_t TMemoryStream::RoundCapacity(int64_t requested, int64_t current) {
  constexpr int64_t kMemoryDelta = 8192;
  if (requested > std::numeric_limits<int64_t>::max() - kMemoryDelta)
    throw EStreamError("Out of memory while expanding memory stream");
  if (requested > 0 && requested != current)
    return (requested + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  return requested;
}

void TMemoryStream::SetCapacity(int64_t newCapacity) {
  const int64_t rounded = RoundCapacity(newCapacity, Capacity());
  if (rounded == Capacity()) return;
  try {
    if (rounded <= 0) {
      TBytes().swap(FBytes);
    } else {
      FBytes.resize(static_cast<size_t>(rounded));
    }
  } catch (const std::bad_alloc&) {
    throw EStreamError("Out of memory while expanding memory stream");
  } catch (const std::length_error&) {
    throw EStreamError("Out of memory while expanding memory stream");
  }
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  if (n <= 0) return 0;
  std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  if (count > std::numeric_limits<int64_t>::max() - FPosition)
    throw EStreamError("Out of memory while expanding memory stream");
  const int64_t end = FPosition + count;
  if (end > FSize) {
    if (end > Capacity()) SetCapacity(end);
    // A write beyond the end leaves zeros in the gap, never old bytes.
    if (FPosition > FSize)
      std::fill(FBytes.begin() + FSize, FBytes.begin() + FPosition, uint8_t{0});
    FSize = end;
  }
  std::memcpy(FBytes.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition = streams_detail::SeekTarget(FPosition, FSize, offset, origin);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  const int64_t oldPosition = FPosition;
  SetCapacity(newSize);
  // Bytes between the old and the new end read as zero.
  if (newSize > FSize) std::fill(FBytes.begin() + FSize, FBytes.begin() + newSize, uint8_t{0});
  FSize = newSize;
  if (oldPosition > newSize) Seek(0, soEnd);
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

std::string TMemoryStream::DataString() const {
  return std::string(reinterpret_cast<const char*>(FBytes.data()), static_cast<size_t>(FSize));
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const int64_t count = stream.Size();
  SetSize(count);
  if (count > 0) stream.ReadBuffer(FBytes.data(), count);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TMemoryStream::SaveToStream(TStream& stream) const {
  if (FSize > 0) stream.WriteBuffer(FBytes.data(), FSize);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

TBytesStream::TBytesStream(TBytes bytes) {
  FBytes = std::move(bytes);
  FSize = static_cast<int64_t>(FBytes.size());
  FPosition = 0;
}

// ---------------------------------------------------------------------------
// TStringStream

int64_t TStringStream::Read(void* buffer, int64_t count) {
  const int64_t size = static_cast<int64_t>(FData.size());
  if (FPosition < 0 || count <= 0 || FPosition >= size) return 0;
  const int64_t n = std::min(count, size - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TStringStream::Write(const void* buffer, int64_t count) {
  if (FPosition < 0 || count <= 0) return 0;
  if (count > std::numeric_limits<int64_t>::max() - FPosition) return 0;
  const int64_t end = FPosition + count;
  if (end > static_cast<int64_t>(FData.size())) FData.resize(static_cast<size_t>(end));
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition =
      streams_detail::SeekTarget(FPosition, static_cast<int64_t>(FData.size()), offset, origin);
  return FPosition;
}

void TStringStream::SetSize(int64_t newSize) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(newSize, 0)));
  if (FPosition > newSize) FPosition = static_cast<int64_t>(FData.size());
}

std::string TStringStream::ReadString(int64_t count) {
  const int64_t size = static_cast<int64_t>(FData.size());
  if (FPosition < 0 || count <= 0 || FPosition >= size) return std::string();
  const int64_t n = std::min(count, size - FPosition);
  std::string out = FData.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
  FPosition += n;
  return out;
}

void TStringStream::WriteString(std::string_view text) {
  Write(text.data(), static_cast<int64_t>(text.size()));
}

// ---------------------------------------------------------------------------
// THandleStream, TFileStream

int64_t THandleStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  while (true) {
    const ssize_t n = ::read(FHandle, buffer, static_cast<size_t>(count));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  while (true) {
    const ssize_t n = ::write(FHandle, buffer, static_cast<size_t>(count));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == soCurrent)
    whence = SEEK_CUR;
  else if (origin == soEnd)
    whence = SEEK_END;
  return ::lseek(FHandle, offset, whence);
}

void THandleStream::SetSize(int64_t newSize) {
  const int64_t position = Seek(0, soCurrent);
  if (::ftruncate(FHandle, newSize) != 0) {
    const int error = errno;
    throw EStreamError(std::string("Stream size cannot be changed. ") + std::strerror(error));
  }
  if (position > newSize) Seek(0, soEnd);
}

namespace streams_detail {
int OpenFileOrRaise(const std::string& fileName, uint16_t mode, uint32_t rights) {
  // Errors name the file as the caller gave it; the system gets the '/' form.
  const std::string path = NormalizePath(fileName);
  if ((mode & fmCreate) == fmCreate) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(rights));
    if (fd < 0) {
      const int error = errno;
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
    }
    return fd;
  }
  int flags = O_RDONLY;
  switch (mode & 0x0003) {
    case fmOpenWrite:
      flags = O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags = O_RDWR;
      break;
    default:
      break;
  }
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(EISDIR));
  }
  return fd;
}
}  // namespace streams_detail

TFileStream::TFileStream(const std::string& fileName, uint16_t mode, uint32_t rights)
    : THandleStream(streams_detail::OpenFileOrRaise(fileName, mode, rights)),
      FOwned(FHandle),
      FFileName(fileName) {}

}  // namespace kx
