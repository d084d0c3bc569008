// Fuzz entry point of the MLLP framer. The first byte chooses a chunk size;
// the rest is fed to the framer in chunks of that size. The frames and the
// final outcome must be exactly those of a plain reference reading of the
// whole input (find the start block, then the first end block with its
// carriage return), whatever the chunking; anything else is a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "transport/MLLPFramer.h"

namespace {

using kx::TMLLPFramer;

struct TOutcome {
  std::vector<std::string> Frames;
  TMLLPFramer::TFault Fault = TMLLPFramer::TFault::None;
  bool operator==(const TOutcome&) const = default;
};

TOutcome Reference(const std::string& input) {
  TOutcome outcome;
  size_t at = 0;
  while (at < input.size()) {
    if (input[at] != TMLLPFramer::StartBlock) {
      outcome.Fault = TMLLPFramer::TFault::BeforeStart;
      return outcome;
    }
    const size_t end = input.find("\x1C\x0D", at + 1);
    if (end == std::string::npos) {
      size_t pending = input.size() - at - 1;
      if (pending > 0 && input.back() == TMLLPFramer::EndBlock) --pending;
      if (pending > TMLLPFramer::MaxContent) outcome.Fault = TMLLPFramer::TFault::TooLong;
      return outcome;
    }
    const size_t length = end - at - 1;
    if (length > TMLLPFramer::MaxContent) {
      outcome.Fault = TMLLPFramer::TFault::TooLong;
      return outcome;
    }
    if (length == 0) {
      outcome.Fault = TMLLPFramer::TFault::Empty;
      return outcome;
    }
    outcome.Frames.push_back(input.substr(at + 1, length));
    at = end + 2;
  }
  return outcome;
}

TOutcome Chunked(const std::string& input, size_t chunk) {
  TOutcome outcome;
  TMLLPFramer framer;
  for (size_t at = 0; at < input.size(); at += chunk) {
    const size_t size = std::min(chunk, input.size() - at);
    size_t offset = 0;
    while (offset < size) {
      size_t consumed = 0;
      const auto result = framer.Feed(input.data() + at + offset, size - offset, consumed);
      if (consumed > size - offset) std::abort();
      offset += consumed;
      if (result == TMLLPFramer::TResult::Error) {
        if (framer.Fault() == TMLLPFramer::TFault::None || framer.FaultText().empty()) std::abort();
        outcome.Fault = framer.Fault();
        return outcome;
      }
      if (result == TMLLPFramer::TResult::NeedMore) {
        if (offset != size) std::abort();
        break;
      }
      outcome.Frames.push_back(framer.TakeFrame());
    }
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = data[0] % 16 + 1;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const TOutcome expected = Reference(input);
  if (!(Chunked(input, chunk) == expected)) std::abort();
  if (!(Chunked(input, input.size() + 1) == expected)) std::abort();
  // Framing the frames again reads back the same frames.
  std::string reframed;
  for (const std::string& frame : expected.Frames) reframed += TMLLPFramer::Frame(frame);
  if (Chunked(reframed, chunk).Frames != expected.Frames) std::abort();
  return 0;
}
