// File descriptors: the one owner type every library uses for a descriptor it
// opens, and the write loop that survives short writes and signals.
#pragma once

#include <cstdint>
#include <string>

#include <cstddef>

namespace kx {

// Owner of a file descriptor: closes it when it goes. Not thread safe; one
// owner holds it at a time.
class TFileHandle {
 public:
  TFileHandle() = default;
  explicit TFileHandle(int fd) : FFd(fd) {}
  TFileHandle(TFileHandle&& other) noexcept : FFd(other.Release()) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() { Reset(); }

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  int Release() {
    int fd = FFd;
    FFd = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int FFd = -1;
};

// A pipe whose two ends close with their owners; false (errno says why) when
// the system refuses one. flags as pipe2 takes them (O_CLOEXEC, O_NONBLOCK).
[[nodiscard]] bool CreatePipe(TFileHandle& readEnd, TFileHandle& writeEnd, int flags);

// Writes all count bytes, going on after short writes and interrupted calls;
// false (errno says why) when the descriptor refuses them.
[[nodiscard]] bool WriteFully(int fd, const void* data, size_t count);

// Reads from the descriptor's position to its end, going on after short reads
// and interrupted calls; false (errno says why) on a read error, or with
// EFBIG when more than maxBytes would be read.
[[nodiscard]] bool ReadToEnd(int fd, std::string& bytes, size_t maxBytes = SIZE_MAX);

}  // namespace kx
