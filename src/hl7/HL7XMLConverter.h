// Whole HL7 v2 messages between the vertical-bar encoding and XML.
//
// The XML follows the HL7 v2 XML encoding rules: one element per segment
// (named by its ID), one per field repetition ("PID.5"), per component
// ("PID.5.1") and per sub-component ("PID.5.1.2"), in the namespace
// "urn:hl7-org:v2xml". Values are unescaped: the delimiter escapes (F, S, T,
// R, E and P between escape characters) become the characters they stand for,
// and every other escape sequence becomes an <escape V="..."/> element. A
// repetition that holds a sub-component separator is written as components.
// Empty items are left
// out, except the last one of its level, so that the count of separators, and
// with it the text, comes back unchanged: a message the codec itself wrote
// (every segment ending in one CR) converts to XML and back byte for byte.
// Batches keep their FHS/BHS/BTS/FTS segments; each header sets the
// delimiters of the segments after it.
//
// XML is outside input: it is read without DTD, entity expansion or network
// access, and a document type declaration or entity reference is refused.
// Both directions run in time linear in the input; positions above
// kHL7XMLMaxPosition are refused so that no small document asks for a huge
// message.
//
// Thread safety: the converter has no state; the shared instance serves any
// number of threads at once.
#pragma once

#include <memory>
#include <string>

#include "platform/Exception.h"
#include "platform/Interface.h"

namespace kx {

class EHL7XMLException : public Exception {
  using Exception::Exception;
};

// The largest field, component or sub-component number either direction takes.
inline constexpr int kHL7XMLMaxPosition = 999;
// The namespace of the elements written.
inline constexpr const char* kHL7XMLNamespace = "urn:hl7-org:v2xml";

class IHL7XMLConverter : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3177EF82-1EEA-4F07-B8F6-7FAB58AFAB50}");
  // HL7Text is UTF-8 vertical-bar text (segments ended by CR, LF or CR LF).
  // Raises EHL7XMLException when it cannot be carried in XML.
  virtual void HL7ToXML(const std::string& HL7Text, std::string& XMLText) = 0;
  // Raises EHL7XMLException on XML that is not a message in the encoding above.
  // Every segment of the result ends with one CR.
  virtual void XMLToHL7(const std::string& XMLText, std::string& HL7Text) = 0;
};
using IHL7XMLConverterPtr = std::shared_ptr<IHL7XMLConverter>;

// The process-wide converter (made on first use; every call gives the same one).
void GetHL7XMLConverter(IHL7XMLConverterPtr& Converter);
IHL7XMLConverterPtr GetHL7XMLConverter();

}  // namespace kx
