#include "transport/Dns.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "transport/SocketErrors.h"
#include "transport/Transport.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

constexpr size_t kMaxName = 255;
constexpr int kMaxPointers = 64;

[[noreturn]] void MalformedName() {
  throw DnsLookupException("Malformed name in DNS answer");
}

uint8_t ByteAt(const TDnsMessage& message, size_t position) {
  if (position >= message.size()) MalformedName();
  return static_cast<uint8_t>(message[position]);
}

std::string LowerASCII(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

uint16_t RandomID() {
  uint16_t id = 0;
  while (::getrandom(&id, sizeof id, 0) != sizeof id) {
  }
  return id;
}

// The time left until the deadline in milliseconds (at least 0).
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<int64_t>(left.count(), 0));
}

std::string ServerAddress(const std::string& server, int port) {
  if (IsIPv4Text(server)) return server;
  try {
    return ResolveIPv4Text(server);
  } catch (const EtslException&) {
    throw DnsLookupException("Cannot resolve \"" + server + ":" + std::to_string(port) + "\"");
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TSerializer

uint16_t TSerializer::GetWord(const TDnsMessage& message, size_t& position) {
  uint16_t value = 0;
  if (position + 2 <= message.size())
    value = static_cast<uint16_t>(static_cast<uint8_t>(message[position]) << 8 |
                                  static_cast<uint8_t>(message[position + 1]));
  position += 2;
  return value;
}

uint32_t TSerializer::GetDWord(const TDnsMessage& message, size_t& position) {
  const uint32_t high = GetWord(message, position);
  return high << 16 | GetWord(message, position);
}

void TSerializer::GetFlags(const TDnsMessage& message, size_t& position, TDnsHeader& header) {
  const uint16_t flags = GetWord(message, position);
  header.QR = flags & 0x8000;
  header.Opcode = static_cast<uint8_t>((flags >> 11) & 0x0F);
  header.AA = flags & 0x0400;
  header.TC = flags & 0x0200;
  header.RD = flags & 0x0100;
  header.RA = flags & 0x0080;
  header.RCODE = static_cast<uint8_t>(flags & 0x0F);
}

std::string TSerializer::GetCharString(const TDnsMessage& message, size_t& position) {
  if (position >= message.size()) return {};
  const size_t length = static_cast<uint8_t>(message[position]);
  ++position;
  std::string text = message.substr(position, std::min(length, message.size() - position));
  position += length;
  return text;
}

std::string TSerializer::DecodeName(const TDnsMessage& message, size_t position) {
  std::string name;
  int pointers = 0;
  for (;;) {
    const uint8_t length = ByteAt(message, position);
    if (length == 0) return name;
    if (length >= 192) {
      // Each pointer must lead backwards, so a chain of them always ends.
      const size_t target = static_cast<size_t>(length & 0x3F) << 8 | ByteAt(message, position + 1);
      if (target >= position || ++pointers > kMaxPointers) MalformedName();
      position = target;
      continue;
    }
    if (length > 63 || position + 1 + length > message.size()) MalformedName();
    if (!name.empty()) name += '.';
    name.append(message, position + 1, length);
    if (name.size() > kMaxName) MalformedName();
    position += 1 + length;
  }
}

std::string TSerializer::GetName(const TDnsMessage& message, size_t& position) {
  const size_t start = position;
  for (;;) {
    const uint8_t length = ByteAt(message, position);
    if (length == 0) {
      ++position;
      break;
    }
    if (length >= 192) {
      position += 2;
      break;
    }
    position += 1 + length;
  }
  return DecodeName(message, start);
}

void TSerializer::PutWord(TDnsMessage& message, size_t& position, uint16_t value) {
  if (position + 2 <= message.size()) {
    message[position] = static_cast<char>(value >> 8);
    message[position + 1] = static_cast<char>(value & 0xFF);
  }
  position += 2;
}

void TSerializer::PutFlags(TDnsMessage& message, size_t& position, const TDnsHeader& header) {
  const uint16_t flags = static_cast<uint16_t>(
      (header.QR ? 0x8000 : 0) | (header.Opcode & 0x0F) << 11 | (header.AA ? 0x0400 : 0) |
      (header.TC ? 0x0200 : 0) | (header.RD ? 0x0100 : 0) | (header.RA ? 0x0080 : 0) |
      (header.RCODE & 0x0F));
  PutWord(message, position, flags);
}

void TSerializer::PutName(TDnsMessage& message, size_t& position, const std::string& name) {
  std::string text = name;
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.size() > kMaxName) throw DnsLookupException("DNS name too long: " + name);
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t dot = text.find('.', start);
    if (dot == std::string::npos) dot = text.size();
    const size_t length = dot - start;
    if (length == 0 || length > 63) throw DnsLookupException("Invalid DNS name: " + name);
    if (position < message.size()) message[position] = static_cast<char>(length);
    ++position;
    for (size_t i = start; i < dot; ++i, ++position)
      if (position < message.size()) message[position] = text[i];
    start = dot + 1;
    if (dot == text.size()) break;
  }
  if (position < message.size()) message[position] = '\0';
  ++position;
}

