#include "platform/routine.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/assert.h"
#include "platform/component.h"
#include "platform/object.h"
#include "platform/prefetch.h"

namespace bm {
namespace {
RoutineScheduler* gCurrent = nullptr;
}

void RoutineState::leaveBody() {
  if (!body) return;
  // Entries of routines already freed go too: a body keeps only live routines on its list.
  if (body->routineLists_)
    std::erase_if(body->routineLists_->bodies, [&](const std::weak_ptr<RoutineState>& w) {
      auto p = w.lock();
      return !p || p.get() == this;
    });
  body = nullptr;
}

RoutineState::~RoutineState() {
  leaveBody();
  // A routine that was created but never started (or never finished) still owns its frame.
  if (coro) coro.destroy();
}

Routine Routine::promise_type::get_return_object() {
  auto s = std::make_shared<RoutineState>();
  s->coro = std::coroutine_handle<promise_type>::from_promise(*this);
  state = s.get();
  if (body) {
    s->body = body;
    body->routineLists().bodies.push_back(s);
  }
  return Routine(std::move(s));
}

void Routine::promise_type::unhandled_exception() {
  std::fputs("botmarch: an exception escaped a timed routine\n", stderr);
  std::terminate();
}

bool Routine::running() const { return state_ && state_->started && !state_->finished; }
bool Routine::finished() const { return state_ && state_->finished; }
bool Routine::started() const { return state_ && state_->started; }

bool Routine::await_ready() const noexcept { return !state_ || state_->finished; }

void Routine::await_suspend(std::coroutine_handle<promise_type> waiter) const {
  RoutineState& w = *waiter.promise().state;
  RoutineScheduler::noteWait(w, WaitKind::Routine);
  w.waitingOn = state_;
}

void WaitNextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineScheduler::noteWait(*h.promise().state, WaitKind::NextFrame);
}
void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineScheduler::noteWait(*h.promise().state, WaitKind::Seconds, seconds);
}
void WaitEndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  RoutineScheduler::noteWait(*h.promise().state, WaitKind::EndOfFrame);
}

RoutineScheduler* RoutineScheduler::current() { return gCurrent; }

RoutineScheduler::~RoutineScheduler() {
  if (gCurrent == this) gCurrent = nullptr;
}

void RoutineScheduler::noteWait(RoutineState& s, WaitKind kind, float seconds) {
  RoutineScheduler* sch = gCurrent;
  s.wait = kind;
  s.waitFrame = sch ? sch->frame_ : 0;
  s.waitUntil = (sch ? sch->time_ : 0.0) + static_cast<double>(seconds);
}

Routine RoutineScheduler::start(Component& owner, Routine r) {
  gCurrent = this;
  RoutineState* s = r.state();
  if (!s || s->started || s->finished) return r;  // finished unstarted: its body is gone
  SceneObject* obj = owner.object();
  if (!obj || !obj->activeInHierarchy()) return r;  // an inactive object runs no routines
  s->started = true;
  s->owner = &owner;
  owner.routineLists().owned.push_back(r.state_);
  resume(r.state_);
  return r;
}

void RoutineScheduler::resume(const std::shared_ptr<RoutineState>& s) {
  std::shared_ptr<RoutineState> keep = s;  // the step may drop every other handle
  s->running = true;
  s->wait = WaitKind::None;
  s->waitingOn.reset();
  ++depth_;
  s->coro.resume();
  --depth_;
  s->running = false;
  afterStep(keep);
  if (depth_ == 0) drainReady();
}

void RoutineScheduler::afterStep(const std::shared_ptr<RoutineState>& s) {
  if (s->stopRequested || s->coro.done()) {
    finish(*s);
    return;
  }
  Entry e{s, ++s->queueTicket};
  switch (s->wait) {
    case WaitKind::NextFrame:
    case WaitKind::Seconds:
      frameWaits_.push_back(std::move(e));
      break;
    case WaitKind::EndOfFrame:
      endWaits_.push_back(std::move(e));
      break;
    case WaitKind::Routine: {
      RoutineState* other = s->waitingOn.get();
      if (!other || other->finished) {
        ready_.push_back(s);
      } else {
        other->waiters.push_back(s);
      }
      break;
    }
    case WaitKind::None:
      // await_transform lets only our waits through, and each of them records its kind.
      BM_ASSERT(false, "a timed routine suspended without one of the scheduler's waits");
      break;
  }
}

