// The automatic upgrade component's settings as the forms and the service
// start-up set them. The checks it schedules once enabled belong to the
// upgrade client; until that exists, enabling it only records the wish.
//
// Thread safety: Enabled is atomic (the start-up thread sets it while the
// service thread may read it); the other properties are set once at creation.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace kx {

class TUpgradeManager {
 public:
  // Answers whether the change-over request may be shown.
  using TShouldShowEvent = std::function<bool(TUpgradeManager& sender)>;

  bool CheckOnlyWhenAlreadyLoggedIn() const { return FCheckOnlyWhenAlreadyLoggedIn; }
  void SetCheckOnlyWhenAlreadyLoggedIn(bool value) { FCheckOnlyWhenAlreadyLoggedIn = value; }
  bool Enabled() const { return FEnabled.load(); }
  void SetEnabled(bool value) { FEnabled.store(value); }
  int InitialWaitSecs() const { return FInitialWaitSecs; }
  void SetInitialWaitSecs(int value) { FInitialWaitSecs = value; }
  bool LoginNotNeeded() const { return FLoginNotNeeded; }
  void SetLoginNotNeeded(bool value) { FLoginNotNeeded = value; }
  const std::string& ServerToContact() const { return FServerToContact; }
  void SetServerToContact(const std::string& value) { FServerToContact = value; }
  void SetOnShouldShowUpgradeChangoverRequest(TShouldShowEvent event) {
    FOnShouldShow = std::move(event);
  }
  // The event's answer; true when no handler is set.
  bool ShouldShowUpgradeChangoverRequest() { return FOnShouldShow ? FOnShouldShow(*this) : true; }

 private:
  bool FCheckOnlyWhenAlreadyLoggedIn = false;
  std::atomic<bool> FEnabled{false};
  int FInitialWaitSecs = 10;
  bool FLoginNotNeeded = false;
  std::string FServerToContact;
  TShouldShowEvent FOnShouldShow;
};

}  // namespace kx
