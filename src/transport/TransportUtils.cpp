#include "transport/TransportUtils.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "core/text/StringBuffer.h"
#include "platform/AsciiChars.h"
#include "platform/Exception.h"
#include "transport/SocketErrors.h"

namespace kx {

namespace transport_utils_detail {

bool KeepsUnencoded(unsigned char c) {
  return c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

}  // namespace transport_utils_detail

std::string URLEncode(const std::string& text) {
  TStringBuffer buffer(static_cast<int32_t>(text.size() * 2), 1024);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (transport_utils_detail::KeepsUnencoded(c)) {
      buffer.AppendChar(ch);
    } else {
      buffer.AppendChar('%');
      buffer.AppendChar(UpperHexDigits[c >> 4]);
      buffer.AppendChar(UpperHexDigits[c & 15]);
    }
  }
  return buffer.GetText();
}

std::string URLDecode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      const int high = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
      if (high < 0 || low < 0) throw EConvertError("Invalid hex digit in URL");
      result.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+') {
      result.push_back(' ');
    } else {
      result.push_back(c);
    }
  }
  return result;
}

int SetSocketKeepAlive(int socket, int seconds) {
  const int on = seconds > 0 ? 1 : 0;
  if (::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) return LastSocketError();
  if (on) {
    const int interval = 1;
    if (::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &seconds, sizeof seconds) != 0 ||
        ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0)
      return LastSocketError();
  }
  return 0;
}

TThreadMap::TThreadMap(bool sorted) {
  if (sorted) {
    FList.SetDuplicates(dupError);
    FList.SetSorted(true);
  }
}

TThreadMap::~TThreadMap() {
  if (FOwnsAttached) FreeAttached();
  std::lock_guard guard(FLock);
  FList.Clear();
}

TStringList& TThreadMap::LockList() {
  FLock.lock();
  return FList;
}

void TThreadMap::UnlockList() {
  FLock.unlock();
}

void TThreadMap::FreeAttached() {
  std::lock_guard guard(FLock);
  for (int i = 0; i < FList.Count(); ++i) FList.PutObject(i, TListObject());
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace kx
