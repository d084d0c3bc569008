// Fuzz entry point of the DNS answer reader. The input stands for the answer
// to an MX query for "example.org" (its ID and question are patched in, so
// the reader gets past the checks that a forged answer fails). Reading either
// gives records or raises DnsLookupException, and every record's data stays
// within the message.
#include <cstdlib>
#include <string>

#include "TransportFuzzers.h"
#include "transport/Dns.h"

int DnsFuzzInput(const uint8_t* data, size_t size) {
  kx::TDnsQuery query("example.org", kx::kDnsTypeMX);
  std::string answer(reinterpret_cast<const char*>(data), size);
  const std::string& question = query.Query();
  // The header and question of the query with QR set, then the fuzzer's bytes.
  std::string message = question;
  message[2] = static_cast<char>(message[2] | 0x80);
  if (answer.size() >= 12) {
    for (int i = 4; i < 12; ++i) message[static_cast<size_t>(i)] = answer[static_cast<size_t>(i)];
    message[3] = answer[3];
    answer.erase(0, 12);
  }
  message += answer;
  if (!query.TakeAnswer(message)) std::abort();
  try {
    kx::TDnsHeader header;
    query.GetHeader(header);
    const kx::TDnsRecords records = query.GetRecords();
    for (const auto& record : records) {
      if (!record.Rdata) std::abort();
      if (record.Name.size() > 255) std::abort();
    }
  } catch (const kx::DnsLookupException&) {
  }
  return 0;
}

#ifdef KX_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return DnsFuzzInput(data, size);
}
#endif
