#pragma once
// The engine: owns the scene, runs the frame loop, loads levels.
//
// One frame, in this order (the game relies on it; this is the one place that knows it):
//  0. the keys' steering value moves by the frame's unscaled time (Input::advance);
//  1. physics: while the scaled time not yet simulated is at least the fixed step (0.02 s):
//     onPhysicsStep of every component, one physics step, then its trigger-entry and
//     collision-begin notifications;
//  2. onStart of components that have not had their first frame;
//  3. onUpdate of every enabled component on an active object, in creation order;
//  4. routines waiting for the next frame, and routines whose scaled-time wait has run out;
//  5. onLateUpdate (camera rigs);
//  6. drawing (windowed only);
//  7. routines waiting for the end of the frame;
//  8. deferred work: a requested level load, destruction;
//  9. the frame's sound requests: handed to the sound hook (windowed), counted, dropped.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assert.h"
#include "platform/assets.h"
#include "platform/input.h"
#include "platform/json_file.h"
#include "platform/layers.h"
#include "platform/object.h"
#include "platform/project.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/services.h"

namespace bm {

struct TimeState {
  float deltaTime = 0.f;  // scaled length of the last frame (the fixed step inside a physics step)
  float unscaledDeltaTime = 0.f;
  float timeScale = 1.f;
  float fixedDeltaTime = 0.02f;
  double time = 0.0;  // scaled seconds since start
  double unscaledTime = 0.0;
  uint64_t frameCount = 0;   // frames begun; 0 before the first
  int targetFrameRate = -1;  // -1: as fast as the display allows
  bool inPhysicsStep = false;
  double physicsAccumulator = 0.0;
};

/// Wall-clock cost of the parts of the frame, summed over the frames run while profiling is on
/// (for benchmarks; never read by the simulation).
struct FrameProfile {
  double physicsMs = 0.0;   // physics-step calls, the steps and their notifications
  double startMs = 0.0;     // before-first-frame calls
  double updateMs = 0.0;    // per-frame calls
  double routinesMs = 0.0;  // next-frame and seconds routines
  double lateMs = 0.0;      // after-all-per-frame calls
  double drawMs = 0.0;      // the draw hook (windowed only)
  double endOfFrameMs = 0.0;
  double deferredMs = 0.0;  // level loads and destruction
  uint64_t frames = 0;
  uint64_t physicsSteps = 0;
};

struct AudioRequest;  // audio_source.h

/// What the sound requests of a run came to, for the run report.
struct SoundCounts {
  uint64_t played = 0;                     // play requests
  uint64_t stopped = 0;                    // stop requests
  std::map<std::string, uint64_t> byClip;  // play requests by clip name
};

/// Engine-wide services that take part in the frame (physics).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// One fixed step: simulate, then deliver its notifications.
  virtual void physicsStep(float /*dt*/) {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  /// The engine that game code talks to: the one whose frame, level load or call is running
  /// (the innermost Scope), and outside every scope the most recently made one still alive.
  /// The facades (Time, Random, Input, Screen, Layers, Audio, the game's `instance` members)
  /// all reach their state through it.
  static Engine& current() {
    Engine* e = scope_ ? scope_ : newest_;
    BM_ASSERT(e, "no engine");
    return *e;
  }
  static bool hasCurrent() { return scope_ || newest_; }
  /// Makes `engine` current while it lives; the previous scope comes back when it ends. The
  /// engine enters one around its frame, its level loads and the calls it makes into
  /// components; a tool that drives one of several engines by hand may enter one too.
  class Scope {
   public:
    explicit Scope(Engine& engine) : previous_(scope_) { scope_ = &engine; }
    ~Scope() { scope_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Engine* previous_;
  };

  // --- state of this engine that game code reaches through facades
  /// The layer table and tags (the project file's; Layers::current()).
  Layers& layers() { return project_.layers; }
  /// Pointer, keys and screen size (Input::state()).
  InputState& input() { return input_; }
  /// The random source every draw of this engine's game comes from (Random::source()).
  RandomSource& random() { return random_; }
  /// The frame's sound requests (Audio::requests()), emptied at the end of every frame.
  std::vector<AudioRequest>& audioRequests() { return audioRequests_; }
  /// The ads-and-analytics stand-in's record (AdsAnalytics).
  AdsAnalyticsState& adsAnalytics() { return adsAnalytics_; }
  /// The slot of this engine for one per-engine instance (EngineInstance<T>, by its key).
  Ref<EngineObject>& instanceSlot(uint32_t key) {
    if (key >= instances_.size()) instances_.resize(key + 1);
    return instances_[key];
  }
  /// A service object of this engine by its key (EngineService<T>), null when it has none.
  void* service(uint32_t key) const { return key < services_.size() ? services_[key] : nullptr; }
  void setService(uint32_t key, void* s) {
    if (key >= services_.size()) services_.resize(key + 1, nullptr);
    services_[key] = s;
  }

  // --- objects
  SceneObject* createObject(const std::string& name, SceneObject* parent = nullptr);
  /// Clones an object tree with its components and fields; references that point into the tree
  /// are remapped to the clone. An active clone gets its creation calls before this returns.
  SceneObject* instantiate(const SceneObject& original, SceneObject* parent = nullptr);
  SceneObject* instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                           SceneObject* parent = nullptr);
  SceneObject* instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                           SceneObject* parent = nullptr);
  /// Destroys the object and its descendants at the end of the frame.
  void destroy(SceneObject* o);
  /// Keeps a top-level object (and its descendants) across level loads.
  void keepOnLoad(SceneObject* o);
  const std::vector<SceneObject*>& roots() const { return roots_; }
  SceneObject* find(std::string_view path) const;
  /// Every scene object, depth first in hierarchy order.
  void forEachObject(const std::function<void(SceneObject&)>& fn) const;
  template <class T>
  T* findComponent() const {
    T* found = nullptr;
    forEachObject([&](SceneObject& o) {
      if (!found) found = o.getComponent<T>();
    });
    return found;
  }
  size_t objectCount() const { return objects_.size(); }
  /// Counts the layer changes of this engine's objects: a system that keeps layers of its own
  /// (physics) sees from it whether any changed since it last looked.
  uint64_t layerChanges() const { return layerChanges_; }
  void noteLayerChange() { ++layerChanges_; }
  /// The live scene components of exactly this registered type (a subclass's are not among
  /// them; templates' are not either), in the order they were added. Kept as components are
  /// added and destroyed, so that a system that cares for a few kinds (the scene bridge's
  /// drawables) visits those alone.
  const std::vector<Component*>& componentsOfType(const TypeInfo& type) const;
  /// Counts the changes that can change the hierarchy order of the scene's components
  /// (depth first, each object's in the order added): components added, objects re-parented,
  /// objects destroyed. Such an order worked out once holds while the count is unchanged.
  uint64_t structureChanges() const { return structureChanges_; }
  void noteStructureChange() { ++structureChanges_; }

