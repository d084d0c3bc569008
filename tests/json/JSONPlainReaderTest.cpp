// The direct reader that loads valid documents against the grammar reader
// (which loading from a stream runs): the same value, written compact, for
// every document the grammar takes, and no value for every one it refuses, so
// that the grammar reader keeps reporting each error as it always did.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "json/JSONPlainReader.h"
#include "json/JSONText.h"
#include "json/Json.h"
#include "platform/FileHandle.h"
#include "platform/Streams.h"
#include "support/Corpus.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

struct TGrammarVerdict {
  bool Loaded = false;
  std::string Text;  // the compact value, or the error's message
};

TGrammarVerdict GrammarRead(const std::string& text) {
  TStringStream stream(text);
  auto document = TJSONText::CreateEmpty();
  try {
    document->LoadFromStream(stream);
  } catch (const Exception& e) {
    return {false, e.Message()};
  }
  return {true, document->AsCompactJSON()};
}

std::string Stripped(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == 26; });
  return text;
}

// The outcome of loading through the direct reader's entries (a string, a
// file): the compact value, or the error's message.
template <class TLoad>
TGrammarVerdict LoadThrough(TLoad&& load) {
  auto document = TJSONText::CreateEmpty();
  try {
    load(*document);
  } catch (const Exception& e) {
    return {false, e.Message()};
  }
  return {true, document->AsCompactJSON()};
}

// Both readers agree on the document: the same value, or both refuse it and
// loading from a string or a file reports the grammar reader's error.
void ExpectAgreement(const std::string& text) {
  RegisterJson();
  const TGrammarVerdict grammar = GrammarRead(text);
  const IJSONValuePtr plain = JSONReadPlainDocument(Stripped(text));
  ASSERT_EQ(grammar.Loaded, plain != nullptr) << grammar.Text;
  if (plain) {
    EXPECT_EQ(plain->AsCompactJSON(), grammar.Text);
  }
  test::TTempFolder folder;
  const std::string file = folder.Write("document.json", text);
  for (const auto& loaded :
       {LoadThrough([&](IJSONText& document) { document.LoadFromString(text); }),
        LoadThrough([&](IJSONText& document) { document.LoadFromFile(file); })}) {
    EXPECT_EQ(loaded.Loaded, grammar.Loaded);
    EXPECT_EQ(loaded.Text, grammar.Text);
  }
}

std::string Nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') +
         std::string(static_cast<size_t>(depth), ']');
}

TEST(JSONPlainReader, ReadsValidDocumentsToTheGrammarsValue) {
  const std::vector<std::string> documents = {"5",
                                              "-0",
                                              "0.5",
                                              "-12.75e+3",
                                              "1E05",
                                              "1e-007",
                                              "true",
                                              "false",
                                              "null",
                                              "\"\"",
                                              " \t\n[ 1 , 2 ]\n ",
                                              "{}",
                                              "[]",
                                              "[[],{}]",
                                              "{\"a\":1,\"A\":2}",
                                              "{\"x\":{\"y\":[1,{\"z\":null}]}}",
                                              "\"tab\there\"",
                                              "\"nul\\u0000ends \\\"q\\\"\"",
                                              std::string("\"raw nul\0cut\"", 13),
                                              "\"\\ud83d\\ude00 \\u00E9 \\/\\b\\f\\n\\r\\t\"",
                                              "\"\xe2\x82\xac \x81\"",
                                              "\"cr\r\nand ctrl-z\x1a\"",
                                              "[1,\r\n2]",
                                              Nested(1000),
                                              "12345678901234567890123",
                                              "1.7976931348623157e309"};
  for (const auto& text : documents) {
    SCOPED_TRACE(text.substr(0, 40));
    ExpectAgreement(text);
  }
}

TEST(JSONPlainReader, LeavesEveryErrorToTheGrammarReader) {
  const std::vector<std::string> documents = {"",
                                              "  ",
                                              "01",
                                              "1.",
                                              ".5",
                                              "-",
                                              "+1",
                                              "1e",
                                              "1e+",
                                              "tru",
                                              "truex",
                                              "nul",
                                              "[1,]",
                                              "{\"a\":1,}",
                                              "[1 2]",
                                              "{\"a\" 1}",
                                              "{\"a\":}",
                                              "{1:2}",
                                              "[1] 2",
                                              "'x'",
                                              "\"\\x\"",
                                              "\"\\u12G4\"",
                                              "\"\\u12\"",
                                              "\"open",
                                              "[",
                                              "{",
                                              "\f1",
                                              "NaN",
                                              "[1}",
                                              "{\"a\":1,\"a\":2}",
                                              "{\"a\":1,\"a\":2 'x'}",
                                              Nested(1001),
                                              "[" + Nested(1000) + "]"};
  for (const auto& text : documents) {
    SCOPED_TRACE(text.substr(0, 40));
    ExpectAgreement(text);
  }
}

TEST(JSONPlainReader, AgreesWithTheGrammarOnTheCorpora) {
  for (const char* folder : {"/tests/json/corpus/valid", "/tests/json/corpus/invalid"})
    test::ReplayCorpus(std::string(KX_SOURCE_DIR) + folder, ExpectAgreement);
  test::ReplayCorpus(test::TestDataPath("fuzz/json"), ExpectAgreement);
}

// A named pipe can be read once only: its document, valid or not, is read as
// the grammar reader reads it.
TEST(JSONPlainReader, FilesThatAreNotRegularLoadAsBefore) {
  RegisterJson();
  test::TTempFolder folder;
  const std::string pipe = folder.File("pipe.json");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string text : {"{\"a\":[1,2]}", "[1,]"}) {
    SCOPED_TRACE(text);
    std::thread writer([&] {
      TFileHandle handle(::open(pipe.c_str(), O_WRONLY | O_CLOEXEC));
      ASSERT_TRUE(handle.Valid());
      ASSERT_EQ(::write(handle.Get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    });
    const auto loaded = LoadThrough([&](IJSONText& document) { document.LoadFromFile(pipe); });
    writer.join();
    const TGrammarVerdict grammar = GrammarRead(text);
    EXPECT_EQ(loaded.Loaded, grammar.Loaded);
    EXPECT_EQ(loaded.Text, grammar.Text);
  }
}

// Values share their document's storage: those kept after the document and
// the rest of it are released on other threads, in any order, without a leak
// or a use after free (the sanitizer build checks both).
TEST(JSONPlainReader, ValuesKeptOutliveTheirDocumentOnAnyThread) {
  RegisterJson();
  IJSONValuePtr kept;
  IJSONObjectPtr address;
  {
    auto document = JSONTextFromString(
        "{\"name\":\"a name longer than a short string\",\"address\":{\"city\":\"X\"},"
        "\"n\":[1.5,2e3]}");
    kept = document->GetValue(".name");
    address = document->GetObject(".address");
    std::thread([root = document->GetRoot()]() mutable { root.reset(); }).join();
  }
  std::thread([&address] {
    EXPECT_EQ(address->GetString("city"), "X");
    address->AddString("zip", "3999");
    address.reset();
  }).join();
  EXPECT_EQ(kept->ReadString(), "a name longer than a short string");
  kept->AssignString("changed");
  EXPECT_EQ(kept->AsCompactJSON(), "\"changed\"");
}

}  // namespace
}  // namespace kx
