// Names of the HL7 library's messages and interfaces, for headers that only pass
// them on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IHL7Message;
class IHL7MessageSegments;
class THL7_Message;
class THL7Message;
class IHL7HD;
class IFHS;
class IHL7Assign;
class IHL7RequestExecutor;

using IHL7MessagePtr = std::shared_ptr<IHL7Message>;
using IHL7MessageSegmentsPtr = std::shared_ptr<IHL7MessageSegments>;
using THL7_MessagePtr = std::shared_ptr<THL7_Message>;
using IHL7HDPtr = std::shared_ptr<IHL7HD>;
using IFHSPtr = std::shared_ptr<IFHS>;
using IHL7AssignPtr = std::shared_ptr<IHL7Assign>;
using IHL7RequestExecutorPtr = std::shared_ptr<IHL7RequestExecutor>;

}  // namespace kx
