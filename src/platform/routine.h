#pragma once
// Timed routines: C++20 coroutines that run across frames.
//
//   Routine Foo::Blink() {
//     while (true) { Toggle(); co_await waitForSeconds(0.5f); }
//   }
//   blinkCo = StartRoutine(Blink());   // runs up to the first wait before returning
//
// A Routine value is a handle: empty, or set to one routine. Calling a routine function
// creates the routine without running it, so the caller may store the handle first and
// start it afterwards. Handles are shared: copies name the same routine. Stopping a
// routine does not clear anybody's handle; a set handle only says it was started (or
// created) and nobody cleared it.
//
// A routine resumes:
//  - after waitNextFrame(): in the routine phase of the next frame (after all per-frame calls);
//  - after waitForSeconds(s): in the routine phase of the first later frame by which s seconds
//    of scaled time have passed since the wait began;
//  - after waitEndOfFrame(): at the end of the current frame (after drawing), or of the next
//    frame if the current one's end has already passed;
//  - after `co_await other`: as soon as `other` ends (finishes or is stopped); at once if it
//    already has, or if the handle is empty.
// It ends when its body returns, when stopped through a handle, when its owner stops all its
// routines, when its owner's scene object is deactivated, or when the owner is destroyed.
#include <coroutine>
#include <memory>
#include <vector>

namespace bm {

class Component;
struct RoutineState;

class Routine {
 public:
  struct promise_type;
  Routine() = default;

  /// Set: names a routine (whether or not it is still running).
  explicit operator bool() const { return state_ != nullptr; }
  bool operator==(const Routine& o) const { return state_ == o.state_; }
  /// True once started and not yet ended.
  bool running() const;
  /// True once it has ended (finished or stopped).
  bool finished() const;
  bool started() const;

  // Awaiting a routine waits for it to end.
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<promise_type> waiter) const;
  void await_resume() const noexcept {}

  RoutineState* state() const { return state_.get(); }

 private:
  friend struct RoutineState;
  friend class RoutineScheduler;
  explicit Routine(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  std::shared_ptr<RoutineState> state_;
};

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Routine };

struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};
struct WaitEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const noexcept {}
};

inline WaitNextFrame waitNextFrame() { return {}; }
inline WaitSeconds waitForSeconds(float seconds) { return {seconds}; }
inline WaitEndOfFrame waitEndOfFrame() { return {}; }

struct RoutineState {
  std::coroutine_handle<Routine::promise_type> coro;
  Component* owner = nullptr;
  bool started = false;
  bool finished = false;
  bool running = false;        // inside a step right now
  bool stopRequested = false;  // stopped while inside a step; ends when the step yields
  WaitKind wait = WaitKind::None;
  uint64_t waitFrame = 0;      // frame in which the wait began
  double waitUntil = 0.0;      // scaled time at which a Seconds wait is over
  uint32_t queueTicket = 0;    // which entry of the waiting list is current
  std::shared_ptr<RoutineState> waitingOn;
  std::vector<std::weak_ptr<RoutineState>> waiters;
  ~RoutineState();
};

struct Routine::promise_type {
  RoutineState* state = nullptr;
  Routine get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception();
};

/// Runs the routines of one engine. The engine's frame loop calls the phase functions;
/// components call start/stop.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  void setClock(uint64_t frame, double scaledTime) {
    frame_ = frame;
    time_ = scaledTime;
  }
  Routine start(Component& owner, Routine r);
  void stop(const Routine& r);
  void stop(RoutineState* s);
  void stopAllOf(Component& owner);
  /// The routine phase: next-frame waits and elapsed second waits.
  void runFramePhase();
  /// The end-of-frame phase.
  void runEndOfFramePhase();
  /// Called by awaiters: the current step ended in a wait.
  static void noteWait(RoutineState& s, WaitKind kind, float seconds = 0.f);

  size_t waitingCount() const;
  static RoutineScheduler* current();

 private:
  struct Entry {
    std::shared_ptr<RoutineState> state;
    uint32_t ticket;
  };
  void resume(const std::shared_ptr<RoutineState>& s);
  void afterStep(const std::shared_ptr<RoutineState>& s);
  void finish(RoutineState& s);
  void drainReady();
  void runPhase(std::vector<Entry>& list);
  bool ready(const RoutineState& s) const;

  std::vector<Entry> frameWaits_;
  std::vector<Entry> endWaits_;
  std::vector<std::shared_ptr<RoutineState>> ready_;  // woken by another routine's end
  uint64_t frame_ = 0;
  double time_ = 0.0;
  int depth_ = 0;
};

}  // namespace bm
