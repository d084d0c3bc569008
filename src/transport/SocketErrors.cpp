#include "transport/SocketErrors.h"

#include <netdb.h>

#include <cerrno>
#include <iterator>

namespace kx {

namespace socket_errors_detail {

struct ErrnoRow {
  int Errno;
  int Code;
  const char* Name;
};

// EPIPE means the peer has gone, as a reset does; EAGAIN is the would-block of
// a non-blocking socket (a time-out on a blocking one is told apart by the
// socket itself).
constexpr ErrnoRow kErrnoRows[] = {
    {EINTR, WSAEINTR, "WSAEINTR"},
    {EBADF, WSAEBADF, "WSAEBADF"},
    {EACCES, WSAEACCES, "WSAEACCES"},
    {EFAULT, WSAEFAULT, "WSAEFAULT"},
    {EINVAL, WSAEINVAL, "WSAEINVAL"},
    {EMFILE, WSAEMFILE, "WSAEMFILE"},
    {ENFILE, WSAEMFILE, "WSAEMFILE"},
    {EAGAIN, WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
    {EINPROGRESS, WSAEINPROGRESS, "WSAEINPROGRESS"},
    {EALREADY, WSAEALREADY, "WSAEALREADY"},
    {ENOTSOCK, WSAENOTSOCK, "WSAENOTSOCK"},
    {EMSGSIZE, WSAEMSGSIZE, "WSAEMSGSIZE"},
    {ENOPROTOOPT, WSAENOPROTOOPT, "WSAENOPROTOOPT"},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT, "WSAEAFNOSUPPORT"},
    {EADDRINUSE, WSAEADDRINUSE, "WSAEADDRINUSE"},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {ENETDOWN, WSAENETDOWN, "WSAENETDOWN"},
    {ENETUNREACH, WSAENETUNREACH, "WSAENETUNREACH"},
    {ECONNABORTED, WSAECONNABORTED, "WSAECONNABORTED"},
    {ECONNRESET, WSAECONNRESET, "WSAECONNRESET"},
    {EPIPE, WSAECONNRESET, "WSAECONNRESET"},
    {ENOBUFS, WSAENOBUFS, "WSAENOBUFS"},
    {ENOMEM, WSAENOBUFS, "WSAENOBUFS"},
    {EISCONN, WSAEISCONN, "WSAEISCONN"},
    {ENOTCONN, WSAENOTCONN, "WSAENOTCONN"},
    {ESHUTDOWN, WSAESHUTDOWN, "WSAESHUTDOWN"},
    {ETIMEDOUT, WSAETIMEDOUT, "WSAETIMEDOUT"},
    {ECONNREFUSED, WSAECONNREFUSED, "WSAECONNREFUSED"},
    {EHOSTUNREACH, WSAEHOSTUNREACH, "WSAEHOSTUNREACH"},
};

struct NameRow {
  int Code;
  const char* Name;
};

constexpr NameRow kResolverRows[] = {
    {WSAHOST_NOT_FOUND, "WSAHOST_NOT_FOUND"},
    {WSATRY_AGAIN, "WSATRY_AGAIN"},
    {WSANO_RECOVERY, "WSANO_RECOVERY"},
    {WSANO_DATA, "WSANO_DATA"},
};

}  // namespace socket_errors_detail

int SocketErrorFromErrno(int errnoValue) {
  if (errnoValue == EWOULDBLOCK) return WSAEWOULDBLOCK;
  for (const auto& row : socket_errors_detail::kErrnoRows)
    if (row.Errno == errnoValue) return row.Code;
  return errnoValue;
}

int SocketErrorFromAddrInfo(int gaiResult) {
  switch (gaiResult) {
    case EAI_NONAME:
      return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
      return WSATRY_AGAIN;
    case EAI_FAIL:
      return WSANO_RECOVERY;
#ifdef EAI_NODATA
    case EAI_NODATA:
      return WSANO_DATA;
#endif
    case EAI_SYSTEM:
      return LastSocketError();
    default:
      return WSANO_RECOVERY;
  }
}

int LastSocketError() {
  return SocketErrorFromErrno(errno);
}

std::string SocketErrorName(int code) {
  for (const auto& row : socket_errors_detail::kErrnoRows)
    if (row.Code == code) return row.Name;
  for (const auto& row : socket_errors_detail::kResolverRows)
    if (row.Code == code) return row.Name;
  return std::to_string(code);
}

}  // namespace kx
