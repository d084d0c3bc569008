// Names of the text library's list interfaces, for headers that only pass them
// on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IDualStrings;
class IMatchedPair;
class IMatchList;
class ISimilarGroup;
class ISimilarGroupList;
class IListMatcher;

using IDualStringsPtr = std::shared_ptr<IDualStrings>;
using IMatchedPairPtr = std::shared_ptr<IMatchedPair>;
using IMatchListPtr = std::shared_ptr<IMatchList>;
using ISimilarGroupPtr = std::shared_ptr<ISimilarGroup>;
using ISimilarGroupListPtr = std::shared_ptr<ISimilarGroupList>;
using IListMatcherPtr = std::shared_ptr<IListMatcher>;

}  // namespace kx
