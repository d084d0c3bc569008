// The builder of HL7 tabular responses (TBR): a batch of one message that
// starts with FHS and BHS, holds MSH, MSA, QAK, an optional ERR, the table
// definition (RDF) and one RDT per row, and ends with BTS and FTS once its
// text is taken. QAK, RDF and the RDT rows are written through their typed
// segments, so values are escaped with the standard delimiters and read back
// as written.
//
// Thread safety: one owner builds a response. Once its text is taken the
// response is closed and further additions are ignored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/NeighbourServicesIntf.h"

namespace kx {

class THL7_Message;

class TdmTBR : public TkxInterfacedObject, public ITabularResponse {
 public:
  TdmTBR();
  void BeginResponse(const std::string& ackCode, bool withERR) override;
  void SetQueryAcknowledgement(const std::string& queryTag,
                               const std::string& responseStatus) override;
  void SetColumns(const std::vector<TTabularColumn>& columns) override;
  void AddRdtRow(const std::vector<std::string>& values) override;
  std::string ResponseText() override;

 private:
  std::string FControlId;
  std::shared_ptr<THL7_Message> FMessage;
  bool FBegun = false;
  int FQakIndex = -1;
  int FRdfIndex = -1;
  bool FClosed = false;
  std::string FClosedText;
};

// Registers TdmTBR as "ITabularResponse" under "ANY".
void RegisterTabularResponse();

}  // namespace kx
