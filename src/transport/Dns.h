// A small DNS client: one query to a DNS server over UDP (over TCP when the
// answer is truncated), the answer parsed into resource records; and the
// resolver that knows the machine's DNS servers and turns a mail domain into
// the ordered addresses of its mail exchangers.
//
// Answers are taken only from the server asked (a connected socket) and only
// with the query's random ID and question; reading stays within the message
// and refuses looping or overlong names.
//
// Thread safety: each object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/StringList.h"

namespace kx {

class DnsLookupException : public Exception {
  using Exception::Exception;
};

inline constexpr uint16_t kDnsTypeA = 1;
inline constexpr uint16_t kDnsTypeMX = 15;
inline constexpr size_t kDnsMessageSize = 4096;

struct TDnsHeader {
  uint16_t ID = 0;
  bool AA = false;
  uint8_t Opcode = 0;
  bool QR = false;
  bool RA = false;
  uint8_t RCODE = 0;
  bool RD = false;
  bool TC = false;
  uint16_t QDCOUNT = 0;
  uint16_t ANCOUNT = 0;
  uint16_t ARCOUNT = 0;
  uint16_t NSCOUNT = 0;
};

using TDnsMessage = std::string;

// Reads and writes the wire fields. Reads past the message give 0 and
// writes past it write nothing; the position advances either way.
class TSerializer {
 public:
  static uint16_t GetWord(const TDnsMessage& message, size_t& position);
  static uint32_t GetDWord(const TDnsMessage& message, size_t& position);
  static void GetFlags(const TDnsMessage& message, size_t& position, TDnsHeader& header);
  static std::string GetCharString(const TDnsMessage& message, size_t& position);
  // Reads a name and advances past it as it stands in the record.
  static std::string GetName(const TDnsMessage& message, size_t& position);
  // Reads the name at the position without advancing. A name that leaves the
  // message, loops through its pointers or exceeds 255 characters raises
  // DnsLookupException "Malformed name in DNS answer".
  static std::string DecodeName(const TDnsMessage& message, size_t position);
  static void PutWord(TDnsMessage& message, size_t& position, uint16_t value);
  static void PutFlags(TDnsMessage& message, size_t& position, const TDnsHeader& header);
  // Writes the labels of a dotted name; raises DnsLookupException for a label
  // over 63 or a name over 255 characters, or an empty label.
  static void PutName(TDnsMessage& message, size_t& position, const std::string& name);
};

class TDnsRdata {
 public:
  virtual ~TDnsRdata() = default;
};
class TDnsRdataA : public TDnsRdata {
 public:
  TDnsRdataA(const TDnsMessage& message, size_t position);
  std::string Address;
};
class TDnsRdataName : public TDnsRdata {
 public:
  TDnsRdataName(const TDnsMessage& message, size_t position);
  std::string Name;
};
class TDnsRdataNS : public TDnsRdataName {
  using TDnsRdataName::TDnsRdataName;
};
class TDnsRdataCNAME : public TDnsRdataName {
  using TDnsRdataName::TDnsRdataName;
};
class TDnsRdataPTR : public TDnsRdataName {
  using TDnsRdataName::TDnsRdataName;
};
class TDnsRdataSOA : public TDnsRdata {
 public:
  TDnsRdataSOA(const TDnsMessage& message, size_t position);
  uint32_t Expire = 0, Minimum = 0;
  std::string MName;
  uint32_t Refresh = 0, Retry = 0;
  std::string RName;
  uint32_t Serial = 0;
};
class TDnsRdataHINFO : public TDnsRdata {
 public:
  TDnsRdataHINFO(const TDnsMessage& message, size_t position);
  std::string CPU, OS;
};
class TDnsRdataMX : public TDnsRdata {
 public:
  TDnsRdataMX(const TDnsMessage& message, size_t position);
  std::string Exchange;
  uint16_t Preference = 0;
};

struct TDnsRR {
  uint16_t Class = 0;
  std::string Name;
  std::unique_ptr<TDnsRdata> Rdata;
  uint16_t RDLength = 0;
  uint32_t TTL = 0;
  uint16_t Type = 0;
};
using TDnsRecords = std::vector<TDnsRR>;

class TDnsQuery {
 public:
  TDnsQuery(const std::string& name, uint16_t qtype);
  // Sends the query and reads the answer: over UDP, and again over TCP when
  // the answer is truncated. Raises DnsLookupException.
  void Execute(const std::string& server, int port, int timeout);
  void GetHeader(TDnsHeader& header) const;
  // The answer, authority and additional records of the answer.
  TDnsRecords GetRecords() const;
  uint16_t ID() const { return FID; }
  const TDnsMessage& Query() const { return FQuery; }
  // Takes a received message as the answer when it answers this query (its
  // ID and question); false otherwise.
  bool TakeAnswer(const TDnsMessage& message);

 private:
  void ExecuteUDP(const std::string& address, int port, int timeout);
  void ExecuteTCP(const std::string& address, int port, int timeout);
  TDnsMessage FQuery;
  TDnsMessage FAnswer;
  uint16_t FID = 0;
  uint16_t FType = 0;
  std::string FName;
};

class TDnsResolver {
 public:
  void Resolve(const std::string& name, uint16_t qtype);
  std::string Server;
  int Port = 53;
  TDnsHeader Header;
  TDnsRecords Records;
  int Timeout = 0;
};

class THostResolver {
 public:
  // The servers of /etc/resolv.conf, each as "<address>:53".
  THostResolver();
  // Servers from the given resolv.conf text instead of the machine's.
  explicit THostResolver(const std::string& resolvConf);
  void AddServer(const std::string& host, int port);
  bool Query(const std::string& name, uint16_t qtype);
  std::string ResolveAddress(const std::string& entry);
  // The addresses of the domain's mail exchangers, best preference first
  // (addresses in text order within a preference); loopback addresses and
  // repeats left out. A domain without MX records gives its own address.
  void ResolveMX(const std::string& domain, TStringList& list);
  TDnsResolver& Resolver() { return FResolver; }
  TStringList& Servers() { return FServers; }

 private:
  void ReadResolvConf(const std::string& text);
  TDnsResolver FResolver;
  TStringList FServers;
};

}  // namespace kx
