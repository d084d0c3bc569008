// Services of later subsystems that the thread manager uses, declared here so
// that the framework never includes their headers; their implementations
// register with the registrar under the interface name and "ANY".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Interface.h"

namespace kx {

// The client connection manager of the connections ("IConnectionManager").
class IConnectionManager : public virtual IInterface {
 public:
  static constexpr std::string_view RegistryName = "IConnectionManager";
  // Closes the pooled client sockets of the server connections.
  virtual void CloseConnections() = 0;
};

// One column of a tabular response's table definition (RDF).
struct TTabularColumn {
  std::string Name;
  std::string DataType;  // empty for none
  int32_t Width = 0;
};

// The builder of HL7 tabular responses (TBR) of the message pipeline
// ("ITabularResponse"): a batch that starts with FHS and BHS and, once its text
// is taken, ends with BTS and FTS.
class ITabularResponse : public virtual IInterface {
 public:
  static constexpr std::string_view RegistryName = "ITabularResponse";
  // Adds MSH, MSA with the acknowledgement code, QAK, ERR when asked, and RDF.
  virtual void BeginResponse(const std::string& ackCode, bool withERR) = 0;
  // The QAK of the response: query tag and query response status.
  virtual void SetQueryAcknowledgement(const std::string& queryTag,
                                       const std::string& responseStatus) = 0;
  // The RDF of the response.
  virtual void SetColumns(const std::vector<TTabularColumn>& columns) = 0;
  // Appends an RDT segment with the values as its fields.
  virtual void AddRdtRow(const std::vector<std::string>& values) = 0;
  // Closes the batch (once) and answers the whole message text.
  virtual std::string ResponseText() = 0;
};

}  // namespace kx
