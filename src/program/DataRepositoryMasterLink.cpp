#include "program/DataRepositoryMasterLink.h"

#include "core/object/Registrar.h"
#include "hl7/HL7RequestExecutor.h"
#include "platform/SysUtils.h"
#include "server/HL7SPRProcess.h"

namespace kx {

namespace {

std::vector<std::string> Fields(const std::string& segment) {
  return SplitSegmentFields(segment);
}

void CheckReply(const std::string& reply, const std::string& operation) {
  bool acknowledged = false;
  for (const std::string& segment : SplitReplySegments(reply)) {
    const std::vector<std::string> fields = Fields(segment);
    if (fields[0] == "MSA") {
      const std::string code = fields.size() > 1 ? fields[1] : std::string();
      if (code != "AA" && code != "CA")
        throw EDataRepository(
            Format("The master refused %s (acknowledgement \"%s\").", {operation, code}));
      acknowledged = true;
    } else if (fields[0] == "ERR") {
      throw EDataRepository(Format("The master refused %s: %s", {operation, segment}));
    } else if (fields[0] == "QAK") {
      const std::string tag = fields.size() > 1 ? fields[1] : std::string();
      const std::string status = fields.size() > 2 ? fields[2] : std::string();
      if (tag != DataRepositoryQueryTag || (!status.empty() && status != "OK"))
        throw EDataRepository(
            Format("The reply to %s answers another query (%s).", {operation, segment}));
    }
  }
  if (!acknowledged)
    throw EDataRepository(Format("The reply to %s is not an acknowledgement.", {operation}));
}

}  // namespace

std::string TDataRepositoryMasterLink::Exchange(const std::string& master,
                                                const TDataRepositoryRequest& request) {
  THL7SPRProcess builder;
  builder.StartRequest("Z22", DataRepositoryQueryTag, request.Operation);
  for (const auto& [name, value] : request.Parameters) builder.AddParameter(name, value);
  std::string text = builder.RequestText();
  if (!text.empty() && text.back() != '\r') text += '\r';
  for (const std::string& row : request.Rows) text += row + "\r";
  IHL7RequestExecutorPtr executor = FExecutor ? FExecutor : GetHL7RequestExecutor();
  const std::string reply = executor->ExecuteRequest(master, text, 0);
  CheckReply(reply, request.Operation);
  return reply;
}

void RegisterDataRepositoryMasterLink() {
  RegistrarRegister<IDataRepositoryMasterLink, TDataRepositoryMasterLink>("ANY");
}

}  // namespace kx
