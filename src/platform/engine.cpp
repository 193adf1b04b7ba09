#include "platform/engine.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/assert.h"
#include "platform/audio_source.h"
#include "platform/input.h"
#include "platform/level_loader.h"
#include "platform/random.h"

namespace bm {
namespace {
/// Every live engine, oldest first: the newest is current outside every scope.
std::vector<Engine*>& liveEngines() {
  static std::vector<Engine*> live;
  return live;
}
uint32_t gInstanceKeys = 0, gServiceKeys = 0;
}  // namespace

uint32_t detail::nextInstanceKey() { return gInstanceKeys++; }
uint32_t detail::nextServiceKey() { return gServiceKeys++; }

Engine::Engine() {
  liveEngines().push_back(this);
  newest_ = this;
}

Engine::~Engine() {
  {
    Scope scope(*this);  // what the components' destructors reach is this engine's
    // Stop every routine first so no routine frame outlives the objects it points at.
    for (auto& o : objects_)
      for (auto& c : o->components_) c->StopAllRoutines();
    roots_.clear();
    objects_.clear();
  }
  std::vector<Engine*>& live = liveEngines();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  newest_ = live.empty() ? nullptr : live.back();
  BM_ASSERT(scope_ != this, "an engine destroyed inside its own scope");
}

// ---- objects -------------------------------------------------------------------------------

SceneObject* Engine::createObject(const std::string& name, SceneObject* parent) {
  return createObject(SharedString(name), parent);
}

SceneObject* Engine::createObject(SharedString name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name), parent && parent->isPrototype()));
  SceneObject* o = objects_.back().get();
  o->serial_ = ++lastSerial_;
  if (hold_ > 0 && !o->prototype_) {
    o->held_ = true;
    pendingCreation_.push_back(o);
  }
  if (parent) {
    o->parent_ = parent;
    parent->addChild(o);
  } else {
    roots_.push_back(o);
  }
  o->refreshActive(parent ? parent->activeInHierarchy_ : true);
  return o;
}

SceneObject* Engine::createPrototype(const std::string& name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, SharedString(name), true));
  SceneObject* o = objects_.back().get();
  o->serial_ = ++lastSerial_;
  if (parent) {
    o->parent_ = parent;
    parent->addChild(o);
  }
  return o;
}

void Engine::releaseCreation() {
  BM_ASSERT(hold_ > 0, "releasing creation calls that were not held");
  if (--hold_ > 0) return;
  Scope scope(*this);  // the creation calls
  std::vector<SceneObject*> pending;
  pending.swap(pendingCreation_);
  for (auto* o : pending) o->held_ = false;
  // Refresh from the tops of the new subtrees down, in the order they were made.
  for (auto* o : pending) {
    bool topOfNew = !o->parent_ || std::find(pending.begin(), pending.end(), o->parent_) == pending.end();
    if (topOfNew) o->refreshActive(o->parent_ ? o->parent_->activeInHierarchy_ : true);
  }
}

void Engine::setRoot(SceneObject* o, bool root) {
  if (o->prototype_) return;
  auto it = std::find(roots_.begin(), roots_.end(), o);
  if (root && it == roots_.end()) roots_.push_back(o);
  if (!root && it != roots_.end()) roots_.erase(it);
}

void Engine::cloneTree(const SceneObject& src, SceneObject* parent, CloneMap& map,
                       std::vector<std::pair<const Component*, Component*>>& comps) {
  SceneObject* dst = createObject(src.name_, parent);
  // Lists of their final length: grown one by one they would end with room for up to twice as
  // many, in blocks of the next size up.
  dst->components_.reserve(src.components_.size());
  dst->children_.reserve(src.children_.size());
  map.map[&src] = dst;
  dst->tag_ = src.tag_;
  dst->setLayer(src.layer());
  dst->copyLocalTransform(src);
  dst->setActive(src.activeSelf());
  for (auto& c : src.components()) {
    Component* nc = dst->addComponent(c->type());
    nc->setEnabled(c->enabled());
    map.map[c.get()] = nc;
    comps.emplace_back(c.get(), nc);
  }
  for (auto* ch : src.children()) cloneTree(*ch, dst, map, comps);
}

