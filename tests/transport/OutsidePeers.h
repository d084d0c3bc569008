// Peers of the TLS, mail and DNS tests: certificates made by `openssl req` in
// a temporary folder, and outside programs (`openssl s_server`, `s_client`,
// Python servers) run in the background on 127.0.0.1. Each peer binds port 0
// itself and reports the port it got, so no two tests can race for a port;
// every wait is on a condition (a line in the peer's output) with a time-out
// generous enough for a loaded two-core machine.
#pragma once

#include <csignal>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "transport/TLSCertificates.h"

namespace kx::test {

// The lines of a text whose lines end with CR LF (a last piece without one is left out).
inline std::vector<std::string> CRLFLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  return lines;
}

// Time a peer gets to start and report its port, or to print an expected line.
inline constexpr int kPeerTimeoutMs = 30000;

// Certificates and keys in a temporary folder.
class TCertificateFolder {
 public:
  const TTempFolder& Folder() const { return FFolder; }
  // A storage holding the certificate <name>.pem (and its key when withKey).
  ItslCertStoragePtr Storage(const std::string& name, bool withKey = false) const {
    auto storage = std::make_shared<TtslCertStorage>();
    storage->LoadCertificates(File(name + ".pem"));
    if (withKey) storage->LoadPrivateKey(File(name + ".key"));
    return storage;
  }
  std::string File(const std::string& name) const { return FFolder.File(name); }

  // A self-signed certificate <name>.pem with key <name>.key for the common
  // name, valid for 30 days, with the subject alternative names given ("DNS:x,IP:y").
  void SelfSigned(const std::string& name, const std::string& commonName,
                  const std::string& altNames = {}) {
    std::vector<std::string> args{"openssl",  "req",
                                  "-x509",    "-newkey",
                                  "rsa:2048", "-nodes",
                                  "-keyout",  File(name + ".key"),
                                  "-out",     File(name + ".pem"),
                                  "-subj",    "/CN=" + commonName,
                                  "-days",    "30"};
    if (!altNames.empty()) {
      args.push_back("-addext");
      args.push_back("subjectAltName=" + altNames);
    }
    CheckedOutput(args);
  }

  // A certificate <name>.pem with key <name>.key issued by the certificate
  // <issuer>.pem (key <issuer>.key), valid for 30 days.
  void IssuedBy(const std::string& name, const std::string& commonName, const std::string& issuer) {
    CheckedOutput({"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout",
                   File(name + ".key"), "-out", File(name + ".csr"), "-subj", "/CN=" + commonName});
    CheckedOutput({"openssl", "x509", "-req", "-in", File(name + ".csr"), "-CA",
                   File(issuer + ".pem"), "-CAkey", File(issuer + ".key"), "-CAcreateserial",
                   "-out", File(name + ".pem"), "-days", "30"});
  }

  // A self-signed certificate that expired in 2020 (made through `openssl ca`,
  // which alone takes explicit dates).
  void Expired(const std::string& name, const std::string& commonName) {
    FFolder.Write("ca_index.txt", "");
    FFolder.Write("ca_serial", "01\n");
    const std::string config = FFolder.Write(
        "ca.cnf", "[ca]\ndefault_ca = c\n[c]\ndatabase = " + File("ca_index.txt") +
                      "\nnew_certs_dir = " + FFolder.Path() + "\nserial = " + File("ca_serial") +
                      "\ndefault_md = sha256\npolicy = p\nunique_subject = no\n[p]\ncommonName = "
                      "supplied\n");
    CheckedOutput({"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout",
                   File(name + ".key"), "-out", File(name + ".csr"), "-subj", "/CN=" + commonName});
    CheckedOutput({"openssl", "ca", "-batch", "-config", config, "-selfsign", "-keyfile",
                   File(name + ".key"), "-in", File(name + ".csr"), "-out", File(name + ".pem"),
                   "-startdate", "20200101000000Z", "-enddate", "20200201000000Z", "-notext"});
  }

 private:
  TTempFolder FFolder;
};

