#include "hl7/HL7XMLConverter.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "xml/XMLIOFactory.h"
#include "xml/XMLTextCodecs.h"
#include "xml/XMLTextIO.h"

namespace kx {

namespace hl7_xml_detail {

// The delimiters in force for the segments being converted. A 0 stands for a
// delimiter the header does not define.
struct TDelimiters {
  char Field = '|';
  char Component = '^';
  char Repetition = '~';
  char Escape = '\\';
  char SubComponent = '&';
  char Truncation = 0;

  // The delimiter a one-letter escape (\F\ ...) stands for, or 0.
  char ForEscape(char letter) const {
    switch (letter) {
      case 'F':
        return Field;
      case 'S':
        return Component;
      case 'R':
        return Repetition;
      case 'E':
        return Escape;
      case 'T':
        return SubComponent;
      case 'P':
        return Truncation;
      default:
        return 0;
    }
  }
  // The escape letter of a delimiter character, or 0 for any other character.
  char EscapeLetter(char c) const {
    if (c == 0) return 0;
    if (c == Field) return 'F';
    if (c == Component) return 'S';
    if (c == Repetition) return 'R';
    if (c == Escape) return 'E';
    if (c == SubComponent) return 'T';
    if (c == Truncation) return 'P';
    return 0;
  }
};

bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A segment ID that can be an element name and cannot be mistaken for a
// field element: a letter, then letters and digits.
bool IsSegmentName(std::string_view name) {
  if (name.empty() || name.size() > 32 || !IsAsciiLetter(name[0])) return false;
  for (char c : name)
    if (!IsAsciiAlnum(c)) return false;
  return true;
}

bool IsHeaderName(std::string_view name) {
  if (name.size() != 3) return false;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper == "MSH" || upper == "FHS" || upper == "BHS";
}

bool IsDelimiterCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && !IsAsciiAlnum(c);
}

// Reads the field separator and encoding characters of a header; false when
// they cannot be a delimiter set (too few or too many, repeated, letters or
// digits, control characters).
bool ReadDelimiters(char field, std::string_view encoding, TDelimiters& delimiters) {
  if (!IsDelimiterCharacter(field) || encoding.size() < 3 || encoding.size() > 5) return false;
  std::string all(1, field);
  for (char c : encoding) {
    if (!IsDelimiterCharacter(c) || all.find(c) != std::string::npos) return false;
    all += c;
  }
  delimiters.Field = field;
  delimiters.Component = encoding[0];
  delimiters.Repetition = encoding[1];
  delimiters.Escape = encoding[2];
  delimiters.SubComponent = encoding.size() > 3 ? encoding[3] : 0;
  delimiters.Truncation = encoding.size() > 4 ? encoding[4] : 0;
  return true;
}

// Checks that Text is UTF-8 that XML 1.0 can carry (tab, CR and LF are the only
// control characters allowed); raises naming the offending byte position.
void CheckXMLCharacters(std::string_view text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
        throw EHL7XMLException("HL7 text holds control character " + std::to_string(c) +
                               " at byte " + std::to_string(i) + ", which XML cannot carry");
      ++i;
      continue;
    }
    int length = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    }
    bool valid = length > 0 && i + static_cast<size_t>(length) <= n;
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (valid) {
      const uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
      valid = code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
              code != 0xFFFE && code != 0xFFFF;
    }
    if (!valid) throw EHL7XMLException("HL7 text is not valid UTF-8 at byte " + std::to_string(i));
    i += static_cast<size_t>(length);
  }
}

void AppendXMLEscaped(std::string& out, std::string_view text, bool attribute) {
  const std::string escaped = XMLEscape(text);
  if (!attribute) {
    out += escaped;
    return;
  }
  // A reader turns a tab of an attribute value into a blank.
  for (char c : escaped) {
    if (c == '\t')
      out += "&#9;";
    else
      out += c;
  }
}

// ---------------------------------------------------------------------------
// Vertical bar to XML

class TXMLWriterPass {
 public:
  explicit TXMLWriterPass(std::string& out) : FOut(out) {}

  void Write(std::string_view text) {
    CheckXMLCharacters(text);
    std::vector<std::string_view> lines;
    SplitLines(text, lines);
    FOut += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
    const std::string root = RootName(lines);
    FOut += root;
    FOut += " xmlns=\"";
    FOut += kHL7XMLNamespace;
    FOut += "\">\n";
    for (std::string_view line : lines) WriteSegment(line);
    FOut += "</";
    FOut += root;
    FOut += ">\n";
  }

