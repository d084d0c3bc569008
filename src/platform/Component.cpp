#include "platform/Component.h"

#include "platform/SysUtils.h"

namespace kx {

void TComponentDeleter::operator()(TComponent* component) const noexcept {
  if (!component) return;
  try {
    component->RunBeforeDestruction();
  } catch (...) {
    // Nothing may leave a destructor; FreeComponent is the way to see it.
  }
  std::default_delete<TComponent>()(component);
}

TComponent::~TComponent() {
  FComponentState |= csDestroying;
  // Owned components go last created first.
  while (!FComponents.empty()) FComponents.pop_back();
}

TComponent* TComponent::Components(int index) const {
  return FComponents.at(static_cast<size_t>(index)).get();
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (const auto& component : FComponents)
    if (SameText(component->Name(), name)) return component.get();
  return nullptr;
}

void TComponent::BeginLoading() {
  FComponentState |= csLoading;
  for (const auto& component : FComponents) component->BeginLoading();
}

void TComponent::Loaded() {
  FComponentState &= ~static_cast<TComponentState>(csLoading);
  for (const auto& component : FComponents) component->Loaded();
}

void TComponent::RunAfterConstruction() {
  try {
    AfterConstruction();
  } catch (...) {
    FBeforeDestructionDone = true;
    throw;
  }
}

void TComponent::RunBeforeDestruction() {
  if (FBeforeDestructionDone) return;
  FBeforeDestructionDone = true;
  FComponentState |= csDestroying;
  BeforeDestruction();
}

void TDataModule::DoCreate() {
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (...) {
    if (!HandleCreateException()) throw;
  }
}

void TDataModule::DoDestroy() {
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    if (!HandleDestroyException()) throw;
  }
}

}  // namespace kx