// A program in the background whose standard output and error go to one
// file each in a temporary folder.
class TBackgroundPeer {
 public:
  TBackgroundPeer(const std::string& program, const std::vector<std::string>& arguments)
      : FProcess(program, arguments, FFolder.File("out.txt"), FFolder.File("err.txt")) {}
  ~TBackgroundPeer() {
    if (FProcess.Started()) {
      int code = 0;
      FProcess.Signal(SIGTERM);
      if (!FProcess.Wait(kPeerTimeoutMs, code)) FProcess.Signal(SIGKILL);
    }
  }
  TBackgroundPeer(const TBackgroundPeer&) = delete;
  TBackgroundPeer& operator=(const TBackgroundPeer&) = delete;

  std::string Output() const { return ReadIfThere(FFolder.File("out.txt")); }
  std::string Errors() const { return ReadIfThere(FFolder.File("err.txt")); }
  // Waits until the output (or error output) holds the text.
  bool WaitForOutput(const std::string& text, int timeoutMs = kPeerTimeoutMs) const {
    return WaitUntil(
        [&] {
          return Output().find(text) != std::string::npos ||
                 Errors().find(text) != std::string::npos;
        },
        timeoutMs);
  }
  // Waits for a line matching the pattern and answers its first group.
  std::string WaitForMatch(const std::string& pattern, int timeoutMs = kPeerTimeoutMs) const {
    const std::regex expression(pattern);
    std::string found;
    WaitUntil(
        [&] {
          std::smatch match;
          const std::string all = Output() + Errors();
          if (!std::regex_search(all, match, expression)) return false;
          found = match[1];
          return true;
        },
        timeoutMs);
    return found;
  }
  bool Ended(int timeoutMs, int& exitCode) { return FProcess.Wait(timeoutMs, exitCode); }

 private:
  static std::string ReadIfThere(const std::string& file) {
    try {
      return ReadFileBytes(file);
    } catch (...) {
      return {};
    }
  }
  TTempFolder FFolder;
  TChildProcess FProcess;
};

// `openssl s_server` on 127.0.0.1 with a port of its own choice, reversing
// each line it reads ("-rev"), so a test sees data go both ways.
class TOpenSSLServer {
 public:
  explicit TOpenSSLServer(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"s_server", "-accept", "127.0.0.1:0"});
    FPeer = std::make_unique<TBackgroundPeer>("/usr/bin/openssl", arguments);
    const std::string port = FPeer->WaitForMatch("ACCEPT 127\\.0\\.0\\.1:([0-9]+)");
    FPort = port.empty() ? 0 : std::stoi(port);
  }
  int Port() const { return FPort; }
  TBackgroundPeer& Peer() { return *FPeer; }

 private:
  std::unique_ptr<TBackgroundPeer> FPeer;
  int FPort = 0;
};

// An aiosmtpd server that stores each mail it takes in a folder.
class TSmtpPeer {
 public:
  explicit TSmtpPeer(const std::vector<std::string>& mode = {})
      : FPeer(Python3(), Arguments(FMail.Path(), mode)) {
    const std::string port = FPeer.WaitForMatch("READY ([0-9]+)");
    FPort = port.empty() ? 0 : static_cast<uint16_t>(std::stoi(port));
  }
  uint16_t Port() const { return FPort; }
  const TBackgroundPeer& Peer() const { return FPeer; }
  // The stored mail number n: envelope lines, an empty line, the message.
  std::string Mail(int n) const {
    if (!FPeer.WaitForOutput("STORED " + std::to_string(n))) return {};
    return ReadFileBytes(FMail.File("mail" + std::to_string(n) + ".eml"));
  }

 private:
  static std::vector<std::string> Arguments(const std::string& folder,
                                            const std::vector<std::string>& mode) {
    std::vector<std::string> all = {TestDataPath("peers/smtp_server.py"), folder};
    all.insert(all.end(), mode.begin(), mode.end());
    return all;
  }
  TTempFolder FMail;
  TBackgroundPeer FPeer;
  uint16_t FPort = 0;
};

}  // namespace kx::test
