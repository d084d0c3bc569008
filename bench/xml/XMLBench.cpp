// XML reading and writing throughput (bytes of XML text per second): the
// XMLLite reader and writer, libxml2 loading through the wrapper and the
// stream reader, each beside libxml2 itself on the same document
// (xmlReadMemory, and its reader loop). Compare the medians of a run with
// --benchmark_repetitions=3.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <string>

#include "xml/LibXML.h"
#include "xml/XMLLite.h"
#include "xml/XMLTextCodecs.h"
#include "xml/XMLTextIO.h"
#include "xml/Xml.h"

namespace {

// A document shaped like a configuration export: sections of keyed values
// with attributes, escaped text and comments.
std::string SampleDocument(int sections) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration version=\"3\">\n";
  for (int i = 0; i < sections; ++i) {
    text += "  <section name=\"SECTION_" + std::to_string(i) + "\">\n    <!-- section " +
            std::to_string(i) + " -->\n";
    for (int k = 0; k < 10; ++k)
      text += "    <key name=\"KEY_" + std::to_string(k) +
              "\" type=\"string\">value &amp; more &lt;" + std::to_string(i * 10 + k) +
              "&gt; caf\xC3\xA9</key>\n";
    text += "  </section>\n";
  }
  return text + "</configuration>";
}

const std::string& Sample() {
  static const std::string text = [] {
    kx::RegisterXml();
    return SampleDocument(500);
  }();
  return text;
}

void BM_XMLLiteRead(benchmark::State& state) {
  const std::string& text = Sample();
  for (auto _ : state) {
    kx::TXMLDoc doc;
    doc.LoadFromString(text);
    benchmark::DoNotOptimize(doc.GetRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XMLLiteRead);

void BM_XMLLiteWrite(benchmark::State& state) {
  kx::TXMLDoc doc;
  doc.LoadFromString(Sample());
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string written = doc.GetXML();
    bytes += written.size();
    benchmark::DoNotOptimize(written.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_XMLLiteWrite);

void BM_XMLEscapeUnescape(benchmark::State& state) {
  const std::string text = "Patient <Jane> \"Citizen\" & 'friends' caf\xC3\xA9 &#x41; &#233;";
  for (auto _ : state) benchmark::DoNotOptimize(kx::XMLUnescape(kx::XMLEscape(text)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XMLEscapeUnescape);

void BM_LibXMLLoad(benchmark::State& state) {
  const std::string& text = Sample();
  for (auto _ : state) {
    auto doc = kx::CreateLibXMLDoc();
    doc->LoadFromString(text);
    benchmark::DoNotOptimize(doc->GetXmlDoc());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LibXMLLoad);

// The options the wrapper parses outside input with (no network access).
constexpr int kParseOptions = XML_PARSE_NONET;

void BM_LibXML2ReadMemory(benchmark::State& state) {
  const std::string& text = Sample();
  for (auto _ : state) {
    xmlDocPtr doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kParseOptions);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LibXML2ReadMemory);

// The stream reader of the wrapper, node by node to the end.
void BM_XMLTextReaderLoop(benchmark::State& state) {
  const std::string& text = Sample();
  for (auto _ : state) {
    auto reader = kx::TlibXMLTextReader::CreateForText(text);
    int nodes = 0;
    while (reader->Read()) ++nodes;
    benchmark::DoNotOptimize(nodes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XMLTextReaderLoop);

// libxml2's own reader loop over the same text, asking each node its type as
// the wrapper does.
void BM_LibXML2ReaderLoop(benchmark::State& state) {
  const std::string& text = Sample();
  for (auto _ : state) {
    xmlTextReaderPtr reader = xmlReaderForMemory(text.data(), static_cast<int>(text.size()),
                                                 nullptr, nullptr, kParseOptions);
    int nodes = 0;
    while (xmlTextReaderRead(reader) == 1) nodes += xmlTextReaderNodeType(reader) >= 0;
    benchmark::DoNotOptimize(nodes);
    xmlFreeTextReader(reader);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LibXML2ReaderLoop);

}  // namespace
