#include "server/TabularResponse.h"

#include "core/object/Registrar.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7TableRows.h"
#include "hl7/HL7TextEscape.h"
#include "platform/Interface.h"

namespace kx {

namespace {

// component "^", repetition "~", escape "\", sub-component "&", field "|".
std::string EscapeTBRField(const std::string& value) {
  return HL7EscapeStandardText(value, THL7LineBreakEscape::FormattedPerChar);
}

}  // namespace

TdmTBR::TdmTBR() : FMessage(THL7_Message::Create()) {
  std::string guid = GUIDToString(CreateGUID());
  FControlId = guid.substr(1, guid.size() - 2);
}

void TdmTBR::BeginResponse(const std::string& ackCode, bool withERR) {
  if (FClosed || FBegun) return;
  FBegun = true;
  FMessage->SetHL7MessageString("MSH|^~\\&|||||" + HL7NowToTS(5, true) + "||TBR^R08|" + FControlId +
                                "|P|2.3.1\rMSA|" + EscapeTBRField(ackCode) + "|" + FControlId +
                                "\r");
  FQakIndex = FMessage->AddSegment("QAK");
  if (withERR) FMessage->AddSegment("ERR");
  FRdfIndex = FMessage->AddSegment("RDF");
}

void TdmTBR::SetQueryAcknowledgement(const std::string& queryTag,
                                     const std::string& responseStatus) {
  if (FClosed || FQakIndex < 0) return;
  const auto qak = HL7SegmentAt<THL7QAK>(FMessage, FQakIndex);
  qak->SetSegmentString("QAK");
  qak->SetQuery_Tag(queryTag);
  qak->SetQuery_Response_Status(responseStatus);
}

void TdmTBR::SetColumns(const std::vector<TTabularColumn>& columns) {
  if (FClosed || FRdfIndex < 0) return;
  const auto rdf = HL7SegmentAt<THL7RDF>(FMessage, FRdfIndex);
  rdf->SetSegmentString("RDF");
  rdf->SetNumber_Cols_Per_Row(std::to_string(columns.size()));
  for (size_t i = 0; i < columns.size(); ++i) {
    const IHL7RCDPtr column = rdf->GetColumn_Desc(static_cast<int32_t>(i));
    column->SetHL7ItemNumber(columns[i].Name);
    column->SetHL7DataType(columns[i].DataType);
    column->SetMaximumColumnWidth(std::to_string(columns[i].Width));
  }
}

void TdmTBR::AddRdtRow(const std::vector<std::string>& values) {
  if (FClosed) return;
  const auto row = HL7SegmentAt<THL7RDTRow>(FMessage, FMessage->AddSegment("RDT"));
  // An empty value stays an empty field; trailing ones are not written, as
  // the codec writes no trailing empty fields.
  for (size_t i = 0; i < values.size(); ++i) row->SetColumn(static_cast<int32_t>(i), values[i]);
}

std::string TdmTBR::ResponseText() {
  if (!FClosed) {
    std::string body = FMessage->GetHL7MessageString();
    if (!body.empty() && body.back() != '\r') body += '\r';
    // The headers end their encoding characters with a field separator, so
    // that a reader can take the delimiters from them.
    FClosedText = "FHS|^~\\&|\rBHS|^~\\&|\r" + body + "BTS|1\rFTS|1\r";
    FClosed = true;
  }
  return FClosedText;
}

void RegisterTabularResponse() {
  RegistrarRegister<ITabularResponse, TdmTBR>("ANY");
}

}  // namespace kx
