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
//
// The owner is the component it was started on; the body is the component whose member
// function the routine is (Move() of a row started on the army: the army owns it, the row is
// its body). A routine also ends when its body is destroyed, exactly as if it had been
// stopped; deactivating the body's object does not end it. A routine created but not started
// when its body is destroyed can no longer start. A free function whose first parameter is a
// component reference counts that component as its body.
//
// Only the waits below may be awaited: `co_await` on anything else does not compile.
#include <coroutine>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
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
  Component* body = nullptr;  // whose member function the coroutine is; null for a free function
  bool started = false;
  bool finished = false;
  bool running = false;        // inside a step right now
  bool stopRequested = false;  // stopped while inside a step; ends when the step yields
  WaitKind wait = WaitKind::None;
  uint64_t waitFrame = 0;    // frame in which the wait began
  double waitUntil = 0.0;    // scaled time at which a Seconds wait is over
  uint32_t queueTicket = 0;  // which entry of the waiting list is current
  std::shared_ptr<RoutineState> waitingOn;
  std::vector<std::weak_ptr<RoutineState>> waiters;
  /// Takes this routine off its body's list (it ended, or its handle is gone).
  void leaveBody();
  ~RoutineState();
};

template <class T>
inline constexpr bool kRoutineAwaitable = std::is_same_v<T, WaitNextFrame> || std::is_same_v<T, WaitSeconds> ||
                                          std::is_same_v<T, WaitEndOfFrame> || std::is_same_v<T, Routine>;

struct Routine::promise_type {
  RoutineState* state = nullptr;
  Component* body = nullptr;

  promise_type() = default;
  /// A member coroutine of a component is given its object first: that component is the body.
  /// (remove_cvref: some compilers deduce Self as a reference to the object's class here.)
  template <class Self, class... Args>
  requires std::is_base_of_v<Component, std::remove_cvref_t<Self>>
  explicit promise_type(Self& self, Args&&...) noexcept
      : body(const_cast<Component*>(static_cast<const Component*>(&self))) {}

  Routine get_return_object();
  /// The scheduler only knows how to resume after its own waits; anything else is refused here
  /// rather than left to hang or to be guessed at run time.
  template <class A>
  A&& await_transform(A&& a) noexcept {
    static_assert(kRoutineAwaitable<std::remove_cvref_t<A>>,
                  "a timed routine can only co_await waitNextFrame(), waitForSeconds(s), waitEndOfFrame() "
                  "or another Routine");
    return std::forward<A>(a);
  }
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
  /// Ends every routine whose body is `body`, as stop() would; one not yet started can no longer
  /// start. Called when the body is destroyed.
  void endRoutinesOfBody(Component& body);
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
  std::vector<Entry> pending_;                        // the list a phase works through (its storage is reused)
  std::vector<std::shared_ptr<RoutineState>> ready_;  // woken by another routine's end
  uint64_t frame_ = 0;
  double time_ = 0.0;
  int depth_ = 0;
};

}  // namespace bm
