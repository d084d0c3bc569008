// Names of the JSON library's values and texts, for headers that only pass them
// on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IJSONValue;
class IJSONObject;
class IJSONArray;
class IJSONText;

using IJSONValuePtr = std::shared_ptr<IJSONValue>;
using IJSONObjectPtr = std::shared_ptr<IJSONObject>;
using IJSONArrayPtr = std::shared_ptr<IJSONArray>;
using IJSONTextPtr = std::shared_ptr<IJSONText>;

}  // namespace kx
