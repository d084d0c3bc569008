#include "server/TabularResponse.h"

#include "core/object/Registrar.h"
#include "hl7/HL7DateTime.h"
#include "platform/Interface.h"

namespace kx {

namespace {

// component "^", repetition "~", escape "\", sub-component "&", field "|".
std::string EscapeTBRField(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '|':
        out += "\\F\\";
        break;
      case '^':
        out += "\\S\\";
        break;
      case '&':
        out += "\\T\\";
        break;
      case '~':
        out += "\\R\\";
        break;
      case '\\':
        out += "\\E\\";
        break;
      case '\r':
      case '\n':
        out += "\\.br\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

TdmTBR::TdmTBR() {
  std::string guid = GUIDToString(CreateGUID());
  FControlId = guid.substr(1, guid.size() - 2);
}

void TdmTBR::BeginResponse(const std::string& ackCode, bool withERR) {
  if (FClosed) return;
  FSegments.push_back("MSH|^~\\&|||||" + HL7NowToTS(5, true) + "||TBR^R08|" + FControlId +
                      "|P|2.3.1");
  FSegments.push_back("MSA|" + EscapeTBRField(ackCode) + "|" + FControlId);
  FQakIndex = static_cast<int>(FSegments.size());
  FSegments.push_back("QAK");
  if (withERR) FSegments.push_back("ERR");
  FRdfIndex = static_cast<int>(FSegments.size());
  FSegments.push_back("RDF");
}

void TdmTBR::SetQueryAcknowledgement(const std::string& queryTag,
                                     const std::string& responseStatus) {
  if (FClosed || FQakIndex < 0) return;
  FSegments[FQakIndex] = "QAK|" + EscapeTBRField(queryTag) + "|" + EscapeTBRField(responseStatus);
}

void TdmTBR::SetColumns(const std::vector<TTabularColumn>& columns) {
  if (FClosed || FRdfIndex < 0) return;
  std::string segment = "RDF|" + std::to_string(columns.size()) + "|";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) segment += '~';
    segment += EscapeTBRField(columns[i].Name) + "^" + EscapeTBRField(columns[i].DataType) + "^" +
               std::to_string(columns[i].Width);
  }
  FSegments[FRdfIndex] = segment;
}

void TdmTBR::AddRdtRow(const std::vector<std::string>& values) {
  if (FClosed) return;
  std::string segment = "RDT";
  for (const std::string& value : values) segment += "|" + EscapeTBRField(value);
  FSegments.push_back(segment);
}

std::string TdmTBR::ResponseText() {
  if (!FClosed) {
    FSegments.insert(FSegments.begin(), {"FHS|^~\\&", "BHS|^~\\&"});
    FSegments.push_back("BTS|1");
    FSegments.push_back("FTS|1");
    FClosed = true;
  }
  std::string text;
  for (const std::string& segment : FSegments) text += segment + "\r";
  return text;
}

void RegisterTabularResponse() {
  RegistrarRegister<ITabularResponse, TdmTBR>("ANY");
}

}  // namespace kx
