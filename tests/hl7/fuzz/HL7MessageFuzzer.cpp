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
// aborts: the fuzzer reports it as a crash. So does an input that takes longer
// than a budget linear in its size: a quadratic path fails the replay.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// Reads every repetition of the field with the most of them through the
// cursor, as a handler walking a long list does, from a message whose
// segments are untouched (the counts come from another copy, since counting
// splits a segment): linear in the field's size.
void ReadEveryRepetition(kx::THL7_Message& counted, kx::THL7_Message& untouched) {
  for (int32_t s = 0; s < counted.SegmentCount(); ++s) {
    counted.SetSegmentIndex(s);
    counted.ResetPosition();
    const int32_t fields = std::min(counted.Hl7FieldCount(), 200);
    int32_t widest = 0, most = 0;
    for (int32_t f = 1; f <= fields; ++f) {
      counted.SetHL7Field(f);
      if (counted.RepeatCount() > most) {
        most = counted.RepeatCount();
        widest = f;
      }
    }
    for (int32_t r = 1; r <= std::min(most, 200000); ++r)
      (void)ValueOrError(untouched, s, widest, r, 1, 1);
  }
}

// The processor time one input may take: generous for the sanitizers, and
// linear in its size. Processor time of this thread, so that a loaded machine
// does not fail a linear input; a quadratic path on the corpus's large inputs
// takes many times this.
std::chrono::milliseconds TimeBudget(size_t size) {
  return std::chrono::milliseconds(2000 + static_cast<int64_t>(size / 20));
}

std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

int RunOneInput(const uint8_t* data, size_t size);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto start = ThreadTime();
  const int result = RunOneInput(data, size);
  const auto took = ThreadTime() - start;
  if (took > TimeBudget(size))
    Broken("an input took longer than its linear budget",
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
               " ms for " + std::to_string(size) + " bytes",
           "");
  return result;
}

namespace {

int RunOneInput(const uint8_t* data, size_t size) {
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
  {
    auto untouched = kx::THL7_Message::Create();
    untouched->SetReadDelimitors(readDelimiters);
    if (receivedBytes)
      untouched->SetHL7MessageRawString(input, nullptr);
    else
      untouched->SetHL7MessageString(input);
    ReadEveryRepetition(*tree, *untouched);
  }
  const std::string treeEncoded = tree->GetHL7MessageString();
  if (treeEncoded != encoded) Broken("tree and text encodings differ", encoded, treeEncoded);

  // What was written reads back and writes again unchanged.
  auto second = kx::THL7_Message::Create();
  second->SetReadDelimitors(readDelimiters);
  try {
    second->SetHL7MessageString(encoded);
  } catch (const kx::EHL7ParserException& e) {
    Broken("what was written does not read back", encoded, e.Message());
  }
  const std::string again = second->GetHL7MessageString();
  if (again != encoded) Broken("encoding is not stable", encoded, again);
  return 0;
}

}  // namespace
