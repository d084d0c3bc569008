// Fuzz entry point of the JSON reader. Any input either loads or raises
// EJSONError; a document that loads writes formatted and compact texts that
// load again to the same value. Loading from a string (the direct reader, the
// grammar reader behind it) and from a stream (the grammar reader alone) give
// the same value or the same error. Anything else is a crash for the fuzzer.
//
// The first write may normalise a document that is not valid UTF-8: a byte
// outside UTF-8 goes out as the \u escape of its ISO 8859-1 character, which
// reads back as UTF-8. Two member names that differ only so ("\x81" and the
// UTF-8 of U+0081) then become one, and reading the written text again finds
// a duplicate member; that is accepted for such input only. From the first
// write on, writing and reading are stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/JSONText.h"
#include "json/JSONUtf8.h"
#include "json/Json.h"
#include "platform/Streams.h"

namespace {

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = kx::json_detail::Utf8SequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The compact value of the text loaded from a stream, or the error's message
// after a marker no compact JSON text starts with.
std::string StreamOutcome(const std::string& text) {
  kx::TStringStream stream(text);
  auto document = kx::TJSONText::CreateEmpty();
  try {
    document->LoadFromStream(stream);
  } catch (const kx::EJSONError& e) {
    return "!" + e.Message();
  }
  return document->AsCompactJSON();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (kx::RegisterJson(), true);
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  kx::IJSONTextPtr document;
  try {
    document = kx::JSONTextFromString(text);
  } catch (const kx::EJSONError& e) {
    if (StreamOutcome(text) != "!" + e.Message()) std::abort();
    return 0;
  }
  if (StreamOutcome(text) != document->AsCompactJSON()) std::abort();
  std::string compact;
  try {
    compact = kx::JSONTextFromString(document->AsCompactJSON())->AsCompactJSON();
    if (kx::JSONTextFromString(document->AsJSON())->AsCompactJSON() != compact) std::abort();
  } catch (const kx::EJSONError&) {
    if (IsUtf8(text)) std::abort();
    return 0;
  }
  const auto reread = kx::JSONTextFromString(compact);
  if (reread->AsCompactJSON() != compact) std::abort();
  if (kx::JSONTextFromString(reread->AsJSON())->AsCompactJSON() != compact) std::abort();
  return 0;
}