 private:
  static void SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
        if (i > start) lines.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    }
  }

  static std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || (separator != 0 && text[i] == separator)) {
        parts.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    }
    return parts;
  }

  // The message structure (MSH-9.3, else type_event) of the first message, or
  // a batch name when the text starts with a batch header.
  static std::string RootName(const std::vector<std::string_view>& lines) {
    for (std::string_view line : lines) {
      if (line.size() < 4 || !IsHeaderName(line.substr(0, 3))) continue;
      const std::string_view id = line.substr(0, 3);
      if (id == "FHS" || id == "BHS") return "BATCH";
      const auto fields = Split(line.substr(4), line[3]);
      if (fields.size() < 8) break;
      TDelimiters d;
      if (!ReadDelimiters(line[3], fields[0], d)) break;
      const auto type = Split(fields[7], d.Component);
      if (type.size() > 2 && IsSegmentName(type[2])) return std::string(type[2]);
      if (type.size() > 1 && IsSegmentName(type[0]) && IsSegmentName(type[1]))
        return std::string(type[0]) + "_" + std::string(type[1]);
      if (IsSegmentName(type[0])) return std::string(type[0]);
      break;
    }
    return "HL7Message";
  }

  void WriteSegment(std::string_view line) {
    if (line.size() == 3 && IsHeaderName(line))
      throw EHL7XMLException("Segment " + std::string(line) + " has no valid delimiters");
    const bool header = line.size() >= 4 && IsHeaderName(line.substr(0, 3));
    std::string_view name;
    std::string_view rest;
    bool hasFields = false;
    if (header) {
      name = line.substr(0, 3);
      const char field = line[3];
      rest = line.substr(4);
      const size_t end = rest.find(field);
      const std::string_view encoding = rest.substr(0, end);
      if (!ReadDelimiters(field, encoding, FDelimiters))
        throw EHL7XMLException("Segment " + std::string(name) + " has no valid delimiters");
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      hasFields = end != std::string_view::npos;
    } else {
      const size_t end = line.find(FDelimiters.Field);
      name = line.substr(0, end);
      if (end != std::string_view::npos) {
        rest = line.substr(end + 1);
        hasFields = true;
      }
    }
    if (!IsSegmentName(name))
      throw EHL7XMLException("Segment ID \"" + std::string(name) + "\" cannot be an XML name");
    FName.assign(name);
    FOut += '<';
    FOut += FName;
    if (!header && !hasFields) {
      FOut += "/>\n";
      return;
    }
    FOut += '>';
    int first = 1;
    if (header) {
      WriteRaw(1, std::string_view(&line[3], 1));
      WriteRaw(2, line.substr(4, line.find(FDelimiters.Field, 4) - 4));
      first = 3;
    }
    if (hasFields) {
      const auto fields = Split(rest, FDelimiters.Field);
      if (first + static_cast<int>(fields.size()) - 1 > kHL7XMLMaxPosition)
        throw EHL7XMLException("Segment " + FName + " has more than " +
                               std::to_string(kHL7XMLMaxPosition) + " fields");
      for (size_t i = 0; i < fields.size(); ++i)
        WriteField(first + static_cast<int>(i), fields[i], i + 1 == fields.size());
    }
    FOut += "</";
    FOut += FName;
    FOut += ">\n";
  }

  void WriteRaw(int index, std::string_view value) {
    const std::string element = FName + "." + std::to_string(index);
    Open(element);
    AppendXMLEscaped(FOut, value, false);
    Close(element);
  }

  void WriteField(int index, std::string_view field, bool last) {
    if (field.empty() && !last) return;
    const std::string element = FName + "." + std::to_string(index);
    for (std::string_view repetition : Split(field, FDelimiters.Repetition))
      WriteItem(element, repetition, 0);
  }

  // One repetition (level 0), component (1) or sub-component (2).
  void WriteItem(const std::string& element, std::string_view text, int level) {
    const char separator = level == 0   ? FDelimiters.Component
                           : level == 1 ? FDelimiters.SubComponent
                                        : char(0);
    if (text.empty()) {
      FOut += '<';
      FOut += element;
      FOut += "/>";
      return;
    }
    Open(element);
    // A repetition with sub-components but no component separator is one
    // component of several sub-components.
    const bool split = (separator != 0 && text.find(separator) != std::string_view::npos) ||
                       (level == 0 && FDelimiters.SubComponent != 0 &&
                        text.find(FDelimiters.SubComponent) != std::string_view::npos);
    if (split) {
      const auto parts = Split(text, separator);
      if (parts.size() > static_cast<size_t>(kHL7XMLMaxPosition))
        throw EHL7XMLException("A value of " + element + " has more than " +
                               std::to_string(kHL7XMLMaxPosition) + " parts");
      for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty() && i + 1 != parts.size()) continue;
        WriteItem(element + "." + std::to_string(i + 1), parts[i], level + 1);
      }
    } else {
      WriteValue(text);
    }
    Close(element);
  }

  // The value with delimiter escapes decoded and other escapes as elements.
  void WriteValue(std::string_view text) {
    const char escape = FDelimiters.Escape;
    size_t i = 0;
    while (i < text.size()) {
      const size_t open = text.find(escape, i);
      const size_t close = open == std::string_view::npos ? open : text.find(escape, open + 1);
      if (close == std::string_view::npos || close == open + 1) {
        // No escape sequence here: the rest (or the pair) is plain text.
        const size_t end = close == std::string_view::npos ? text.size() : close + 1;
        AppendXMLEscaped(FOut, text.substr(i, end - i), false);
        i = end;
        continue;
      }
      AppendXMLEscaped(FOut, text.substr(i, open - i), false);
      const std::string_view code = text.substr(open + 1, close - open - 1);
      const char delimiter = code.size() == 1 ? FDelimiters.ForEscape(code[0]) : char(0);
      if (delimiter != 0) {
        AppendXMLEscaped(FOut, std::string_view(&delimiter, 1), false);
      } else {
        FOut += "<escape V=\"";
        AppendXMLEscaped(FOut, code, true);
        FOut += "\"/>";
      }
      i = close + 1;
    }
  }

  void Open(const std::string& element) {
    FOut += '<';
    FOut += element;
    FOut += '>';
  }
  void Close(const std::string& element) {
    FOut += "</";
    FOut += element;
    FOut += '>';
  }

  std::string& FOut;
  TDelimiters FDelimiters;
  std::string FName;
};