  // --- templates
  SceneObject* createPrototype(const std::string& name, SceneObject* parent = nullptr);
  std::map<std::string, Template>& templates() { return templates_; }
  /// Model definitions read so far, by name (see loadModel in level_loader.h).
  std::map<std::string, std::shared_ptr<const ModelDef>>& models() { return models_; }

  // --- time and the frame
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  RoutineScheduler& routines() { return routines_; }
  /// Runs one whole frame of `unscaledDt` seconds.
  void frame(float unscaledDt);
  std::function<void()> drawHook;
  /// Gets every sound request of the frame, in call order, at the frame's end (the windowed
  /// game plays them). Without a hook they are only counted; either way none outlive the frame.
  std::function<void(const AudioRequest&)> soundHook;
  const SoundCounts& sounds() const { return sounds_; }
  void addSystem(EngineSystem* s) { systems_.push_back(s); }
  /// Turns the wall-clock frame profile on or off (it is reset when turned on).
  void setProfiling(bool on);
  const FrameProfile& profile() const { return profile_; }
  void removeSystem(EngineSystem* s);

  // --- levels
  Project& project() { return project_; }
  /// Loads level `index` of the level list at the end of the current frame.
  void requestLevel(int index);
  /// Loads the level now playing again at the end of the current frame: its index in the
  /// level list, or its file when it is not in the list. A level requested in the same frame
  /// (requestLevel) goes first and the restart is dropped.
  void requestRestart() { restartPending_ = true; }
  /// Replaces the scene with level `index` now (objects kept on load stay). All or nothing:
  /// the whole level, with its templates, is read, built and checked beside the old scene
  /// (its objects held back from every call); only then does the old scene go and the new one
  /// get its creation calls. When the level or its data is wrong, the old scene stays exactly
  /// as it was (objects, components, routines, levelIndex and levelFile) and the error says
  /// file, place and reason.
  Result<> loadLevelNow(int index);
  /// Loads a level file that need not be in the level list, in the same way.
  Result<> loadLevelFile(const std::string& path);
  int levelIndex() const { return levelIndex_; }
  int levelCount() const { return static_cast<int>(project_.levels.size()); }
  const std::string& levelFile() const { return levelFile_; }
  /// The "name" of the level file now playing, "" when it has none. The index, file and name
  /// are those of the new level from its creation calls on.
  const std::string& levelName() const { return levelName_; }
  /// The error of a level requested during play (requestLevel) that could not be loaded, once:
  /// it is cleared as it is taken, a success when there is none. The old level keeps running.
  Result<> takeLevelLoadError();
  /// The run's seed for random numbers; setting it reseeds the shared source at once. Every
  /// level load reseeds the source from this seed and the level's index (-1 for a file outside
  /// the level list), so a level draws the same numbers however the run got there.
  void setRandomSeed(uint64_t seed);
  uint64_t randomSeed() const { return randomSeed_; }
  /// Removes every object not kept on load.
  void unloadScene();
  /// Destroys object trees at once that have never had an engine call: the objects of a level
  /// or template that failed to load (made while creation was held, or prototypes).
  void discardUnborn(const std::vector<SceneObject*>& tops);

