#pragma once
// Fills the renderer's draw list from the scene each frame: the main camera, the light, every
// active renderer (posed by its Animator), lines, effects, world images and labels, the track
// as a road, and the screen UI of every canvas. It only reads the scene.
//
// Drawable components are found by their registered type, exactly: a component class derived
// from one of the engine's drawable kinds is not drawn as that kind. They come from the
// engine's per-type lists in hierarchy order (HierarchyOrder), so a frame visits the drawables
// alone and not every object and component of the scene, and the draw list holds them in the
// order of a walk over the whole scene.
#include <array>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/hierarchy_order.h"
#include "platform/model.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "platform/renderers.h"
#include "platform/track.h"
#include "platform/ui.h"

namespace bm {

class SceneView {
 public:
  SceneView(Renderer& renderer, const Project& project);
  /// Builds this frame's draw list. `dt` is the frame's scaled time (poses advance by it).
  void build(Engine& engine, draw::DrawList& out, float dt);
  /// The topmost active, interactable button under a window pixel, or null.
  UiButton* buttonAt(Engine& engine, const Vec2& pixel) const;
  /// Set while a finger or the mouse is down on the game (not on a button): draws the joystick.
  void setJoystickTouch(bool down) { joystickTouch_ = down; }
  /// A panel that waits for a press (null for none): the world and the UI drawn before it are
  /// covered by a screen-wide rectangle of `colour` behind it, so that the panel stands out.
  void setBackdrop(const SceneObject* panel, const Vec4& colour) {
    backdrop_ = panel;
    backdropColour_ = colour;
  }

 private:
  struct ModelEntry {
    int id = -1;
    int lod = -1;  // "<name>_low", drawn from kLowDetailDistance
    int far = -1;  // "<name>_far", drawn from kFarDistance
    ModelDef def;
  };
  enum class Kind { Renderer, Line, Effect, Image, Text, Track, Light, Canvas };
  /// The drawable types, each one's kind appended to `kinds` in the same order.
  static std::vector<const TypeInfo*> drawableTypes(std::vector<Kind>& kinds);
  /// The renderer's model, registered with the renderer on first use; null for none.
  const ModelEntry* model(const ModelRef& ref);
  /// A "<name>_low" / "<name>_far" variant read from the model folder; null when unreadable.
  const ModelEntry* variant(const std::string& name);
  const ModelEntry& addModel(const std::string& name, const ModelDef& def);
  void addImage(WorldImage& im, draw::DrawList& out);
  void addRenderer(MeshRenderer& r, Animator* an, draw::DrawList& out, float dt);
  void addRoad(TrackPath& t, draw::DrawList& out);
  void addCanvas(Canvas& c, draw::DrawList& out);
  void addUi(SceneObject& o, draw::DrawList& out, float scale);

  Renderer& renderer_;
  std::string modelDir_;
  std::map<std::string, ModelEntry> models_;
  std::set<std::string> unknownSprites_;  // warned about once each
  std::vector<Kind> kinds_;               // by HierarchyOrder::Entry::kind (made before drawables_)
  HierarchyOrder drawables_;
  // Each renderer's Animator (on its object or the nearest ancestor with one), beside
  // drawables_'s entries: looked up again when their order is.
  std::vector<Animator*> animators_;
  uint64_t animatorsOf_ = 0;  // drawables_.rebuilds() that animators_ was looked up for
  struct PoseSlot {
    PoseState state;
    uint32_t generation = 0;
    Vec3 lastPosition{0.f};
    bool seen = false;
  };
  std::unordered_map<uint32_t, PoseSlot> poses_;  // by animator slot
  std::map<std::tuple<int, std::array<int, kPoseCount>, int, int>, int> poseCache_;
  std::map<std::pair<uint32_t, uint32_t>, int> roads_;  // track component -> mesh
  bool joystickTouch_ = false;
  const SceneObject* backdrop_ = nullptr;
  Vec4 backdropColour_{0.f};
};

}  // namespace bm
