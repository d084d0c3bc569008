#include "connection/HL7HttpRequestExecutor.h"

#include "platform/Streams.h"
#include "transport/HTTPClient.h"

namespace kx {

std::string THL7HttpRequestExecutor::ExecuteRequest(const std::string&,
                                                    const std::string& requestText, int32_t) {
  TtslHTTPClient client;
  client.Request().ContentType = ContentType;
  TStringStream request(requestText);
  TStringStream response;
  client.DoRequest("POST", FUrl, response, request);
  return response.DataString();
}

}  // namespace kx