SceneObject* Engine::instantiate(const SceneObject& original, SceneObject* parent) {
  holdCreation();
  CloneMap map;
  std::vector<std::pair<const Component*, Component*>> comps;
  cloneTree(original, parent, map, comps);
  for (auto& [src, dst] : comps)
    for (auto& f : src->type().fields) f.copy(*dst, *src, map);
  SceneObject* root = static_cast<SceneObject*>(map.map[&original]);
  releaseCreation();
  return root;
}

SceneObject* Engine::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                                 SceneObject* parent) {
  holdCreation();
  SceneObject* o = instantiate(original, parent);
  o->setPosition(position);
  o->setRotation(rotation);
  releaseCreation();
  return o;
}

SceneObject* Engine::instantiate(const Template& t, const Vec3& position, const Quat& rotation, SceneObject* parent) {
  BM_ASSERT(t.root, "instantiating an empty template");
  return instantiate(*t.root, position, rotation, parent);
}

void Engine::destroy(SceneObject* o) {
  if (!o || o->destroyRequested_) return;
  o->destroyRequested_ = true;
  destroyQueue_.push_back(o);
}

void Engine::keepOnLoad(SceneObject* o) {
  while (o && o->parent_) o = o->parent_;
  if (o) o->keepOnLoad_ = true;
}

SceneObject* Engine::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (auto* r : roots_) {
    if (r->name() != head) continue;
    if (slash == std::string_view::npos) return r;
    if (SceneObject* f = r->find(path.substr(slash + 1))) return f;
  }
  return nullptr;
}

void Engine::forEachObject(const std::function<void(SceneObject&)>& fn) const {
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    fn(o);
    for (size_t i = 0; i < o.children().size(); ++i) walk(*o.children()[i]);
  };
  for (size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
}

const std::vector<Component*>& Engine::componentsOfType(const TypeInfo& type) const {
  static const std::vector<Component*> none;
  auto it = byType_.find(&type);
  return it == byType_.end() ? none : it->second;
}

void Engine::attachComponent(Component& c) {
  byType_[c.type_].push_back(&c);
  noteStructureChange();
  const unsigned hooks = c.type_->hooks;
  if (hooks & kHookUpdate) {
    c.updateSlot_ = static_cast<uint32_t>(updateList_.size());
    updateList_.push_back(&c);
    updateOn_.push_back(1);
  }
  if (hooks & kHookLateUpdate) lateList_.push_back(&c);
  if (hooks & kHookPhysicsStep) physicsList_.push_back(&c);
}

void Engine::setUpdateCalls(const Component& c, bool on) {
  if (c.updateSlot_ < updateOn_.size() && updateList_[c.updateSlot_] == &c) updateOn_[c.updateSlot_] = on ? 1 : 0;
}

bool Engine::updateCalls(const Component& c) const {
  return c.updateSlot_ < updateOn_.size() && updateList_[c.updateSlot_] == &c && updateOn_[c.updateSlot_];
}

void Engine::destroyNow(const std::vector<SceneObject*>& tops) {
  std::vector<SceneObject*> doomed;
  std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
    if (o->dying_) return;
    o->dying_ = true;
    for (auto* ch : o->children_) collect(ch);
    doomed.push_back(o);  // children before their parent
  };
  for (auto* o : tops) collect(o);
  if (doomed.empty()) return;
  Scope scope(*this);  // the disable calls
  // Every routine of the subtrees stops before anything is freed.
  for (auto* o : doomed)
    for (auto& c : o->components_) {
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
      }
      c->StopAllRoutines();
      c->endBodyRoutines();  // routines started elsewhere whose steps are this component's
    }
  for (auto* o : tops) {
    if (o->parent_ && !o->parent_->dying_) {
      o->parent_->removeChild(o);
    }
  }
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](SceneObject* r) { return r->dying_; }), roots_.end());
  auto gone = [](Component* c) { return !c || c->object_->dying_; };
  for (auto* list : {&lateList_, &physicsList_, &startQueue_})
    list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
  // Only the lists of the doomed components' own types can hold them: the others are left
  // alone, so that a robot's death does not sweep every component of the scene once more.
  std::vector<std::vector<Component*>*> touched;
  for (auto* o : doomed)
    for (auto& c : o->components_)
      if (auto it = byType_.find(c->type_);
          it != byType_.end() && std::find(touched.begin(), touched.end(), &it->second) == touched.end())
        touched.push_back(&it->second);
  for (auto* list : touched) list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
  noteStructureChange();
  // The per-frame list keeps its order and each one's switch; the slots close up.
  size_t kept = 0;
  for (size_t i = 0; i < updateList_.size(); ++i) {
    Component* c = updateList_[i];
    if (gone(c)) continue;
    c->updateSlot_ = static_cast<uint32_t>(kept);
    updateList_[kept] = c;
    updateOn_[kept] = updateOn_[i];
    ++kept;
  }
  updateList_.resize(kept);
  updateOn_.resize(kept);
  auto dying = [](SceneObject* q) { return q->dying_; };
  destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(), dying), destroyQueue_.end());
  pendingCreation_.erase(std::remove_if(pendingCreation_.begin(), pendingCreation_.end(), dying),
                         pendingCreation_.end());
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto& p) { return p->dying_; }),
                 objects_.end());
}

