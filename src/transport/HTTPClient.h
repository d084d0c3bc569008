// The HTTP/1.1 client behind every outgoing HTTP call: one request at a time
// over the client session's text connection, the connection kept between
// requests when asked, one retry when a kept connection turned out dead,
// redirects, chunked transfer coding both ways and cookies.
//
// Redirects never carry credentials or cookies to another origin and never go
// from https to http. Cookies are kept per host and are sent back only to the
// host that set them.
//
// Thread safety: SendRequest (and so DoRequest, Get and Post) runs under the
// client's lock, so several threads may share a client. BeginPost and EndPost
// take no lock: their caller must run nothing else on the client in between.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "transport/Connection.h"
#include "transport/HTTPHeaders.h"

namespace kx {

class TtslHTTPClient;

// Cookies of the responses, each kept with the host that set it.
class TtslCookieManager : public TObject {
 public:
  struct TCookie {
    std::string Host;
    std::string Name;
    std::string Value;
    bool Secure = false;
  };

  // Takes the cookie of one Set-Cookie value received from host: the first
  // name=value pair is the cookie, the attributes after it are not; a cookie of
  // the same name and host is replaced.
  void SetCookie(const std::string& headerValue, const std::string& host);
  // The cookies for host as "name=value; name=value"; Secure cookies only over https.
  std::string GetCookies(const std::string& host, bool secure) const;
  const std::vector<TCookie>& Cookies() const { return FCookies; }
  void Clear() { FCookies.clear(); }

 private:
  std::vector<TCookie> FCookies;
};

// Reads a response (or, on the server, a request) body off a text connection:
// a declared length, or the chunks of a chunked body with their trailer. With
// strictFraming (the server's requests) a malformed chunk size, chunk end or
// trailer raises EHTTPFramingError.
class TtslHTTPReaderStream : public TStream {
 public:
  TtslHTTPReaderStream(TtslTextConnection& connection, bool chunked, int64_t contentLength,
                       bool strictFraming = false);
  int64_t Read(void* buffer, int64_t count) override;
  // Raises "cannot write to HTTP reader stream.".
  int64_t Write(const void* buffer, int64_t count) override;
  // Forward only, by reading.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FPosition + FRemaining; }
  // Whether the whole body has been read.
  bool AtEnd() const { return FRemaining <= 0 && !FChunked; }

 private:
  void ReadTrailer();
  int64_t ReadChunkSize();
  void ReadChunkEnd();
  TtslTextConnection& FConnection;
  bool FChunked;
  bool FStrict;
  int64_t FRemaining;
  int64_t FPosition = 0;
};

// Writes a request body, as chunks when the request is chunked.
class TtslHTTPWriterStream : public TStream {
 public:
  TtslHTTPWriterStream(TtslTextConnection& connection, bool chunked);
  // Raises "cannot read from HTTP writer stream.".
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FPosition; }

 private:
  TtslTextConnection& FConnection;
  bool FChunked;
  int64_t FPosition = 0;
};

// One line read as a hexadecimal chunk size.
int64_t ReadHTTPChunkSize(TtslTextConnection& connection);
// The size in upper-case hexadecimal without leading zeros, as one line.
void WriteHTTPChunkSize(TtslTextConnection& connection, int64_t size);

using TtslChunkReceivedEvent = std::function<void(TtslHTTPClient& client, TStream& stream)>;

class TtslHTTPClient : public TtslTCPClientSession {
 public:
  static constexpr int NoResponse = 999;
  // Response header lines read at most.
  static constexpr int MaxResponseHeaders = 100;

  TtslHTTPClient();
  ~TtslHTTPClient() override;

  // Marks the request in progress so that it is not retried, then disconnects.
  void Disconnect() override;

  // One exchange with retry and redirects; the status (999: no usable answer).
  int SendRequest(const std::string& method, const std::string& url, TStream& responseStream,
                  TStream& requestStream);
  // SendRequest; with RaiseOnError, a status outside 200 to 299 raises
  // EtslHTTPProtocolException.
  int DoRequest(const std::string& method, const std::string& url, TStream& responseStream,
                TStream& requestStream);
  // DoRequest with text bodies; the response text is set also when it raises.
  void DoRequestText(const std::string& method, const std::string& url, std::string& responseText,
                     const std::string& requestText);
  std::string Get(const std::string& url);
  int Get(const std::string& url, TStream& responseStream);
  int Post(const std::string& url, TStream& requestStream, TStream& responseStream);
  std::string Post(const std::string& url, const std::string& requestText);
  // Starts a chunked POST whose body the caller writes to the returned stream.
  std::unique_ptr<TStream> BeginPost(const std::string& url);
  // Ends the chunked POST; the response body as a stream.
  std::unique_ptr<TStream> EndPost(int& status);
  int ResponseCode() const { return FResponse.ResponseNo; }
  TtslCookieManager& CookieManager();

  void SendRequestHeaders(const std::string& method, const TtslURI& uri);
  int ReadResponseHeaders();
  int64_t ReadChunkSize();
  void WriteChunkSize(int64_t size);
  void ProcessCookies();

  TtslHTTPRequestInfo& Request() { return FRequest; }
  TtslHTTPResponseInfo& Response() { return FResponse; }
  bool UseCookies() const { return FUseCookies; }
  void SetUseCookies(bool value) { FUseCookies = value; }
  bool Verbose() const { return FVerbose; }
  void SetVerbose(bool value) { FVerbose = value; }
  bool RaiseOnError() const { return FRaiseOnError; }
  void SetRaiseOnError(bool value) { FRaiseOnError = value; }
  bool HandleRedirects() const { return FHandleRedirects; }
  void SetHandleRedirects(bool value) { FHandleRedirects = value; }
  bool KeepAlive() const { return FKeepAlive; }
  void SetKeepAlive(bool value) { FKeepAlive = value; }
  const std::string& ProtocolVersion() const { return FProtocolVersion; }
  void SetProtocolVersion(const std::string& value) { FProtocolVersion = value; }
  int RedirectMaximum() const { return FRedirectMaximum; }
  void SetRedirectMaximum(int value) { FRedirectMaximum = value; }
  void SetOnChunkReceived(TtslChunkReceivedEvent event) { FOnChunkReceived = std::move(event); }
  bool ConnectionUsed() const { return FConnectionUsed; }
  // The URI of the request in progress (nullptr before the first request).
  const TtslURI* CurrentURI() const { return FCurrentURI.get(); }

 private:
  struct TOrigin {
    std::string Protocol;
    std::string Host;
    int Port = 0;
  };
  static TOrigin OriginOf(const TtslURI& uri);
  static bool SameOrigin(const TOrigin& a, const TOrigin& b);
  void ReadResponseBody(TStream& responseStream);
  void Trace(const std::string& text);
  std::string ConnectionDetails();

  bool FConnectionUsed = false;
  std::mutex FLock;
  bool FDisconnectedByUser = false;
  bool FUseCookies = false;
  std::unique_ptr<TtslCookieManager> FCookieManager;
  bool FVerbose = false;
  bool FRaiseOnError = true;
  bool FHandleRedirects = true;
  bool FKeepAlive = false;
  TtslChunkReceivedEvent FOnChunkReceived;
  std::string FProtocolVersion{"1.1"};
  int FRedirectMaximum = 5;
  TtslHTTPRequestInfo FRequest;
  TtslHTTPResponseInfo FResponse;
  std::unique_ptr<TtslURI> FCurrentURI;
  bool FKeepConnection = false;
  // The request in progress goes to another origin than the caller named:
  // its credentials and cookies stay behind.
  bool FWithoutCredentials = false;
};

}  // namespace kx
