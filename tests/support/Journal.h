// A stand-in journal for the event-log tests: a datagram socket in a private
// folder that receives what the event writers send, and the decoding of the
// journal's native field format (NAME=value lines, or NAME, a 64-bit
// little-endian length and the bytes for values that hold line breaks).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx::test {

using TJournalFields = std::vector<std::pair<std::string, std::string>>;

TJournalFields DecodeJournalDatagram(const std::string& datagram);
// The value of the first field of that name; "<missing NAME>" when there is none.
std::string FieldValue(const TJournalFields& fields, const std::string& name);

class TTestJournal {
 public:
  explicit TTestJournal(const std::string& path);
  ~TTestJournal();
  TTestJournal(const TTestJournal&) = delete;
  TTestJournal& operator=(const TTestJournal&) = delete;

  // The next entry, or nothing within timeoutMs.
  std::optional<TJournalFields> Next(int timeoutMs = 2000);
  // True when no entry arrives within timeoutMs.
  bool Quiet(int timeoutMs = 150) { return !Next(timeoutMs).has_value(); }

 private:
  std::string FPath;
  int FFd = -1;
};

}  // namespace kx::test
