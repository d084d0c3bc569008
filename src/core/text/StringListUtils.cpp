#include "core/text/StringListUtils.h"

#include "platform/Exception.h"

namespace kx {

TStringInstanceCounter::TStringInstanceCounter() {
  FList.SetCaseSensitive(false);
  FList.SetSorted(true);
}

int TStringInstanceCounter::Count(const std::string& S) {
  int index;
  if (FList.Find(S, index)) {
    const int count = FList.GetObject(index).As<int>() + 1;
    FList.PutObject(index, TListObject(count));
    return count;
  }
  FList.AddObject(S, TListObject(1));
  return 1;
}

void FindPrefixRange(const TStringList& List, const std::string& Prefix, int& First, int& Last) {
  Assert(List.Sorted(), "Stringlist must be sorted!", "lib\\util\\StringListUtils", __LINE__);
  First = -1;
  Last = -1;
  if (Prefix.empty()) return;
  for (int i = 0; i < List.Count(); ++i) {
    if (List.At(i).compare(0, Prefix.size(), Prefix) == 0) {
      if (First < 0) First = i;
      Last = i;
    } else if (First >= 0) {
      break;
    }
  }
}

}  // namespace kx
