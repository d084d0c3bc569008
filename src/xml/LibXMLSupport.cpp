#include "xml/LibXMLSupport.h"

#include <libexslt/exslt.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Encoding.h"
#include "platform/SysUtils.h"
#include "xml/LibXML.h"
#include "xml/LibXMLHandles.h"

namespace kx {
namespace libxml_detail {

namespace support_detail {

struct TLibraryState {
  std::mutex Lock;
  std::atomic<bool> Initialised{false};
  std::unique_ptr<xsltSecurityPrefs, TCFree<&xsltFreeSecurityPrefs>> Security;
};

TLibraryState& State() {
  static TLibraryState state;
  return state;
}

thread_local TDiagnosticScope* gCurrentScope = nullptr;
thread_local bool gHandlerInstalled = false;
thread_local int gXHTMLLoads = 0;
std::atomic<xmlExternalEntityLoader> gPreviousLoader{
    nullptr};  // written once, before the loader is installed

void StructuredDispatch(void* /*context*/, xmlErrorPtr error) {
  if (gCurrentScope && error) gCurrentScope->Record(error);
}

std::string FormatMessage(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[512];
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return {};
  if (static_cast<size_t>(needed) < sizeof small)
    return std::string(small, static_cast<size_t>(needed));
  std::string text(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(needed));
  return text;
}

void GenericDispatch(void* /*context*/, const char* format, ...) {
  if (!gCurrentScope || !format) return;
  va_list args;
  va_start(args, format);
  std::string message = FormatMessage(format, args);
  va_end(args);
  gCurrentScope->RecordXslt(message);
}

// This thread's libxml2 handlers (libxml2 keeps them per thread).
void RouteThread() {
  xmlSetStructuredErrorFunc(nullptr, StructuredDispatch);
  xmlSetGenericErrorFunc(nullptr, GenericDispatch);
}

std::string DecodeErrorText(const char* text) {
  return Utf16ToUtf8(UTF8PCharToWide(text));
}

xmlParserInputPtr XHTMLEntityLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
  if (gXHTMLLoads > 0) {
    if (url && std::strstr(url, "xhtml1-strict.dtd"))
      return xmlNewStringInputStream(context,
                                     reinterpret_cast<const xmlChar*>(XHTMLStrictDTD().c_str()));
    return nullptr;
  }
  const xmlExternalEntityLoader previous = gPreviousLoader.load();
  return previous ? previous(url, id, context) : nullptr;
}

struct TCharacterEntity {
  const char* Name;
  int Code;
};

// The character entities of XHTML 1.0: Latin-1, symbols, special.
constexpr TCharacterEntity kXHTMLEntities[] = {
    // xhtml-lat1.ent
    {"nbsp", 160},
    {"iexcl", 161},
    {"cent", 162},
    {"pound", 163},
    {"curren", 164},
    {"yen", 165},
    {"brvbar", 166},
    {"sect", 167},
    {"uml", 168},
    {"copy", 169},
    {"ordf", 170},
    {"laquo", 171},
    {"not", 172},
    {"shy", 173},
    {"reg", 174},
    {"macr", 175},
    {"deg", 176},
    {"plusmn", 177},
    {"sup2", 178},
    {"sup3", 179},
    {"acute", 180},
    {"micro", 181},
    {"para", 182},
    {"middot", 183},
    {"cedil", 184},
    {"sup1", 185},
    {"ordm", 186},
    {"raquo", 187},
    {"frac14", 188},
    {"frac12", 189},
    {"frac34", 190},
    {"iquest", 191},
    {"Agrave", 192},
    {"Aacute", 193},
    {"Acirc", 194},
    {"Atilde", 195},
    {"Auml", 196},
    {"Aring", 197},
    {"AElig", 198},
    {"Ccedil", 199},
    {"Egrave", 200},
    {"Eacute", 201},
    {"Ecirc", 202},
    {"Euml", 203},
    {"Igrave", 204},
    {"Iacute", 205},
    {"Icirc", 206},
    {"Iuml", 207},
    {"ETH", 208},
    {"Ntilde", 209},
    {"Ograve", 210},
    {"Oacute", 211},
    {"Ocirc", 212},
    {"Otilde", 213},
    {"Ouml", 214},
    {"times", 215},
    {"Oslash", 216},
    {"Ugrave", 217},
    {"Uacute", 218},
    {"Ucirc", 219},
    {"Uuml", 220},
    {"Yacute", 221},
    {"THORN", 222},
    {"szlig", 223},
    {"agrave", 224},
    {"aacute", 225},
    {"acirc", 226},
    {"atilde", 227},
    {"auml", 228},
    {"aring", 229},
    {"aelig", 230},
    {"ccedil", 231},
    {"egrave", 232},
    {"eacute", 233},
    {"ecirc", 234},
    {"euml", 235},
    {"igrave", 236},
    {"iacute", 237},
    {"icirc", 238},
    {"iuml", 239},
    {"eth", 240},
    {"ntilde", 241},
    {"ograve", 242},
    {"oacute", 243},
    {"ocirc", 244},
    {"otilde", 245},
    {"ouml", 246},
    {"divide", 247},
    {"oslash", 248},
    {"ugrave", 249},
    {"uacute", 250},
    {"ucirc", 251},
    {"uuml", 252},
    {"yacute", 253},
    {"thorn", 254},
    {"yuml", 255},
    // xhtml-symbol.ent
    {"fnof", 402},
    {"Alpha", 913},
    {"Beta", 914},
    {"Gamma", 915},
    {"Delta", 916},
    {"Epsilon", 917},
    {"Zeta", 918},
    {"Eta", 919},
    {"Theta", 920},
    {"Iota", 921},
    {"Kappa", 922},
    {"Lambda", 923},
    {"Mu", 924},
    {"Nu", 925},
    {"Xi", 926},
    {"Omicron", 927},
    {"Pi", 928},
    {"Rho", 929},
    {"Sigma", 931},
    {"Tau", 932},
    {"Upsilon", 933},
    {"Phi", 934},
    {"Chi", 935},
    {"Psi", 936},
    {"Omega", 937},
    {"alpha", 945},
    {"beta", 946},
    {"gamma", 947},
    {"delta", 948},
    {"epsilon", 949},
    {"zeta", 950},
    {"eta", 951},
    {"theta", 952},
    {"iota", 953},
    {"kappa", 954},
    {"lambda", 955},
    {"mu", 956},
    {"nu", 957},
    {"xi", 958},
    {"omicron", 959},
    {"pi", 960},
    {"rho", 961},
    {"sigmaf", 962},
    {"sigma", 963},
    {"tau", 964},
    {"upsilon", 965},
    {"phi", 966},
    {"chi", 967},
    {"psi", 968},
    {"omega", 969},
    {"thetasym", 977},
    {"upsih", 978},
    {"piv", 982},
    {"bull", 8226},
    {"hellip", 8230},
    {"prime", 8242},
    {"Prime", 8243},
    {"oline", 8254},
    {"frasl", 8260},
    {"weierp", 8472},
    {"image", 8465},
    {"real", 8476},
    {"trade", 8482},
    {"alefsym", 8501},
    {"larr", 8592},
    {"uarr", 8593},
    {"rarr", 8594},
    {"darr", 8595},
    {"harr", 8596},
    {"crarr", 8629},
    {"lArr", 8656},
    {"uArr", 8657},
    {"rArr", 8658},
    {"dArr", 8659},
    {"hArr", 8660},
    {"forall", 8704},
    {"part", 8706},
    {"exist", 8707},
    {"empty", 8709},
    {"nabla", 8711},
    {"isin", 8712},
    {"notin", 8713},
    {"ni", 8715},
    {"prod", 8719},
    {"sum", 8721},
    {"minus", 8722},
    {"lowast", 8727},
    {"radic", 8730},
    {"prop", 8733},
    {"infin", 8734},
    {"ang", 8736},
    {"and", 8743},
    {"or", 8744},
    {"cap", 8745},
    {"cup", 8746},
    {"int", 8747},
    {"there4", 8756},
    {"sim", 8764},
    {"cong", 8773},
    {"asymp", 8776},
    {"ne", 8800},
    {"equiv", 8801},
    {"le", 8804},
    {"ge", 8805},
    {"sub", 8834},
    {"sup", 8835},
    {"nsub", 8836},
    {"sube", 8838},
    {"supe", 8839},
    {"oplus", 8853},
    {"otimes", 8855},
    {"perp", 8869},
    {"sdot", 8901},
    {"lceil", 8968},
    {"rceil", 8969},
    {"lfloor", 8970},
    {"rfloor", 8971},
    {"lang", 9001},
    {"rang", 9002},
    {"loz", 9674},
    {"spades", 9824},
    {"clubs", 9827},
    {"hearts", 9829},
    {"diams", 9830},
    // xhtml-special.ent
    {"quot", 34},
    {"amp", 38},
    {"lt", 60},
    {"gt", 62},
    {"apos", 39},
    {"OElig", 338},
    {"oelig", 339},
    {"Scaron", 352},
    {"scaron", 353},
    {"Yuml", 376},
    {"circ", 710},
    {"tilde", 732},
    {"ensp", 8194},
    {"emsp", 8195},
    {"thinsp", 8201},
    {"zwnj", 8204},
    {"zwj", 8205},
    {"lrm", 8206},
    {"rlm", 8207},
    {"ndash", 8211},
    {"mdash", 8212},
    {"lsquo", 8216},
    {"rsquo", 8217},
    {"sbquo", 8218},
    {"ldquo", 8220},
    {"rdquo", 8221},
    {"bdquo", 8222},
    {"dagger", 8224},
    {"Dagger", 8225},
    {"permil", 8240},
    {"lsaquo", 8249},
    {"rsaquo", 8250},
    {"euro", 8364},
};

}  // namespace support_detail

using namespace support_detail;

void InitLibraries() {
  TLibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  if (state.Initialised) return;
  xmlInitParser();
  xsltInit();
  exsltRegisterAll();
  // Threads created from now on route their diagnostics; existing ones route
  // theirs whenever a diagnostic scope opens on them.
  xmlThrDefSetStructuredErrorFunc(nullptr, StructuredDispatch);
  xmlThrDefSetGenericErrorFunc(nullptr, GenericDispatch);
  RouteThread();
  xsltSetGenericErrorFunc(nullptr, GenericDispatch);
  state.Security.reset(xsltNewSecurityPrefs());
  if (!state.Security) throw ElibxmlError("Unable to create the XSLT security preferences");
  xsltSetSecurityPrefs(state.Security.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
  xsltSetSecurityPrefs(state.Security.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
  xsltSetSecurityPrefs(state.Security.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(state.Security.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
  xsltSetDefaultSecurityPrefs(state.Security.get());
  state.Initialised.store(true, std::memory_order_release);
}

void CleanupLibraries() {
  TLibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  if (!state.Initialised) return;
  xsltSetDefaultSecurityPrefs(nullptr);
  state.Security.reset();
  xsltCleanupGlobals();
  xmlCleanupParser();
  state.Initialised.store(false, std::memory_order_release);
}

void EnsureInitialised() {
  if (!State().Initialised.load(std::memory_order_acquire)) InitLibraries();
}

_xsltSecurityPrefs* SecurityPrefs() {
  EnsureInitialised();
  return State().Security.get();
}

void MarkHandlerInstalled() {
  gHandlerInstalled = true;
}
bool HandlerInstalled() {
  return gHandlerInstalled;
}

TDiagnosticScope::TDiagnosticScope() : FPrevious(gCurrentScope) {
  EnsureInitialised();
  gCurrentScope = this;
  RouteThread();
}

TDiagnosticScope::~TDiagnosticScope() {
  gCurrentScope = FPrevious;
}

void TDiagnosticScope::Record(const _xmlError* error) {
  if (!FFirst.empty()) return;
  std::string text = StringReplace(DecodeErrorText(error->message), "\n", "\r\n", rfReplaceAll);
  text += " in file " + DecodeErrorText(error->file) + " line " + IntToStr(error->line) +
          " column " + IntToStr(error->int2);
  for (const char* extra : {error->str1, error->str2, error->str3})
    if (extra) text += "\r\n" + DecodeErrorText(extra);
  FFirst = text.empty() ? std::string("libxml2 error") : text;
}

void TDiagnosticScope::RecordXslt(const std::string& message) {
  FXslt += message;
}

void TDiagnosticScope::RaiseIfInstalled() const {
  if (HandlerInstalled() && HasDiagnostic()) throw ElibxmlError(FFirst);
}

void TDiagnosticScope::RaiseFailureIfInstalled(const std::string& fallback) const {
  if (!HandlerInstalled()) return;
  if (HasDiagnostic()) throw ElibxmlError(FFirst);
  const std::string xslt = Trim(FXslt);
  throw ElibxmlError(xslt.empty() ? fallback : xslt);
}

const std::string& XHTMLStrictDTD() {
  static const std::string text = [] {
    std::string dtd =
        "<!-- XHTML 1.0 character entities: xhtml-lat1.ent, xhtml-symbol.ent, xhtml-special.ent "
        "-->\n";
    for (const TCharacterEntity& entity : kXHTMLEntities) {
      // "<" and "&" must stay escaped inside the replacement text.
      const std::string reference = (entity.Code == 60 || entity.Code == 38)
                                        ? "&#38;#" + IntToStr(entity.Code) + ";"
                                        : "&#" + IntToStr(entity.Code) + ";";
      dtd += "<!ENTITY " + std::string(entity.Name) + " \"" + reference + "\">\n";
    }
    return dtd;
  }();
  return text;
}

void InstallXHTMLEntityLoader() {
  static std::once_flag once;
  std::call_once(once, [] {
    gPreviousLoader.store(xmlGetExternalEntityLoader());
    xmlSetExternalEntityLoader(XHTMLEntityLoader);
  });
}

TXHTMLLoadScope::TXHTMLLoadScope() {
  ++gXHTMLLoads;
}
TXHTMLLoadScope::~TXHTMLLoadScope() {
  --gXHTMLLoads;
}

}  // namespace libxml_detail

std::u16string UTF8PCharToWide(const char* Text) {
  if (!Text || !*Text) return {};
  const std::string_view text(Text);
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const TUtf8Char c = ReadUtf8Char(text, i);
    // Only characters that fit one UTF-16 unit, lone surrogates included, as
    // the callers index the text by unit; anything else empties the result.
    if ((c.Fault != TUtf8Fault::None && c.Fault != TUtf8Fault::Surrogate) || c.LeadLength == 4)
      return {};
    out += static_cast<char16_t>(c.CodePoint);
    i += c.Length;
  }
  return out;
}

}  // namespace kx