// ---------------------------------------------------------------------------
// XML to vertical bar

constexpr int kElementNode = 1;
constexpr int kTextNode = 3;
constexpr int kCDATANode = 4;
constexpr int kEntityReferenceNode = 5;
constexpr int kEntityNode = 6;
constexpr int kDocumentTypeNode = 10;
constexpr int kWhitespaceNode = 13;
constexpr int kSignificantWhitespaceNode = 14;
constexpr int kEndElementNode = 15;

enum class TLevel { Root, Segment, Field, Component, SubComponent, Escape };

// What kind of header field an element at field level is.
enum class TFieldKind { Ordinary, FieldSeparator, EncodingCharacters };

struct TFrame {
  TLevel Level = TLevel::Root;
  TFieldKind Kind = TFieldKind::Ordinary;
  int Index = 0;       // this element's position at its level
  int ChildIndex = 0;  // the last child position written (fields start at 0)
  bool ChildSeen = false;
  bool Structured = false;  // has component or sub-component children
  std::string Pending;      // the encoded value so far (leaf elements)
  bool PendingSignificant = false;
};

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

class TXMLReaderPass {
 public:
  explicit TXMLReaderPass(std::string& out) : FOut(out) {}

  void Read(const std::string& xml) {
    IXMLTextReaderPtr reader;
    try {
      reader = TlibXMLTextReader::CreateForText(xml);
      while (reader->Read()) {
        switch (reader->NodeType()) {
          case kElementNode:
            StartElement(*reader);
            break;
          case kEndElementNode:
            EndElement();
            break;
          case kTextNode:
          case kCDATANode:
          case kWhitespaceNode:
          case kSignificantWhitespaceNode:
            Text(reader->Value());
            break;
          case kDocumentTypeNode:
          case kEntityReferenceNode:
          case kEntityNode:
            throw EHL7XMLException("HL7 XML with a document type declaration or entity is refused");
          default:
            break;  // comments and processing instructions
        }
      }
    } catch (const EXMLTextReader& e) {
      throw EHL7XMLException("HL7 XML is not well-formed: " + std::string(e.what()));
    }
    if (!FDone) throw EHL7XMLException("HL7 XML holds no message element");
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EHL7XMLException("HL7 XML: " + message);
  }

