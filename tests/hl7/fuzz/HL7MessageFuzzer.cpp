// Fuzz entry point of the HL7 v2 codec: arbitrary bytes into the parser, then
// encode, re-parse and compare. The test binary replays the corpus in
// tests/data/fuzz/hl7/ through it; built with -fsanitize=fuzzer it drives
// libFuzzer.
//
// The first byte chooses the options: bit 0 reads the delimiters from the
// header lines, bit 1 parses the rest as received bytes (character sets
// converted) instead of text, bit 2 decodes values with word wrap.
//
// Any failure other than the codec's own exceptions, and any broken invariant,
// aborts: the fuzzer reports it as a crash.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../HL7Cursor.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7FTConverter.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "HL7 fuzz invariant broken: %s\n--- first\n%s\n--- second\n%s\n", what,
               a.c_str(), b.c_str());
  std::abort();
}

// One value at a position, or the class and text of the error reading it.
std::string ValueOrError(kx::THL7_Message& m, int32_t s, int32_t f, int32_t r, int32_t c,
                         int32_t sc) {
  kx::test::MoveTo(m, s, f, r, c, sc);
  try {
    std::string value = m.GetValue();
    (void)kx::EncodeFT(value);
    return "=" + value;
  } catch (const kx::EFTException& e) {
    // a malformed escape in the stored value: the decoder's own error
    return "!" + e.ClassName() + ":" + e.Message();
  } catch (const kx::EAssertionFailed& e) {
    // A negative skip (\.sk-1\) is refused with an assertion error by
    // design; any other assertion is a fault in the codec.
    if (e.Message().rfind("Can only add positive spaces", 0) != 0) throw;
    return "!" + e.ClassName() + ":" + e.Message();
  }
}

// Reads every value of every segment (bounded) from the trees and from the
// received text of the same message: both must give the same, and the
// formatted-text decoder runs over each stored value.
void CompareAllValues(kx::THL7_Message& text, kx::THL7_Message& tree, bool wordwrap) {
  text.SetWordWrap(wordwrap);
  tree.SetWordWrap(wordwrap);
  int budget = 3000;  // positions per message, so that one input stays quick
  for (int32_t s = 0; s < tree.SegmentCount(); ++s) (void)tree.SegmentFields(s);
  for (int32_t s = 0; s < tree.SegmentCount(); ++s) {
    tree.SetSegmentIndex(s);
    tree.ResetPosition();
    const int32_t fields = std::min(tree.Hl7FieldCount(), 40);
    for (int32_t f = 1; f <= fields; ++f) {
      tree.SetHL7Field(f);
      tree.SetHL7RepeatNo(0);
      const int32_t repeats = std::min(tree.RepeatCount(), 8);
      for (int32_t r = 0; r <= std::max(repeats, 1) + 1; ++r) {
        tree.SetSegmentIndex(s);
        tree.SetHL7Field(f);
        tree.SetHL7RepeatNo(r);
        const int32_t components = std::min(tree.GetHL7ComponentCount(), 16);
        for (int32_t c = 0; c <= std::max(components, 1) + 1; ++c) {
          const int32_t subs = std::min(tree.SubComponentCount(f, r, c), 8);
          for (int32_t sc = 0; sc <= std::max(subs, 1) + 1; ++sc) {
            if (--budget < 0) return;
            const std::string fromText = ValueOrError(text, s, f, r, c, sc);
            const std::string fromTree = ValueOrError(tree, s, f, r, c, sc);
            if (fromText != fromTree)
              Broken("text and tree read different values", fromText, fromTree);
            tree.SetSegmentIndex(s);
            tree.SetHL7Field(f);
            tree.SetHL7RepeatNo(r);
          }
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const bool readDelimiters = options & 1;
  const bool receivedBytes = options & 2;
  const bool wordwrap = options & 4;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  auto first = kx::THL7_Message::Create();
  first->SetReadDelimitors(readDelimiters);
  try {
    if (receivedBytes)
      first->SetHL7MessageRawString(input, nullptr);
    else
      first->SetHL7MessageString(input);
  } catch (const kx::EHL7ParserException&) {
    if (first->SegmentCount() != 0) Broken("a failed parse left segments", input, "");
    return 0;
  }
  const std::string encoded = first->GetHL7MessageString();
  (void)first->GetHL7MessageRawString(nullptr);

  // The same text split into trees reads and encodes exactly as the text does.
  auto tree = kx::THL7_Message::Create();
  auto text = kx::THL7_Message::Create();
  for (auto* m : {tree.get(), text.get()}) {
    m->SetReadDelimitors(readDelimiters);
    if (receivedBytes)
      m->SetHL7MessageRawString(input, nullptr);
    else
      m->SetHL7MessageString(input);
  }
  CompareAllValues(*text, *tree, wordwrap);
  const std::string treeEncoded = tree->GetHL7MessageString();
  if (treeEncoded != encoded) Broken("tree and text encodings differ", encoded, treeEncoded);

  // What was written reads back and writes again unchanged, unless header
  // delimiters are read from a line whose encoding characters are not four:
  // then the characters after them are read as delimiters, and the encoding
  // of those fields changes them.
  if (readDelimiters) {
    first->SetRaw(true);
    for (int32_t s = 0; s < first->SegmentCount(); ++s) {
      const std::string id = first->SegmentName(s);
      if (id != "MSH" && id != "FHS" && id != "BHS") continue;
      first->SetSegmentIndex(s);
      first->ResetPosition();
      first->SetHL7Field(1);
      if (first->GetValue().size() != 4) return 0;
    }
  }
  auto second = kx::THL7_Message::Create();
  second->SetReadDelimitors(readDelimiters);
  try {
    second->SetHL7MessageString(encoded);
  } catch (const kx::EHL7ParserException&) {
    // Dropping trailing empty fields can leave a header line too short to parse.
    return 0;
  }
  const std::string again = second->GetHL7MessageString();
  if (again != encoded) Broken("encoding is not stable", encoded, again);
  return 0;
}
