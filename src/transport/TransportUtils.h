// Small transport routines: percent encoding of URL parts, the TCP keep-alive
// switch of a raw socket, and a string list of named items behind a lock.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/StringList.h"

namespace kx {

// Keeps "-", ".", "_", digits and letters; every other byte becomes "%" and
// two upper-case hex digits (a blank becomes "%20").
std::string URLEncode(const std::string& text);
// "%" and two hex digits give a byte, "+" a blank; raises EConvertError
// "Invalid hex digit in URL" for a "%" not followed by two hex digits.
std::string URLDecode(const std::string& text);
// Switches TCP keep-alive of a socket descriptor on (probes after the given
// seconds of silence, then every second) or off (0 or less); 0 on success,
// else the socket error code.
int SetSocketKeepAlive(int socket, int seconds);

// A string list of named items behind one lock. Callers bracket every use of
// the list with LockList and UnlockList. Attached items are held as
// shared_ptr values of the list's objects; FreeAttached drops them.
class TThreadMap : public TObject {
 public:
  // A sorted map refuses a second entry of the same name.
  explicit TThreadMap(bool sorted);
  ~TThreadMap() override;
  TThreadMap(const TThreadMap&) = delete;
  TThreadMap& operator=(const TThreadMap&) = delete;

  TStringList& LockList();
  void UnlockList();
  // Under the lock, drops the item attached to every entry; the entries stay.
  void FreeAttached();
  bool OwnsAttached() const { return FOwnsAttached; }
  void SetOwnsAttached(bool value) { FOwnsAttached = value; }

 private:
  TStringList FList;
  std::recursive_mutex FLock;
  bool FOwnsAttached = true;
};

// Whether the text holds a CR or LF: such text never goes into a mail header
// or an SMTP command, where it would start a header or command of its own.
bool HasLineBreak(std::string_view text);

}  // namespace kx