  /// While held, new components wait for their creation calls until release.
  void holdCreation() { ++hold_; }
  void releaseCreation();

  // --- internal, for SceneObject and Component
  void attachComponent(Component& c);
  void queueStart(Component& c) { startQueue_.push_back(&c); }
  void setUpdateCalls(const Component& c, bool on);
  bool updateCalls(const Component& c) const;
  void setRoot(SceneObject* o, bool root);

 private:
  /// Loads `path` as level `index` of the list (-1: not in it).
  Result<> loadLevel(const std::string& path, int index);
  uint64_t layerChanges_ = 0;
  uint64_t structureChanges_ = 0;
  std::unordered_map<const TypeInfo*, std::vector<Component*>> byType_;  // see componentsOfType
  void destroyNow(const std::vector<SceneObject*>& tops);
  SceneObject* createObject(SharedString name, SceneObject* parent);
  /// Clones `src` and its subtree under `parent`; the clones share their originals' names and tags.
  void cloneTree(const SceneObject& src, SceneObject* parent, CloneMap& map,
                 std::vector<std::pair<const Component*, Component*>>& comps);
  /// The top-level objects that a level load replaces (those not kept on load).
  std::vector<SceneObject*> levelRoots() const;
  void unloadRoots(const std::vector<SceneObject*>& tops);

