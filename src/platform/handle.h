#pragma once
// Generation-checked handles for anything that can go away (scene objects, components).
//
// Every EngineObject takes a slot in one process-wide table when it is made and frees it
// when it is destroyed; the slot's generation then moves on, so an old Ref<T> to it reads
// as empty instead of dangling.
//
// The table is shared by every engine of the process, on purpose: a Ref holds no engine, and
// finding its engine's table would cost the hot, inline alive check a load through the target
// (which may be gone) or a wider Ref. Sharing is safe for several engines: a slot belongs to one
// live object at a time, whichever engine made it, and a freed slot's generation moves on before
// any engine reuses it, so a Ref into one engine never reads another engine's object. Engines of
// one process run on one thread at a time (as Engine::current does); the table is not locked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/assert.h"

namespace bm {

class EngineObject {
 public:
  EngineObject();
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;
  virtual ~EngineObject();
  // Scene objects and components come from the engine's pools (platform/pool.h).
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  uint32_t slot() const { return slot_; }
  uint32_t generation() const { return generation_; }
  /// True while the object at (slot, generation) has not been destroyed.
  static bool alive(uint32_t slot, uint32_t generation) {
    return slot < slotCount_ && generations_[slot] == generation;
  }

 private:
  // The slot table's generations (odd = in use), as handle.cpp last left them: every
  // reference read checks one, so the check is inline.
  static inline const uint32_t* generations_ = nullptr;
  static inline uint32_t slotCount_ = 0;
  uint32_t slot_;
  uint32_t generation_;
};

/// A weak reference: reads as null once its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) {
      slot_ = target->slot();
      gen_ = target->generation();
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return ptr_ && EngineObject::alive(slot_, gen_) ? ptr_ : nullptr; }
  operator T*() const { return get(); }
  T* operator->() const {
    T* t = get();
    BM_ASSERT(t, "dereferencing an empty or destroyed reference");
    return t;
  }
  T& operator*() const { return *operator->(); }
  /// Set, whether or not the target still exists (a field that was given a value).
  bool assigned() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) {
  return a.get() == b.get();
}

}  // namespace bm
