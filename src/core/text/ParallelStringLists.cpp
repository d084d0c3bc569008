#include "core/text/ParallelStringLists.h"

#include "platform/Exception.h"

namespace kx {

namespace dualstrings {
constexpr char Unit[] = "lib\\collections\\UDualStrings";
}

void TDualStrings::Clear() {
  FFirst.Clear();
  FSecond.Clear();
}

void TDualStrings::Delete(int Index) {
  FFirst.Delete(Index);
  FSecond.Delete(Index);
}

int TDualStrings::Add(const std::string& A, const std::string& B) {
  const int first = FFirst.Add(A);
  const int second = FSecond.Add(B);
  Assert(first == second, "", dualstrings::Unit, __LINE__);
  return first;
}

int TDualStrings::Count() const {
  Assert(FFirst.Count() == FSecond.Count(), "", dualstrings::Unit, __LINE__);
  return FFirst.Count();
}

}  // namespace kx