// ---------------------------------------------------------------------------
// Record data

TDnsRdataA::TDnsRdataA(const TDnsMessage& message, size_t position) {
  if (position + 4 > message.size()) return;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, message.data() + position, text, sizeof text);
  Address = text;
}

TDnsRdataName::TDnsRdataName(const TDnsMessage& message, size_t position)
    : Name(TSerializer::GetName(message, position)) {}

TDnsRdataSOA::TDnsRdataSOA(const TDnsMessage& message, size_t position) {
  MName = TSerializer::GetName(message, position);
  RName = TSerializer::GetName(message, position);
  Serial = TSerializer::GetDWord(message, position);
  Refresh = TSerializer::GetDWord(message, position);
  Retry = TSerializer::GetDWord(message, position);
  Expire = TSerializer::GetDWord(message, position);
  Minimum = TSerializer::GetDWord(message, position);
}

TDnsRdataHINFO::TDnsRdataHINFO(const TDnsMessage& message, size_t position) {
  CPU = TSerializer::GetCharString(message, position);
  OS = TSerializer::GetCharString(message, position);
}

TDnsRdataMX::TDnsRdataMX(const TDnsMessage& message, size_t position) {
  Preference = TSerializer::GetWord(message, position);
  Exchange = TSerializer::GetName(message, position);
}

