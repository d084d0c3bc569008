#include "platform/FileHandle.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kx {

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

void TFileHandle::Reset(int fd) {
  if (FFd >= 0) ::close(FFd);
  FFd = fd;
}

bool CreatePipe(TFileHandle& readEnd, TFileHandle& writeEnd, int flags) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, flags) != 0) return false;
  readEnd.Reset(fds[0]);
  writeEnd.Reset(fds[1]);
  return true;
}

bool WriteFully(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

bool ReadToEnd(int fd, std::string& bytes, size_t maxBytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (static_cast<size_t>(got) > maxBytes - std::min(maxBytes, bytes.size())) {
      errno = EFBIG;
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace kx