  std::vector<std::unique_ptr<SceneObject>> objects_;  // scene and template objects
  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> pendingCreation_;  // tops of subtrees made while creation was held
  std::vector<SceneObject*> destroyQueue_;
  std::vector<Component*> updateList_, lateList_, physicsList_, startQueue_;
  // Beside updateList_: whether each one's per-frame call is on (Component::setUpdateCalls),
  // so that the loop passes over one that is off without touching it.
  std::vector<uint8_t> updateOn_;
  std::vector<EngineSystem*> systems_;
  std::map<std::string, Template> templates_;
  std::map<std::string, std::shared_ptr<const ModelDef>> models_;
  TimeState time_;
  RoutineScheduler routines_;
  bool profiling_ = false;
  FrameProfile profile_;
  Project project_;
  int levelIndex_ = -1;
  std::string levelFile_;
  std::string levelName_;
  int pendingLevel_ = -1;
  bool restartPending_ = false;
  Result<> levelLoadError_;
  uint64_t randomSeed_ = 1;
  SoundCounts sounds_;
  int hold_ = 0;
  uint64_t lastSerial_ = 0;  // of the newest scene or template object
  InputState input_;
  RandomSource random_{1};
  std::vector<AudioRequest> audioRequests_;
  AdsAnalyticsState adsAnalytics_;
  std::vector<Ref<EngineObject>> instances_;
  std::vector<void*> services_;

  // The innermost scope's engine, and the newest live engine (the fallback outside scopes).
  // Engines of one process run on one thread at a time, as their handle table (handle.h) does.
  static inline Engine* scope_ = nullptr;
  static inline Engine* newest_ = nullptr;
};

namespace detail {
uint32_t nextInstanceKey();
uint32_t nextServiceKey();
}  // namespace detail

/// A per-engine instance of T, for the game's `static inline EngineInstance<T> instance`
/// members: it holds no state itself; reading it reads the slot of Engine::current(), so two
/// engines in one process each see their own. Setting it to a component files it with that
/// component's own engine (the one whose creation call is running).
template <class T>
class EngineInstance {
 public:
  T* get() const { return static_cast<T*>(Engine::current().instanceSlot(key()).get()); }
  operator T*() const { return get(); }
  operator Ref<T>() const { return get(); }
  T* operator->() const {
    T* t = get();
    BM_ASSERT(t, "no instance in this engine");
    return t;
  }
  T& operator*() const { return *operator->(); }
  EngineInstance& operator=(T* t) {
    Engine& e = t && t->object() ? t->object()->engine() : Engine::current();
    e.instanceSlot(key()) = Ref<EngineObject>(t);
    return *this;
  }
  EngineInstance& operator=(std::nullptr_t) {
    Engine::current().instanceSlot(key()) = nullptr;
    return *this;
  }

 private:
  static uint32_t key() {
    static const uint32_t k = detail::nextInstanceKey();
    return k;
  }
};

/// A per-engine service of type S (a system such as physics) found by type.
template <class S>
struct EngineService {
  static S* of(const Engine& e) { return static_cast<S*>(e.service(key())); }
  static void set(Engine& e, S* s) { e.setService(key(), s); }
  static uint32_t key() {
    static const uint32_t k = detail::nextServiceKey();
    return k;
  }
};

/// The frame's time, for game code.
namespace Time {
inline float deltaTime() { return Engine::current().time().deltaTime; }
inline float unscaledDeltaTime() { return Engine::current().time().unscaledDeltaTime; }
inline float fixedDeltaTime() { return Engine::current().time().fixedDeltaTime; }
inline float timeScale() { return Engine::current().time().timeScale; }
inline void setTimeScale(float s) { Engine::current().time().timeScale = s < 0.f ? 0.f : s; }
inline double time() { return Engine::current().time().time; }
inline double unscaledTime() { return Engine::current().time().unscaledTime; }
inline uint64_t frameCount() { return Engine::current().time().frameCount; }
inline int targetFrameRate() { return Engine::current().time().targetFrameRate; }
inline void setTargetFrameRate(int fps) { Engine::current().time().targetFrameRate = fps; }
}  // namespace Time

/// Level flow, for game code.
namespace Levels {
inline void load(int index) { Engine::current().requestLevel(index); }
inline int currentIndex() { return Engine::current().levelIndex(); }
inline int count() { return Engine::current().levelCount(); }
/// Loads the level now playing again: by its index, or its file when it is not in the list.
inline void reload() { Engine::current().requestRestart(); }
}  // namespace Levels

}  // namespace bm