void Engine::removeSystem(EngineSystem* s) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

// ---- the frame -----------------------------------------------------------------------------

void Engine::setProfiling(bool on) {
  profiling_ = on;
  if (on) profile_ = FrameProfile{};
}

namespace {
/// Adds the time since the last mark to a profile entry, when profiling.
class Stopwatch {
 public:
  explicit Stopwatch(bool on) : on_(on) {
    if (on_) last_ = std::chrono::steady_clock::now();
  }
  void mark(double& into) {
    if (!on_) return;
    auto now = std::chrono::steady_clock::now();
    into += std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point last_;
};
}  // namespace

void Engine::frame(float unscaledDt) {
  Scope scope(*this);
  TimeState& t = time_;
  t.frameCount += 1;
  t.unscaledDeltaTime = unscaledDt;
  t.deltaTime = unscaledDt * t.timeScale;
  t.time += t.deltaTime;
  t.unscaledTime += unscaledDt;
  routines_.setClock(t.frameCount, t.time);
  // 0. a held key pushes like a finger: on real time, so that slow motion does not slow it
  Input::advance(unscaledDt);
  Stopwatch watch(profiling_);
  if (profiling_) ++profile_.frames;

  // 1. physics steps
  t.physicsAccumulator += t.deltaTime;
  const double step = t.fixedDeltaTime;
  while (t.physicsAccumulator >= step - 1e-9) {
    t.physicsAccumulator -= step;
    t.inPhysicsStep = true;
    float frameDt = t.deltaTime;
    t.deltaTime = t.fixedDeltaTime;
    for (size_t i = 0, n = physicsList_.size(); i < n; ++i) {
      Component* c = physicsList_[i];
      if (c && c->started_ && c->enabledCalled_) c->onPhysicsStep();
    }
    for (auto* s : systems_) s->physicsStep(t.fixedDeltaTime);
    t.deltaTime = frameDt;
    t.inPhysicsStep = false;
    if (profiling_) ++profile_.physicsSteps;
  }
  watch.mark(profile_.physicsMs);

  // 2. before the first frame
  if (!startQueue_.empty()) {
    std::vector<Component*> queue;
    queue.swap(startQueue_);
    for (Component* c : queue) {
      if (!c) continue;
      c->startQueued_ = false;
      if (c->started_) continue;
      // One that was deactivated or disabled again after it was queued is queued anew when it
      // is next activated and enabled.
      if (c->enabledCalled_) {
        c->started_ = true;
        c->onStart();
      }
    }
  }

  watch.mark(profile_.startMs);
  // 3. per-frame calls
  for (size_t i = 0, n = updateList_.size(); i < n; ++i) {
    if (!updateOn_[i]) continue;
    Component* c = updateList_[i];
    if (c && c->started_ && c->enabledCalled_) c->onUpdate();
  }
  watch.mark(profile_.updateMs);
  // 4. routines
  routines_.runFramePhase();
  watch.mark(profile_.routinesMs);
  // 5. after all per-frame calls
  for (size_t i = 0, n = lateList_.size(); i < n; ++i) {
    Component* c = lateList_[i];
    if (c && c->started_ && c->enabledCalled_) c->onLateUpdate();
  }
  watch.mark(profile_.lateMs);
  // 6. drawing
  if (drawHook) drawHook();
  watch.mark(profile_.drawMs);
  // 7. end of frame
  routines_.runEndOfFramePhase();
  watch.mark(profile_.endOfFrameMs);
  // 8. deferred work
  if (pendingLevel_ >= 0 || restartPending_) {
    int index = pendingLevel_;
    pendingLevel_ = -1;
    restartPending_ = false;
    Result<> loaded = index >= 0         ? loadLevelNow(index)
                      : levelIndex_ >= 0 ? loadLevelNow(levelIndex_)
                                         : loadLevelFile(levelFile_);
    if (!loaded) levelLoadError_ = loaded;
  }
  if (!destroyQueue_.empty()) {
    std::vector<SceneObject*> queue;
    queue.swap(destroyQueue_);
    destroyNow(queue);
  }
  // 9. sounds: last, so that sounds of end-of-frame routines and of a level just loaded play
  // in this frame; the list is emptied every frame, windowed or not, so it never grows.
  std::vector<AudioRequest>& requests = audioRequests_;
  for (const AudioRequest& r : requests) {
    if (r.clip.empty()) {
      ++sounds_.stopped;
    } else {
      ++sounds_.played;
      ++sounds_.byClip[r.clip];
    }
    if (soundHook) soundHook(r);
  }
  requests.clear();
  watch.mark(profile_.deferredMs);
}

// ---- levels --------------------------------------------------------------------------------

void Engine::requestLevel(int index) { pendingLevel_ = index; }

std::vector<SceneObject*> Engine::levelRoots() const {
  std::vector<SceneObject*> out;
  for (auto* r : roots_)
    if (!r->keepOnLoad_) out.push_back(r);
  return out;
}

void Engine::unloadRoots(const std::vector<SceneObject*>& tops) {
  // destroyNow takes the unloaded objects off the destroy queue; what is left there belongs to
  // objects kept across the load, and they still go at the end of this frame.
  destroyNow(tops);
}

void Engine::unloadScene() { unloadRoots(levelRoots()); }

void Engine::discardUnborn(const std::vector<SceneObject*>& tops) {
  for (auto* o : tops) {
    BM_ASSERT((o->held_ || o->prototype_), "discarding an object that has had engine calls");
    (void)o;
  }
  destroyNow(tops);
}

void Engine::setRandomSeed(uint64_t seed) {
  randomSeed_ = seed;
  random_.reseed(seed);
}

Result<> Engine::takeLevelLoadError() { return std::exchange(levelLoadError_, Result<>()); }

Result<> Engine::loadLevelNow(int index) {
  Scope scope(*this);
  if (index < 0 || index >= levelCount())
    return Error{
        project_.file, "",
        "level " + std::to_string(index) + " is not in the level list (" + std::to_string(levelCount()) + " levels)"};
  return loadLevel(project_.resolve(project_.levels[static_cast<size_t>(index)]), index);
}

Result<> Engine::loadLevelFile(const std::string& path) {
  Scope scope(*this);
  int index = -1;
  for (size_t i = 0; i < project_.levels.size(); ++i)
    if (project_.resolve(project_.levels[i]) == path) index = static_cast<int>(i);
  return loadLevel(path, index);
}

Result<> Engine::loadLevel(const std::string& path, int index) {
  Result<LevelData> data = readLevelFile(path);
  if (!data) return data.error();
  // The new level is built beside the old one, held back from every call; the old scene goes
  // only once the new one is known to be good, so a bad file leaves it running untouched.
  // Reseeded before any creation call can draw: what a level draws depends on the seed and on
  // what happens in that level, never on how long the levels before it ran, so a level can be
  // replayed on its own (--level N --seed S) to look at what a whole run did there. A level
  // that fails to load leaves the old level's draws where they were.
  RandomSource oldDraws = random_;
  random_.reseed(randomSeed_ ^ (static_cast<uint64_t>(index + 1) * 0x9E3779B97F4A7C15ull));
  std::vector<SceneObject*> old = levelRoots();
  holdCreation();
  Result<> built = buildLevel(*this, *data);
  if (built) {
    unloadRoots(old);
    // Known before the creation calls, so that the new level's objects can show its title.
    levelFile_ = path;
    levelIndex_ = index;
    const json& root = data->root;
    levelName_ = root.contains("name") ? root["name"].get<std::string>() : "";
  }
  releaseCreation();
  if (!built) random_ = oldDraws;
  return built;
}

}  // namespace bm