void RoutineScheduler::finish(RoutineState& s) {
  if (s.finished) return;
  std::shared_ptr<RoutineState> hold;  // the owner's entry may be the last strong reference
  if (s.owner) {
    if (s.owner->routineLists_) {
      auto& list = s.owner->routineLists_->owned;
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &s; });
      if (it != list.end()) {
        hold = std::move(*it);
        list.erase(it);
      }
    }
    s.owner = nullptr;
  }
  s.leaveBody();
  s.finished = true;
  s.wait = WaitKind::None;
  s.waitingOn.reset();
  ++s.queueTicket;  // invalidates its entry in the waiting lists
  if (s.coro) {
    auto c = s.coro;
    s.coro = nullptr;
    c.destroy();
  }
  for (auto& w : s.waiters)
    if (auto ws = w.lock()) ready_.push_back(std::move(ws));
  s.waiters.clear();
}

void RoutineScheduler::drainReady() {
  while (!ready_.empty()) {
    auto s = ready_.front();
    ready_.erase(ready_.begin());
    if (s->finished || s->wait != WaitKind::Routine) continue;
    resume(s);
  }
}

void RoutineScheduler::stop(const Routine& r) { stop(r.state()); }

void RoutineScheduler::stop(RoutineState* s) {
  if (!s || !s->started || s->finished) return;
  if (s->running) {
    s->stopRequested = true;  // it ends as soon as its current step yields
    return;
  }
  finish(*s);
  if (depth_ == 0) drainReady();
}

void RoutineScheduler::stopAllOf(Component& owner) {
  if (!owner.routineLists_) return;
  auto list = owner.routineLists_->owned;  // copy: finishing edits the owner's list
  for (auto& s : list) stop(s.get());
}

void RoutineScheduler::endRoutinesOfBody(Component& body) {
  std::vector<std::shared_ptr<RoutineState>> list;  // finishing edits the body's list
  if (!body.routineLists_) return;
  for (auto& w : body.routineLists_->bodies)
    if (auto s = w.lock()) list.push_back(std::move(s));
  body.routineLists_->bodies.clear();
  for (auto& s : list) {
    // A step that is running now would go on inside the freed body after this returns.
    BM_ASSERT(!s->running, "a component was destroyed from inside a step of its own routine");
    if (s->started) {
      stop(s.get());
    } else {
      finish(*s);
      if (depth_ == 0) drainReady();
    }
  }
}

bool RoutineScheduler::ready(const RoutineState& s) const {
  if (s.wait == WaitKind::NextFrame) return s.waitFrame < frame_;
  if (s.wait == WaitKind::Seconds) return s.waitFrame < frame_ && time_ >= s.waitUntil;
  return false;
}

namespace {
// A step's first reads are its state, its coroutine frame and its body (a row's Move reads
// the row): scattered objects, each a cache miss when it is reached. The phase asks for them a
// few entries ahead, so that the misses of several routines overlap instead of queuing.
constexpr size_t kStateAhead = 4;
constexpr size_t kFrameAhead = 2;
}  // namespace

void RoutineScheduler::runPhase(std::vector<Entry>& list) {
  gCurrent = this;
  // Entries added while the phase runs belong to later phases; take the list as it stands.
  // `pending_` keeps its storage from phase to phase: no allocation once the lists have grown.
  std::vector<Entry>& pending = pending_;
  pending.swap(list);
  const size_t n = pending.size();
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i + kStateAhead < n) prefetch(pending[i + kStateAhead].state.get());
    if (i + kFrameAhead < n) {
      const RoutineState& next = *pending[i + kFrameAhead].state;
      if (next.coro) prefetch(next.coro.address());
      prefetch(next.body);
    }
    Entry& e = pending[i];
    RoutineState& s = *e.state;
    if (s.finished || e.ticket != s.queueTicket) continue;  // stale entry
    if (ready(s)) {
      resume(e.state);
    } else {
      if (kept != i) pending[kept] = std::move(e);
      ++kept;
    }
  }
  pending.resize(kept);
  // Waits begun during the phase went to `list`; they come after the older ones.
  pending.insert(pending.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  list.clear();
  list.swap(pending);
}

void RoutineScheduler::runFramePhase() { runPhase(frameWaits_); }

void RoutineScheduler::runEndOfFramePhase() {
  gCurrent = this;
  // Every wait for the end of the frame that began before this phase ends now; a routine
  // that waits for the end of the frame again from here ends at the next frame's end.
  std::vector<Entry> pending;
  pending.swap(endWaits_);
  for (auto& e : pending) {
    RoutineState& s = *e.state;
    if (s.finished || e.ticket != s.queueTicket) continue;
    resume(e.state);
  }
}

size_t RoutineScheduler::waitingCount() const {
  size_t n = 0;
  for (auto& e : frameWaits_)
    if (!e.state->finished && e.ticket == e.state->queueTicket) ++n;
  for (auto& e : endWaits_)
    if (!e.state->finished && e.ticket == e.state->queueTicket) ++n;
  return n;
}

}  // namespace bm
