#include "platform/component.h"

#include <optional>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/object.h"

namespace bm {

Component::~Component() {
  // The engine ends them before it frees a subtree; this catches any other way a component dies.
  endBodyRoutines();
}

void Component::endBodyRoutines() {
  if (routineLists_ && !routineLists_->bodies.empty() && object_) object_->engine().routines().endRoutinesOfBody(*this);
}

const std::string& Component::typeName() const { return type_->name; }

void Component::setUpdateCalls(bool on) {
  if (object_) object_->engine().setUpdateCalls(*this, on);
}

bool Component::updateCalls() const { return object_ && object_->engine().updateCalls(*this); }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!object_ || !object_->activeInHierarchy()) return;
  Engine::Scope scope(object_->engine());
  if (on && !enabledCalled_) {
    markEnabled();
    onEnable();
  } else if (!on && enabledCalled_) {
    enabledCalled_ = false;
    onDisable();
  }
}

void Component::markEnabled() {
  enabledCalled_ = true;
  // Components on inactive objects wait outside the start queue until they are activated.
  if (!started_ && !startQueued_ && object_ && !object_->isPrototype()) {
    startQueued_ = true;
    object_->engine().queueStart(*this);
  }
}

Routine Component::StartRoutine(Routine r) {
  Engine::Scope scope(object_->engine());  // the routine runs up to its first wait now
  return object_->engine().routines().start(*this, std::move(r));
}

void Component::StopRoutine(const Routine& r) { object_->engine().routines().stop(r); }

void Component::StopAllRoutines() {
  if (routineLists_ && !routineLists_->owned.empty()) object_->engine().routines().stopAllOf(*this);
}

bool Component::invoke(const std::string& operation) {
  const OperationInfo* op = type_->operation(operation);
  if (!op) return false;
  std::optional<Engine::Scope> scope;
  if (object_) scope.emplace(object_->engine());
  op->call(*this);
  return true;
}

}  // namespace bm
