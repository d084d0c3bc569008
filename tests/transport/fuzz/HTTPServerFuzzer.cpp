// Fuzz entry point of the HTTP server: arbitrary bytes sent as one client's
// side of a connection to a server on 127.0.0.1, then the end of the data.
// The server must close that connection within the time limit, and must then
// still answer a plain request on a new one. What it answered must be whole
// responses, each with its declared body, and a response that says it closes
// the connection (as every refused framing must) is the last one: nothing
// after a badly framed request is ever served. A hang, a crash, a sanitizer
// report, a broken answer or a server that stops answering aborts: the fuzzer
// reports it.
//
// The server is started on first use and lives as long as the process, as
// libFuzzer gives the entry point no other place to keep it; a test binary that
// replays the corpus stops it with StopHTTPServerFuzzTarget when done, so that
// the tests after it find no server and no session of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "../TransportTestSupport.h"
#include "HTTPServerFuzzer.h"
#include "transport/HTTPServer.h"

namespace {

constexpr int kAnswerTimeMs = 10000;

[[noreturn]] void Broken(const char* what, const std::string& answer = {}) {
  std::fprintf(stderr, "HTTP server fuzz: %s\n%s\n", what, answer.c_str());
  std::abort();
}

// Answers the document asked for; "/fail" raises, so that the error page is
// reached too.
std::unique_ptr<kx::TidHTTPServer> StartServer() {
  auto started = std::make_unique<kx::TidHTTPServer>();
  started->SetBindings("127.0.0.1");
  started->SetOnCommandGet([](kx::TtslTCPServerSession&, kx::TtslHTTPRequestInfo& request,
                              kx::TtslHTTPResponseInfo& response) {
    if (request.Document == "/fail") throw std::runtime_error("handler failed");
    response.ContentText = "seen " + request.Document;
  });
  started->SetActive(true);
  if (!started->Active()) Broken("the server did not start");
  return started;
}

std::unique_ptr<kx::TidHTTPServer>& ServerSlot() {
  static std::unique_ptr<kx::TidHTTPServer> server;
  return server;
}

kx::TidHTTPServer& Server() {
  auto& server = ServerSlot();
  if (!server) server = StartServer();
  return *server;
}

// Statuses of refused request framing.
bool IsFramingRefusal(int status) {
  return status == 400 || status == 414 || status == 431 || status == 505;
}

void CheckAnswers(const std::string& wire) {
  size_t at = 0;
  while (at < wire.size()) {
    if (wire.compare(at, 9, "HTTP/1.1 ") != 0) Broken("an answer that is not a response:", wire);
    const size_t end = wire.find("\r\n\r\n", at);
    if (end == std::string::npos) Broken("a response cut off in its headers:", wire);
    const std::string head = wire.substr(at, end + 2 - at);
    const int status = std::atoi(head.c_str() + 9);
    size_t length = 0;
    const size_t declared = head.find("\r\nContent-Length: ");
    if (declared != std::string::npos)
      length = std::strtoull(head.c_str() + declared + 18, nullptr, 10);
    const bool closes = head.find("\r\nConnection: close\r\n") != std::string::npos;
    if (IsFramingRefusal(status) && !closes)
      Broken("a refused request left the connection open:", wire);
    at = end + 4 + length;
    if (at > wire.size()) Broken("a response body cut short:", wire);
    if (closes && at != wire.size())
      Broken("a response after one that closed the connection:", wire);
  }
}

}  // namespace

namespace kx::test {

void StopHTTPServerFuzzTarget() {
  ServerSlot().reset();
}

}  // namespace kx::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int port = Server().ListeningPort();
  {
    kx::test::TRawClient client(port);
    try {
      client.Send(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
      // The server may close a connection before it has read everything.
    }
    client.ShutdownWrite();
    const std::string answers = client.ReceiveAll(kAnswerTimeMs);
    if (!client.ClosedByPeer(100)) Broken("a connection stayed open after its input");
    CheckAnswers(answers);
  }
  kx::test::TRawClient check(port);
  check.Send("GET /alive HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string answer = check.ReceiveAll(kAnswerTimeMs);
  if (answer.rfind("HTTP/1.1 200", 0) != 0 || answer.find("seen /alive") == std::string::npos)
    Broken("the server no longer answers a plain request; it answered:", answer);
  return 0;
}
