// Names of the typed value lists and integer lists, for headers that only pass
// them on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IData;
class IDataList;
class IDataListIterator;
class IIntegerList;

using IDataPtr = std::shared_ptr<IData>;
using IDataListPtr = std::shared_ptr<IDataList>;
using IDataListIteratorPtr = std::shared_ptr<IDataListIterator>;
using IIntegerListPtr = std::shared_ptr<IIntegerList>;

}  // namespace kx
