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
// Style sheets: the same with the entities of their internal DTD subset
// substituted; external ones are refused by the entity loader (TStyleSheetScope).
constexpr int kStyleSheetParseOptions = kOutsideParseOptions | 2;  // XML_PARSE_NOENT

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
  // A diagnostic of the wrappers' own, kept when it is the first.
  void RecordText(const std::string& message);
  void RecordXslt(const std::string& message);

 private:
  TDiagnosticScope* FPrevious;
  std::string FFirst;
  std::string FXslt;
};

// The built-in XHTML 1.0 strict DTD text (its 253 character entities).
const std::string& XHTMLStrictDTD();
// Installs (once, process-wide) the external entity loader that, during
// LoadXHTML on the calling thread, resolves only the XHTML strict DTD, and in a
// TStyleSheetScope only the documents the scope allowed; at other times it
// hands over to the loader that was installed before. InitLibraries calls it.
void InstallEntityLoader();

// While it lives, the calling thread parses, compiles or applies a style
// sheet. Local files are read only when they lie inside TrustedFolder (never
// when it is empty: a style sheet from outside reads nothing), and only as the
// documents of xsl:include, xsl:import and document(), which the XSLT security
// preferences check first; external entities and DTDs are never loaded. A
// refusal is decided before the file system is asked, so its error text is the
// same whether the file exists or not.
class TStyleSheetScope {
 public:
  explicit TStyleSheetScope(const std::string& TrustedFolder);
  ~TStyleSheetScope();
  TStyleSheetScope(const TStyleSheetScope&) = delete;
  TStyleSheetScope& operator=(const TStyleSheetScope&) = delete;

  // The security preferences' read check: true when the file lies inside the
  // trusted folder; the loader then loads it once.
  bool AllowRead(const char* path);
  // The entity loader's question: true (once) for the file AllowRead allowed last.
  bool TakeAllowed(const char* url);

 private:
  TStyleSheetScope* FPrevious;
  std::string FFolder;   // canonical, ending in "/"; empty: nothing is read
  std::string FAllowed;  // canonical path of the document allowed last
};
// The calling thread's innermost style-sheet scope, or nullptr.
TStyleSheetScope* CurrentStyleSheetScope();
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
