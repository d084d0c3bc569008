#include "core/object/ObserverPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx {
namespace {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

struct TWatcher {
  std::string Name;
  void Changed(TObject*) { Calls().push_back(Name); }
};

void ProcedureA() {
  Calls().push_back("procA");
}
void ProcedureB() {
  Calls().push_back("procB");
}

TEST(ObserverPatternTest, MethodsRunBeforeProceduresInOrderAndDuplicatesCount) {
  Calls().clear();
  auto observers = std::make_shared<TkxObservers>();
  observers->NotifyObservers();
  EXPECT_TRUE(Calls().empty());
  TWatcher one{"one"}, two{"two"};
  observers->AddProcedure(ProcedureA);
  observers->AddObserver(TkxNotifyMethod::Of<&TWatcher::Changed>(&one));
  observers->AddObserver(TkxNotifyMethod::Of<&TWatcher::Changed>(&two));
  observers->AddObserver(TkxNotifyMethod::Of<&TWatcher::Changed>(&one));
  observers->AddProcedure(ProcedureB);
  observers->NotifyObservers();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"one", "two", "one", "procA", "procB"}));

  Calls().clear();
  observers->RemoveObserver(TkxNotifyMethod::Of<&TWatcher::Changed>(&one));
  observers->RemoveProcedure(ProcedureA);
  observers->RemoveProcedure(ProcedureA);  // absent now: no change
  observers->NotifyObservers();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"two", "one", "procB"}));
}

}  // namespace
}  // namespace kx