  void StartElement(IXMLTextReader& reader) {
    const std::string uri = reader.NamespaceURI();
    if (!uri.empty() && uri != kHL7XMLNamespace) Fail("element in a foreign namespace: " + uri);
    const std::string name = reader.LocalName();
    const bool empty = reader.IsEmptyElement();
    if (FStack.empty()) {
      if (FDone) Fail("more than one root element");
      FStack.push_back(TFrame{});
    } else {
      TFrame& parent = FStack.back();
      switch (parent.Level) {
        case TLevel::Root:
          StartSegment(name);
          break;
        case TLevel::Segment:
          StartField(name);
          break;
        case TLevel::Field:
        case TLevel::Component:
        case TLevel::SubComponent:
          if (name == "escape")
            StartEscape(reader);
          else
            StartPart(name);
          break;
        case TLevel::Escape:
          Fail("element inside an escape: " + name);
      }
    }
    if (empty) EndElement();
  }

  void StartSegment(const std::string& name) {
    if (!IsSegmentName(name)) Fail("\"" + name + "\" is not a segment element");
    FSegment = name;
    FHeader = IsHeaderName(name);
    FOut += name;
    TFrame frame;
    frame.Level = TLevel::Segment;
    FStack.push_back(std::move(frame));
  }

  // The position after Prefix + "." in Name; 0 when Name is not of that form.
  static int PositionAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
        name[prefix.size()] != '.')
      return 0;
    const std::string_view digits = std::string_view(name).substr(prefix.size() + 1);
    if (digits.size() > 3 || digits[0] == '0') return 0;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return 0;
      value = value * 10 + (c - '0');
    }
    return value;
  }

  void AppendSeparators(char separator, int count) {
    if (count > 0 && separator == 0) Fail("a part the delimiters cannot separate");
    FOut.append(static_cast<size_t>(count), separator);
  }

  void StartField(const std::string& name) {
    TFrame& segment = FStack.back();
    const int index = PositionAfter(name, FSegment);
    if (index == 0) Fail("\"" + name + "\" is not a field of " + FSegment);
    TFrame frame;
    frame.Level = TLevel::Field;
    frame.Index = index;
    if (FHeader && index <= 2) {
      if (segment.ChildIndex != index - 1) Fail(name + " out of place");
      frame.Kind = index == 1 ? TFieldKind::FieldSeparator : TFieldKind::EncodingCharacters;
    } else {
      if (FHeader && segment.ChildIndex < 2) Fail(FSegment + ".1 and .2 must come first");
      if (index < segment.ChildIndex) Fail(name + " out of order");
      if (index == segment.ChildIndex)
        AppendSeparators(FDelimiters.Repetition, 1);
      else
        AppendSeparators(FDelimiters.Field, index - segment.ChildIndex);
    }
    segment.ChildIndex = index;
    FStack.push_back(std::move(frame));
  }

  void StartPart(const std::string& name) {
    TFrame& parent = FStack.back();
    if (parent.Kind != TFieldKind::Ordinary) Fail("a header delimiter field has parts");
    if (parent.PendingSignificant) Fail("text beside the parts of a value: " + name);
    // Work out the expected name: the parent's element name plus ".n".
    std::string prefix = FSegment;
    for (const TFrame& frame : FStack)
      if (frame.Level >= TLevel::Field) prefix += "." + std::to_string(frame.Index);
    const int index = PositionAfter(name, prefix);
    if (index == 0) Fail("\"" + name + "\" is not a part of " + prefix);
    if (parent.ChildSeen && index <= parent.ChildIndex) Fail(name + " out of order");
    const bool component = parent.Level == TLevel::Field;
    AppendSeparators(component ? FDelimiters.Component : FDelimiters.SubComponent,
                     index - (parent.ChildSeen ? parent.ChildIndex : 1));
    parent.ChildSeen = true;
    parent.ChildIndex = index;
    parent.Structured = true;
    parent.Pending.clear();
    TFrame frame;
    frame.Level = component ? TLevel::Component : TLevel::SubComponent;
    frame.Index = index;
    FStack.push_back(std::move(frame));
  }

  void StartEscape(IXMLTextReader& reader) {
    TFrame& parent = FStack.back();
    if (parent.Kind != TFieldKind::Ordinary) Fail("an escape in a header delimiter field");
    if (parent.Structured) Fail("an escape beside the parts of a value");
    std::string code;
    bool found = false;
    if (reader.HasAttributes() && reader.MoveToFirstAttribute()) {
      do {
        if (reader.LocalName() == "V") {
          code = reader.Value();
          found = true;
        }
      } while (reader.MoveToNextAttribute());
    }
    if (!found || code.empty()) Fail("an escape without its V attribute");
    for (char c : code)
      if (c == '\r' || c == '\n' || FDelimiters.EscapeLetter(c) != 0)
        Fail("escape \"" + code + "\" holds a delimiter or line break");
    parent.Pending += FDelimiters.Escape;
    parent.Pending += code;
    parent.Pending += FDelimiters.Escape;
    parent.PendingSignificant = true;
    TFrame frame;
    frame.Level = TLevel::Escape;
    FStack.push_back(std::move(frame));
  }

  void Text(const std::string& value) {
    if (FStack.empty()) return;
    TFrame& frame = FStack.back();
    const bool blank = IsBlank(value);
    if (frame.Level == TLevel::Root || frame.Level == TLevel::Segment ||
        frame.Level == TLevel::Escape) {
      if (!blank) Fail("text outside a value");
      return;
    }
    if (frame.Structured) {
      if (!blank) Fail("text beside the parts of a value");
      return;
    }
    if (value.find_first_of("\r\n") != std::string::npos) {
      // Indentation before a first part is dropped when the part comes.
      if (!blank) Fail("a value holds a line break");
    }
    if (!blank) frame.PendingSignificant = true;
    if (frame.Kind != TFieldKind::Ordinary) {
      frame.Pending += value;
      return;
    }
    for (char c : value) {
      const char letter = FDelimiters.EscapeLetter(c);
      if (letter != 0) {
        frame.Pending += FDelimiters.Escape;
        frame.Pending += letter;
        frame.Pending += FDelimiters.Escape;
      } else {
        frame.Pending += c;
      }
    }
  }

  void EndElement() {
    if (FStack.empty()) Fail("unbalanced end tag");
    TFrame frame = std::move(FStack.back());
    FStack.pop_back();
    switch (frame.Level) {
      case TLevel::Root:
        FDone = true;
        break;
      case TLevel::Segment:
        if (FHeader && frame.ChildIndex < 2) Fail(FSegment + " lacks its delimiters");
        FOut += '\r';
        break;
      case TLevel::Escape:
        break;
      case TLevel::Field:
      case TLevel::Component:
      case TLevel::SubComponent:
        EndValue(frame);
        break;
    }
  }

  void EndValue(const TFrame& frame) {
    if (frame.Structured) return;
    if (frame.Pending.find_first_of("\r\n") != std::string::npos)
      Fail("a value holds a line break");
    switch (frame.Kind) {
      case TFieldKind::Ordinary:
        FOut += frame.Pending;
        break;
      case TFieldKind::FieldSeparator:
        if (frame.Pending.size() != 1 || !IsDelimiterCharacter(frame.Pending[0]))
          Fail(FSegment + ".1 is not a field separator");
        FFieldSeparator = frame.Pending[0];
        FOut += FFieldSeparator;
        break;
      case TFieldKind::EncodingCharacters:
        if (!ReadDelimiters(FFieldSeparator, frame.Pending, FDelimiters))
          Fail(FSegment + ".2 is not a set of encoding characters");
        FOut += frame.Pending;
        break;
    }
  }

  std::string& FOut;
  std::vector<TFrame> FStack;
  TDelimiters FDelimiters;
  char FFieldSeparator = '|';
  std::string FSegment;
  bool FHeader = false;
  bool FDone = false;
};

class THL7XMLConverter : public TkxInterfacedObject, public virtual IHL7XMLConverter {
 public:
  void HL7ToXML(const std::string& HL7Text, std::string& XMLText) override {
    std::string out;
    out.reserve(HL7Text.size() * 3 + 128);
    TXMLWriterPass(out).Write(HL7Text);
    XMLText = std::move(out);
  }

  void XMLToHL7(const std::string& XMLText, std::string& HL7Text) override {
    std::string out;
    out.reserve(XMLText.size() / 2 + 64);
    TXMLReaderPass(out).Read(XMLText);
    HL7Text = std::move(out);
  }
};

}  // namespace hl7_xml_detail

void GetHL7XMLConverter(IHL7XMLConverterPtr& Converter) {
  Converter = GetHL7XMLConverter();
}

IHL7XMLConverterPtr GetHL7XMLConverter() {
  // Made once under the language's initialisation lock; it has no state.
  static const IHL7XMLConverterPtr converter =
      TkxInterfacedObject::Create<hl7_xml_detail::THL7XMLConverter>();
  return converter;
}

}  // namespace kx
