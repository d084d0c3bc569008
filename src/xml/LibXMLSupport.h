// Process-wide set-up of libxml2, libxslt and EXSLT, and the routing of their
// diagnostics to the thread that caused them. Used by the libxml2-based parts
// of this library only.
//
// Thread safety: InitLibraries and CleanupLibraries run under one lock; the
// diagnostic routing is per thread (libxml2 keeps its handlers per thread, and
// the one libxslt handler, set once, forwards to the calling thread's scope).
#pragma once

#include <memory>
#include <string>

struct _xmlError;
struct _xsltSecurityPrefs;

namespace kx {
namespace libxml_detail {

// xmlInitParser, xsltInit, exsltRegisterAll, diagnostic routing and the XSLT
// security preferences; only the first call (after a cleanup) does anything.
void InitLibraries();
// xmlCleanupParser and xsltCleanupGlobals; for the very end of the process.
void CleanupLibraries();
// InitLibraries unless done: every wrapper operation makes sure of it, so that
// no style sheet ever runs without the security preferences.
void EnsureInitialised();
// The preferences every transformation context gets: no file writes, no folder
// creation, no network reads or writes.
_xsltSecurityPrefs* SecurityPrefs();

// The unit path of assertion failures of the wrappers.
inline constexpr const char* kLibXMLUnit = "lib\\XML\\kxLibXML";

// Outside XML: no network, no DTD loading, no entity substitution, default limits.
constexpr int kOutsideParseOptions = 2048;  // XML_PARSE_NONET

// The thread's "handler installed" state: set by the first load of a document
// wrapper; from then on diagnostics on the thread raise ElibxmlError.
void MarkHandlerInstalled();
bool HandlerInstalled();

// Collects the diagnostics of the current thread while it lives (scopes nest;
// the innermost one collects).
class TDiagnosticScope {
 public:
  TDiagnosticScope();
  ~TDiagnosticScope();
  TDiagnosticScope(const TDiagnosticScope&) = delete;
  TDiagnosticScope& operator=(const TDiagnosticScope&) = delete;

  bool HasDiagnostic() const { return !FFirst.empty(); }
  // The message of the first libxml2 diagnostic.
  const std::string& First() const { return FFirst; }
  // libxslt's messages, in order.
  const std::string& XsltMessages() const { return FXslt; }
  // Raises ElibxmlError with the first diagnostic when there is one and the
  // thread's handler is installed.
  void RaiseIfInstalled() const;
  // Raises ElibxmlError with the first diagnostic, or libxslt's messages, or
  // the fallback, when the thread's handler is installed.
  void RaiseFailureIfInstalled(const std::string& fallback) const;

  void Record(const _xmlError* error);
  void RecordXslt(const std::string& message);

 private:
  TDiagnosticScope* FPrevious;
  std::string FFirst;
  std::string FXslt;
};

// The built-in XHTML 1.0 strict DTD text (its 253 character entities).
const std::string& XHTMLStrictDTD();
// Installs (once, process-wide) the external entity loader that, during
// LoadXHTML on the calling thread, resolves only the XHTML strict DTD; at other
// times it hands over to the loader that was installed before.
void InstallXHTMLEntityLoader();
// While it lives, the calling thread is loading XHTML.
class TXHTMLLoadScope {
 public:
  TXHTMLLoadScope();
  ~TXHTMLLoadScope();
  TXHTMLLoadScope(const TXHTMLLoadScope&) = delete;
  TXHTMLLoadScope& operator=(const TXHTMLLoadScope&) = delete;
};

}  // namespace libxml_detail
}  // namespace kx