namespace {

std::unique_ptr<TDnsRdata> MakeRdata(uint16_t type, const TDnsMessage& message, size_t position) {
  switch (type) {
    case 1:
      return std::make_unique<TDnsRdataA>(message, position);
    case 2:
      return std::make_unique<TDnsRdataNS>(message, position);
    case 5:
      return std::make_unique<TDnsRdataCNAME>(message, position);
    case 6:
      return std::make_unique<TDnsRdataSOA>(message, position);
    case 12:
      return std::make_unique<TDnsRdataPTR>(message, position);
    case 13:
      return std::make_unique<TDnsRdataHINFO>(message, position);
    case 15:
      return std::make_unique<TDnsRdataMX>(message, position);
    default:
      return std::make_unique<TDnsRdata>();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TDnsQuery

TDnsQuery::TDnsQuery(const std::string& name, uint16_t qtype)
    : FID(RandomID()), FType(qtype), FName(name) {
  FQuery.assign(kDnsMessageSize, '\0');
  size_t position = 0;
  TDnsHeader header;
  header.RD = true;
  TSerializer::PutWord(FQuery, position, FID);
  TSerializer::PutFlags(FQuery, position, header);
  TSerializer::PutWord(FQuery, position, 1);  // QDCOUNT
  TSerializer::PutWord(FQuery, position, 0);  // ANCOUNT
  TSerializer::PutWord(FQuery, position, 0);  // NSCOUNT
  TSerializer::PutWord(FQuery, position, 0);  // ARCOUNT
  TSerializer::PutName(FQuery, position, name);
  TSerializer::PutWord(FQuery, position, qtype);
  TSerializer::PutWord(FQuery, position, 1);  // IN
  FQuery.resize(std::min(position, kDnsMessageSize));
}

bool TDnsQuery::TakeAnswer(const TDnsMessage& message) {
  if (message.size() < 12) return false;
  size_t position = 0;
  if (TSerializer::GetWord(message, position) != FID) return false;
  TDnsHeader header;
  TSerializer::GetFlags(message, position, header);
  if (!header.QR) return false;
  // The answer repeats the question: it must be this one.
  if (message.size() < FQuery.size() ||
      LowerASCII(message.substr(12, FQuery.size() - 12)) != LowerASCII(FQuery.substr(12)))
    return false;
  FAnswer = message;
  return true;
}

void TDnsQuery::ExecuteUDP(const std::string& address, int port, int timeout) {
  TtslUDPSocket socket;
  try {
    // A connected datagram socket only hears the server it asked.
    socket.Connect(address, port);
  } catch (const EtslSocketError& e) {
    throw DnsLookupException("Call to socket() failed, err: " + std::to_string(e.ErrorCode()));
  }
  try {
    socket.Send(FQuery.data(), static_cast<int>(FQuery.size()));
  } catch (const EtslSocketError& e) {
    throw DnsLookupException("Call to sendto() failed, err: " + std::to_string(e.ErrorCode()));
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout > 0 ? timeout : 8000);
  std::string buffer(kDnsMessageSize, '\0');
  for (;;) {
    if (!socket.Readable(MillisecondsLeft(deadline)))
      throw DnsLookupException("Call to recvfrom() timed out, err: " +
                               std::to_string(WSAETIMEDOUT));
    int got = 0;
    try {
      got = socket.Recv(buffer.data(), static_cast<int>(buffer.size()));
    } catch (const EtslSocketError& e) {
      throw DnsLookupException("Call to recvfrom() failed, err: " + std::to_string(e.ErrorCode()));
    }
    // Anything that does not answer this query is ignored: the wait goes on.
    if (got > 0 && TakeAnswer(buffer.substr(0, static_cast<size_t>(got)))) return;
  }
}

void TDnsQuery::ExecuteTCP(const std::string& address, int port, int timeout) {
  TtslTCPSocket socket;
  const int limit = timeout > 0 ? timeout : 8000;
  socket.SetConnectTimeout(limit);
  socket.SetReadTimeout(limit);
  socket.SetWriteTimeout(limit);
  try {
    socket.Connect(address, port);
    const uint16_t length = htons(static_cast<uint16_t>(FQuery.size()));
    std::string request(reinterpret_cast<const char*>(&length), 2);
    request += FQuery;
    for (size_t sent = 0; sent < request.size();) {
      const int n = socket.Send(request.data() + sent, static_cast<int>(request.size() - sent));
      if (n <= 0) throw DnsLookupException("DNS over TCP: the server closed the connection");
      sent += static_cast<size_t>(n);
    }
    auto readExactly = [&](size_t count) {
      std::string data(count, '\0');
      for (size_t have = 0; have < count;) {
        const int n = socket.Recv(data.data() + have, static_cast<int>(count - have));
        if (n <= 0) throw DnsLookupException("DNS over TCP: the answer ended early");
        have += static_cast<size_t>(n);
      }
      return data;
    };
    const std::string prefix = readExactly(2);
    const size_t size = static_cast<uint8_t>(prefix[0]) << 8 | static_cast<uint8_t>(prefix[1]);
    if (!TakeAnswer(readExactly(size)))
      throw DnsLookupException("DNS over TCP: the answer does not answer the query");
  } catch (const EtslSocketError& e) {
    throw DnsLookupException("DNS over TCP failed, err: " + std::to_string(e.ErrorCode()));
  }
}

void TDnsQuery::Execute(const std::string& server, int port, int timeout) {
  if (Trimmed(server).empty()) throw DnsLookupException("Host field is empty");
  if (port < 1) port = 53;
  const std::string address = ServerAddress(server, port);
  ExecuteUDP(address, port, timeout);
  TDnsHeader header;
  GetHeader(header);
  if (header.TC) ExecuteTCP(address, port, timeout);
}

void TDnsQuery::GetHeader(TDnsHeader& header) const {
  size_t position = 0;
  header.ID = TSerializer::GetWord(FAnswer, position);
  TSerializer::GetFlags(FAnswer, position, header);
  header.QDCOUNT = TSerializer::GetWord(FAnswer, position);
  header.ANCOUNT = TSerializer::GetWord(FAnswer, position);
  header.NSCOUNT = TSerializer::GetWord(FAnswer, position);
  header.ARCOUNT = TSerializer::GetWord(FAnswer, position);
}

TDnsRecords TDnsQuery::GetRecords() const {
  TDnsHeader header;
  GetHeader(header);
  TDnsRecords records;
  size_t position = FQuery.size();
  const int count = header.ANCOUNT + header.NSCOUNT + header.ARCOUNT;
  for (int i = 0; i < count && position < FAnswer.size(); ++i) {
    TDnsRR record;
    record.Name = TSerializer::GetName(FAnswer, position);
    record.Type = TSerializer::GetWord(FAnswer, position);
    record.Class = TSerializer::GetWord(FAnswer, position);
    record.TTL = TSerializer::GetDWord(FAnswer, position);
    record.RDLength = TSerializer::GetWord(FAnswer, position);
    if (position + record.RDLength > FAnswer.size())
      throw DnsLookupException("Record data beyond the DNS answer");
    record.Rdata = MakeRdata(record.Type, FAnswer, position);
    position += record.RDLength;
    records.push_back(std::move(record));
  }
  return records;
}

// ---------------------------------------------------------------------------
// TDnsResolver

void TDnsResolver::Resolve(const std::string& name, uint16_t qtype) {
  Records.clear();
  TDnsQuery query(name, qtype);
  query.Execute(Server, Port, Timeout);
  query.GetHeader(Header);
  Records = query.GetRecords();
}

// ---------------------------------------------------------------------------
// THostResolver

THostResolver::THostResolver() {
  FResolver.Timeout = 8000;
  std::ifstream file("/etc/resolv.conf");
  std::stringstream text;
  text << file.rdbuf();
  ReadResolvConf(text.str());
}

THostResolver::THostResolver(const std::string& resolvConf) {
  FResolver.Timeout = 8000;
  ReadResolvConf(resolvConf);
}

void THostResolver::ReadResolvConf(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword, address;
    words >> keyword >> address;
    // Only IPv4 servers: the query goes out over an IPv4 socket.
    if (keyword == "nameserver" && IsIPv4Text(address)) FServers.Add(address + ":53");
  }
}

void THostResolver::AddServer(const std::string& host, int port) {
  if (Trimmed(host).empty()) return;
  const std::string entry =
      host.find(':') == std::string::npos ? host + ":" + std::to_string(port) : host;
  FServers.Insert(0, entry);
}

bool THostResolver::Query(const std::string& name, uint16_t qtype) {
  for (int i = 0; i < FServers.Count(); ++i) {
    const std::string entry = FServers.Get(i);
    const size_t colon = entry.find(':');
    FResolver.Server = Trimmed(entry.substr(0, colon));
    FResolver.Port = 53;
    if (colon != std::string::npos) {
      try {
        FResolver.Port = std::stoi(entry.substr(colon + 1));
      } catch (const std::exception&) {
        FResolver.Port = 53;
      }
    }
    try {
      FResolver.Resolve(name, qtype);
    } catch (const Exception&) {
      continue;
    }
    if (i != 0) FServers.Exchange(0, i);
    return true;
  }
  return false;
}

std::string THostResolver::ResolveAddress(const std::string& entry) {
  const size_t equals = entry.find('=');
  const std::string name = Trimmed(equals == std::string::npos ? entry : entry.substr(equals + 1));
  try {
    if (name.empty() || !Query(name, kDnsTypeA)) return {};
    for (int i = 0; i < FResolver.Header.ANCOUNT && i < static_cast<int>(FResolver.Records.size());
         ++i) {
      const auto& record = FResolver.Records[static_cast<size_t>(i)];
      if (record.Type == kDnsTypeA) return static_cast<const TDnsRdataA&>(*record.Rdata).Address;
    }
  } catch (const Exception&) {
  }
  return {};
}

void THostResolver::ResolveMX(const std::string& domain, TStringList& list) {
  list.Clear();
  try {
    if (domain.empty() || !Query(domain, kDnsTypeMX)) return;
    std::vector<std::string> lines;
    for (int i = 0; i < FResolver.Header.ANCOUNT && i < static_cast<int>(FResolver.Records.size());
         ++i) {
      const auto& record = FResolver.Records[static_cast<size_t>(i)];
      if (record.Type != kDnsTypeMX) continue;
      const auto& mx = static_cast<const TDnsRdataMX&>(*record.Rdata);
      char preference[16];
      std::snprintf(preference, sizeof preference, "%06u", mx.Preference);
      lines.push_back(std::string(preference) + "=" + mx.Exchange);
    }
    // A domain without exchangers takes mail at its own address (RFC 5321, 5.1).
    if (lines.empty() && FResolver.Header.RCODE == 0) lines.push_back("000000=" + domain);
    for (auto& line : lines) line = line.substr(0, 7) + ResolveAddress(line);
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) {
      const std::string address = line.substr(7);
      if (!address.empty() && address.rfind("127.", 0) != 0 && list.IndexOf(address) < 0)
        list.Add(address);
    }
  } catch (const Exception&) {
  }
}

}  // namespace kx
