#pragma once
// Components: the pieces of logic attached to scene objects.
//
// The engine calls, in the order of the frame loop (see engine.h):
//   onCreate       once, when the component exists on an active object (level load: every
//                  component of the level gets it before any gets onStart);
//   onEnable/onDisable when the component or its object becomes enabled/active or not;
//   onStart        once, before the component's first per-frame call;
//   onUpdate       every frame; onLateUpdate every frame after all onUpdate calls and routines;
//   onPhysicsStep  every physics step, before the step;
//   onTriggerEnter / onCollisionEnter after a physics step, for pairs that began to touch.
// Only enabled components on objects that are active in the hierarchy get per-frame calls.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/routine.h"

namespace bm {

class SceneObject;
class Collider;
struct Collision;
struct TypeInfo;

enum Hook : unsigned {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookPhysicsStep = 1u << 2,
};

class Component : public EngineObject {
 public:
  Component() = default;
  ~Component() override;

  SceneObject* object() const { return object_; }
  /// The registered type of this component (its name, fields and operations).
  const TypeInfo& type() const { return *type_; }
  const std::string& typeName() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  /// Enabled on an object that is active in the hierarchy, and told so (onEnable has run).
  bool isActiveAndEnabled() const { return enabledCalled_; }

  /// Switches this component's per-frame call (onUpdate) off or back on; it keeps its place in
  /// the frame order. Off, the frame loop passes over it without touching it: for one that
  /// has nothing to do until something else tells it. On by default; false without onUpdate.
  void setUpdateCalls(bool on);
  bool updateCalls() const;

  /// Starts a routine on this component: its first step runs before this returns.
  /// Starting an empty handle, a routine already started, or on an inactive object does nothing.
  Routine StartRoutine(Routine r);
  /// Stops the routine behind the handle, whichever component it runs on. The handle stays set.
  void StopRoutine(const Routine& r);
  void StopAllRoutines();
  size_t runningRoutineCount() const { return routineLists_ ? routineLists_->owned.size() : 0; }

  /// Calls a public operation of this component by name; false if it has none of that name.
  bool invoke(const std::string& operation);

  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onStart() {}
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onPhysicsStep() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}

  template <class T>
  static constexpr unsigned hooksOf() {
    unsigned h = 0;
    if (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) h |= kHookUpdate;
    if (!std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>) h |= kHookLateUpdate;
    if (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>) h |= kHookPhysicsStep;
    return h;
  }

 private:
  friend class SceneObject;
  friend class Engine;
  friend class RoutineScheduler;
  friend struct RoutineState;
  friend struct Routine::promise_type;
  /// Active and enabled from now on: due for onStart if it never had it.
  void markEnabled();
  /// Ends the routines whose body this component is (see routine.h); before it is freed.
  void endBodyRoutines();
  // 48 bytes with the EngineObject before them, so that every component class is 16 bytes
  // (one pool class) smaller than with a word for each flag; the hooks are the type's.
  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  // Made with the first routine: most components (ten thousand idle robots' among them)
  // never run one, and two empty lists cost 48 bytes each.
  struct RoutineLists {
    std::vector<std::shared_ptr<RoutineState>> owned;  // started on this component (owner)
    std::vector<std::weak_ptr<RoutineState>> bodies;   // member coroutines of this component
  };
  std::unique_ptr<RoutineLists> routineLists_;
  uint32_t updateSlot_ = UINT32_MAX;  // place in the engine's per-frame list
  bool enabled_ = true;
  bool started_ = false;        // onStart has run
  bool enabledCalled_ = false;  // onEnable was the last of onEnable/onDisable to run: active and enabled
  bool created_ : 1 = false;    // onCreate has run
  bool startQueued_ : 1 = false;
  RoutineLists& routineLists() {
    if (!routineLists_) routineLists_ = std::make_unique<RoutineLists>();
    return *routineLists_;
  }
};

}  // namespace bm
