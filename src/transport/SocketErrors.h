// Socket error codes of the transport library.
//
// The library's errors carry the Windows socket error numbers (10035 for a
// would-block, 10054 for a reset, 10060 for a time-out ...), because callers
// and logs compare and show those numbers. POSIX errno values are mapped to
// them here, in one table.
#pragma once

#include <string>

namespace kx {

inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// The Windows socket error number of a POSIX errno value; an errno without a
// counterpart is returned unchanged.
int SocketErrorFromErrno(int errnoValue);
// The Windows socket error number of a getaddrinfo() result code.
int SocketErrorFromAddrInfo(int gaiResult);
// SocketErrorFromErrno(errno) of the calling thread.
int LastSocketError();
// The symbolic name of a socket error number ("WSAECONNRESET"), or the number
// as text when it is not one of the library's.
std::string SocketErrorName(int code);

}  // namespace kx
