#include "support/Journal.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace kx::test {

TJournalFields DecodeJournalDatagram(const std::string& datagram) {
  TJournalFields fields;
  size_t pos = 0;
  while (pos < datagram.size()) {
    size_t end = datagram.find('\n', pos);
    if (end == std::string::npos) end = datagram.size();  // a last line without its break
    const std::string line = datagram.substr(pos, end - pos);
    const size_t equals = line.find('=');
    if (equals == std::string::npos && end == datagram.size()) break;
    if (equals != std::string::npos) {
      fields.emplace_back(line.substr(0, equals), line.substr(equals + 1));
      pos = end + 1;
      continue;
    }
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
      length =
          (length << 8) | static_cast<unsigned char>(datagram[end + 1 + static_cast<size_t>(i)]);
    fields.emplace_back(line, datagram.substr(end + 9, length));
    pos = end + 9 + length + 1;
  }
  return fields;
}

std::string FieldValue(const TJournalFields& fields, const std::string& name) {
  for (const auto& [n, v] : fields)
    if (n == name) return v;
  return "<missing " + name + ">";
}

TTestJournal::TTestJournal(const std::string& path) : FPath(path) {
  FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ::bind(FFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

TTestJournal::~TTestJournal() {
  ::close(FFd);
  ::unlink(FPath.c_str());
}

std::optional<TJournalFields> TTestJournal::Next(int timeoutMs) {
  pollfd fd{FFd, POLLIN, 0};
  if (::poll(&fd, 1, timeoutMs) <= 0) return std::nullopt;
  std::string buffer(1 << 17, '\0');
  const ssize_t n = ::recv(FFd, buffer.data(), buffer.size(), 0);
  if (n <= 0) return std::nullopt;
  buffer.resize(static_cast<size_t>(n));
  return DecodeJournalDatagram(buffer);
}

}  // namespace kx::test
