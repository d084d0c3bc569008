#include "server/HL7SPRProcess.h"

#include "core/text/TextFilters.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7TableRows.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "hl7/HL7Validators.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* UnitPath = "lib\\hl7\\HL7SPRProcess";

void SetField(THL7_Message& message, int segment, int field, int repeat, int component,
              const std::string& value) {
  message.SetSegmentIndex(segment);
  message.SetHL7Field(field);
  message.SetHL7RepeatNo(repeat);
  message.SetHL7Component(component);
  message.SetHL7SubComponent(0);
  message.SetValue(value);
}

}  // namespace

std::string TRDTRow::Column(int index) const {
  return index >= 0 && index < ColumnCount() ? FColumns[static_cast<size_t>(index)] : std::string();
}

THL7SPRProcess::THL7SPRProcess() : FMessage(THL7_Message::Create()) {}

THL7SPRProcess::~THL7SPRProcess() = default;

void THL7SPRProcess::StartRequest(const std::string& event, const std::string& queryTag,
                                  const std::string& procedureName) {
  FMessage->Clear();
  FMessage->SetHL7MessageString("MSH|^~\\&|");
  // In MSH the stored field n is HL7 field n+1.
  SetField(*FMessage, 0, 6, 0, 0, HL7NowToTS(5, true));
  SetField(*FMessage, 0, 8, 0, 1, "SPQ");
  SetField(*FMessage, 0, 8, 0, 2, event);
  FSPRIndex = FMessage->AddSegment("SPR");
  const auto spr = HL7SegmentAt<THL7SPR>(FMessage, FSPRIndex);
  spr->SetQuery_Tag(queryTag);
  spr->GetStored_Proc_Name()->SetIdentifier(procedureName);
  spr->GetStored_Proc_Name()->SetNameOfCodingSystem("L");
}

void THL7SPRProcess::AddParameter(const std::string& name, const std::string& value) {
  Assert(FSPRIndex >= 0, "Request not started", UnitPath, 61);
  const auto spr = HL7SegmentAt<THL7SPR>(FMessage, FSPRIndex);
  const IHL7QIPPtr parameter = spr->GetInput_Param_List(spr->Input_Param_List_count());
  parameter->SetFieldName(name);
  auto values = std::make_shared<TStringList>();
  values->Add(value);
  parameter->SetValueList(values);
}

std::string THL7SPRProcess::RequestText() {
  return FMessage->GetHL7MessageString();
}

void THL7SPRProcess::SetReplyText(const std::string& text) {
  FMessage->Clear();
  FMessage->SetHL7MessageString(text);
  FSPRIndex = -1;
}

TRDTRow THL7SPRProcess::GetRDT(int n) {
  const int first = FMessage->IndexOfSegment("RDT");
  Assert(first >= 0, "No RDT segments in Message", UnitPath, 92);
  const int index = first + n;
  Assert(n >= 0 && index < FMessage->SegmentCount() && FMessage->SegmentName(index) == "RDT",
         "Requested segment is not a RDT segment", UnitPath, 95);
  // Read through the typed row, so that both row layouts give their columns.
  const auto row = HL7SegmentAt<THL7RDTRow>(FMessage, index);
  const int count = row->GetColumnCount();
  std::vector<std::string> columns;
  columns.reserve(static_cast<size_t>(count));
  for (int column = 0; column < count; ++column) columns.push_back(row->GetColumn(column));
  return TRDTRow(std::move(columns));
}

std::string THL7SPRProcess::NormaliseProviderNumber(const std::string& text, bool& valid) {
  valid = false;
  const std::string number = UpperCase(Trim(text));
  if (number.empty() || number == "0000000Y" || number == "99999999") return "0000000Y";
  const std::string padded = number.size() < 8 ? LeftPadZero(number, 8) : number;
  int32_t kind = 0;
  valid = padded != "0000000Y" && GetProviderNumberKind(padded, kind) && kind == 1;
  return valid ? padded : number;
}

}  // namespace kx
