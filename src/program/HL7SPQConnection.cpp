#include "program/HL7SPQConnection.h"

#include "core/object/Registrar.h"
#include "hl7/HL7RequestExecutor.h"
#include "platform/Exception.h"
#include "server/HL7SPRProcess.h"
#include "sqlite/DataRepositoryRecords.h"
#include "sqlite/DataRepositorySync.h"

namespace kx {

namespace {

constexpr const char* QueryTag = "CODES";
constexpr const char* ConfigurationServer = "DEFAULT";

// A line break of the reply's text ("\.br\"), which the segment reader keeps as written.
std::string WithLineBreaks(std::string text) {
  static const std::string lineBreak = "\\.br\\";
  for (size_t at = text.find(lineBreak); at != std::string::npos; at = text.find(lineBreak, at + 1))
    text.replace(at, lineBreak.size(), "\n");
  return text;
}

// Raises for a refusal; answers the first field of every RDT segment.
std::vector<std::string> CheckReply(const std::string& reply) {
  std::vector<std::string> rows;
  for (const std::string& segment : SplitReplySegments(reply)) {
    const std::vector<std::string> fields = SplitSegmentFields(segment);
    if (fields.empty()) continue;
    if (fields[0] == "ERR") throw Exception("The server reported an error: " + segment);
    if (fields[0] == "QAK" && (fields.size() < 3 || fields[2] != "OK"))
      throw Exception("The server has rejected your call");
    if (fields[0] == "RDT") rows.push_back(fields.size() > 1 ? WithLineBreaks(fields[1]) : "");
  }
  return rows;
}

}  // namespace

std::string THL7SPQConnection::Exchange(
    const std::string& procedure,
    const std::vector<std::pair<std::string, std::string>>& parameters) {
  THL7SPRProcess builder;
  builder.StartRequest("Z01", QueryTag, procedure);
  for (const auto& [name, value] : parameters) builder.AddParameter(name, value);
  IHL7RequestExecutorPtr executor = FExecutor ? FExecutor : GetHL7RequestExecutor();
  return executor->ExecuteRequest(ConfigurationServer, builder.RequestText(), 0);
}

std::string THL7SPQConnection::GetConfigSection(const std::string& name) {
  const std::vector<std::string> rows =
      CheckReply(Exchange("Get_Config_Section", {{"Codeset", name}}));
  return rows.size() == 1 ? rows.front() : std::string();
}

void THL7SPQConnection::SaveConfigSection(const std::string& name, const std::string& text) {
  CheckReply(Exchange("Save_Config_Section", {{"Codeset", name}, {"Data", text}}));
}

void RegisterHL7SPQConnection() {
  RegistrarRegister<IConfigSectionConnection, THL7SPQConnection>("ANY");
}

}  // namespace kx
