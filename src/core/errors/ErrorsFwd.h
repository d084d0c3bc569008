// Names of the error handlers and the HL7 error-code interface, for headers that
// only pass them on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IdbErrorHandler;
class IHL7ErrorCodes;

using IdbErrorHandlerPtr = std::shared_ptr<IdbErrorHandler>;
using IHL7ErrorCodesPtr = std::shared_ptr<IHL7ErrorCodes>;

}  // namespace kx
