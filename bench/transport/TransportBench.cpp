// Loopback throughput of the transport library: HTTP requests per second and
// line-framed round trips per second, over one and over eight connections
// (one connection per benchmark thread, each kept open); and the cost of the
// framing checks of one typical request on their own, to set against a
// request's round trip.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Streams.h"
#include "transport/Connection.h"
#include "transport/HTTPClient.h"
#include "transport/HTTPFraming.h"
#include "transport/HTTPServer.h"

namespace kx {
namespace {

// The servers live for the whole run.
struct TBenchServers {
  TtslSyncHTTPServer Http;
  TtslTCPServer Lines;

  TBenchServers() {
    Http.SetBindings("127.0.0.1");
    Http.SetOnCommandGet(
        [](TtslTCPServerSession&, TtslHTTPRequestInfo& request, TtslHTTPResponseInfo& response) {
          response.ContentType = "text/plain";
          response.ContentText = "MSA|AA|" + request.Document;
        });
    Http.SetActive(true);
    Lines.SetBindings("127.0.0.1");
    Lines.SetOnExecute([](TtslTCPServerSession& session) {
      auto& c = *static_cast<TtslTextConnection*>(session.Connection());
      std::string line;
      while (c.Readable(60000)) {
        (void)c.ReadLn(line);
        if (line.empty()) return;
        c.WriteLn(line);
        c.flush();
      }
    });
    Lines.SetActive(true);
  }
};

TBenchServers& Servers() {
  static TBenchServers servers;
  return servers;
}

void BM_HTTPRequests(benchmark::State& state) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(Servers().Http.ListeningPort()) + "/result/42";
  TtslHTTPClient client;
  client.SetKeepAlive(true);
  for (auto _ : state) {
    TStringStream request, response;
    if (client.SendRequest("GET", url, response, request) != 200) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(response.DataString());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HTTPRequests)->Threads(1)->Threads(8)->UseRealTime();

void BM_LineRoundTrips(benchmark::State& state) {
  TtslTextConnection connection;
  connection.Connect("127.0.0.1", Servers().Lines.ListeningPort());
  const std::string line = "MSH|^~\\&|LAB|FAC|GP|PRAC|20240101120000||ORU^R01|MSG00001|P|2.3";
  std::string echo;
  for (auto _ : state) {
    connection.WriteLn(line);
    connection.flush();
    if (!connection.ReadLn(echo) || echo != line) {
      state.SkipWithError("echo differs");
      break;
    }
  }
  connection.Close();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineRoundTrips)->Threads(1)->Threads(8)->UseRealTime();

void BM_RequestFramingChecks(benchmark::State& state) {
  const std::string requestLine = "POST /hl7/result?practice=42 HTTP/1.1";
  const std::string headers[] = {"Host: 127.0.0.1:8080",   "User-Agent: DUV/1.0",
                                 "Accept: text/html, */*", "Content-Type: application/hl7-v2",
                                 "Content-Length: 1234",   "Connection: keep-alive"};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseRequestLine(requestLine));
    TRequestFraming framing;
    std::string_view name, value;
    for (const std::string& line : headers) {
      ParseFieldLine(line, name, value);
      framing.AddField(name, value);
    }
    benchmark::DoNotOptimize(framing.Finish(false));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestFramingChecks);

}  // namespace
}  // namespace kx
