#pragma once
// What the renderer draws: models, lines, particle bursts, the camera and the light. Game code
// writes these; the window backend reads them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/component.h"
#include "platform/fields.h"

namespace bm {

/// Draws a model (from content/models) with one material per material slot. A level's renderer
/// must name a model; the model is read when the level loads.
class MeshRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";
  ModelRef model;
  MaterialList materials;  // shared: changing one changes every user

  /// The renderer's own copy of material i (made on first use), so that changing it leaves
  /// other users of the shared material alone. Null if there is no material i.
  Material* ownMaterial(size_t i);

  template <class C>
  static void describeInto(FieldList<C>& f) {
    f.field("model", &MeshRenderer::model)
        .field("materials", &MeshRenderer::materials)
        .field("castShadows", &MeshRenderer::castShadows);
    f.validate(&MeshRenderer::check);
  }
  static void describe(FieldList<MeshRenderer>& f) { describeInto(f); }
  Result<> check() const;

  bool castShadows = true;

 private:
  // Which materials are this renderer's own copies; made with the first copy, as most
  // renderers (ten thousand robots') never make one.
  std::unique_ptr<std::vector<bool>> owned_;
};

/// A renderer whose model is posed by the Animator of its object or an ancestor.
class SkinnedMeshRenderer : public MeshRenderer {
 public:
  static constexpr const char* kTypeName = "SkinnedMeshRenderer";
  static void describe(FieldList<SkinnedMeshRenderer>& f) { describeInto(f); }
};

/// A strip through points, of a width that runs from startWidth to endWidth.
class LineRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "LineRenderer";
  std::vector<Vec3> positions;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  bool useWorldSpace = true;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void setPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n), Vec3(0.f)); }
  void SetPosition(int i, const Vec3& p);
  /// The most positions a level may give a line.
  static constexpr size_t kMaxPositions = 10000;
  /// At most kMaxPositions positions.
  Result<> check() const;
  static void describe(FieldList<LineRenderer>& f) {
    f.field("positions", &LineRenderer::positions)
        .field("startWidth", &LineRenderer::startWidth, atLeast(0))
        .field("endWidth", &LineRenderer::endWidth, atLeast(0))
        .field("color", &LineRenderer::color)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .validate(&LineRenderer::check);
  }
};

/// The look of a particle burst, by name in level files: "burst", "sparks", "confetti", "smoke".
enum class EffectStyle : uint8_t { Burst, Sparks, Confetti, Smoke };
template <>
struct EnumNames<EffectStyle> {
  static const std::vector<std::pair<EffectStyle, const char*>>& names();
};

/// A particle burst shown while its object is active. It starts when the object becomes active
/// (or on Replay) and shows once, for `lifetime` seconds of scaled time, then nothing until it
/// starts again; with `loop` it starts over every `lifetime` seconds while the object is active.
class Effect : public Component {
 public:
  static constexpr const char* kTypeName = "Effect";
  /// The most particles one burst may have.
  static constexpr int kMaxCount = 5000;
  // Members go by size, so that they leave no holes; describe gives the order of the fields.
  double startedAt = 0.0;  // scaled time of the last start
  Vec4 color{1.f, 0.8f, 0.2f, 1.f};
  int count = 24;         // particles, 0 .. kMaxCount
  float speed = 3.f;      // metres per second of the fastest particle
  float size = 0.15f;     // metres
  float lifetime = 0.8f;  // seconds, above 0
  int plays = 0;          // how often the burst started (activation or Replay)
  EffectStyle style = EffectStyle::Burst;
  bool loop = false;

  void onEnable() override { Replay(); }
  /// Starts the burst again from its beginning.
  void Replay();
  /// Seconds into the burst that shows at scaled time `now`, in [0, lifetime); nothing once a
  /// burst that does not loop is over.
  std::optional<float> burstAge(double now) const;
  Result<> check() const;
  static void describe(FieldList<Effect>& f) {
    f.field("style", &Effect::style)
        .field("color", &Effect::color)
        .field("count", &Effect::count, inRange(0, kMaxCount))
        .field("speed", &Effect::speed, atLeast(0))
        .field("size", &Effect::size, atLeast(0))
        .field("lifetime", &Effect::lifetime)
        .field("loop", &Effect::loop)
        .field("plays", &Effect::plays)
        .operation("Replay", &Effect::Replay)
        .validate(&Effect::check);
  }
};

/// The main camera is the active camera tagged "MainCamera", else the first active camera.
class Camera : public Component {
 public:
  static constexpr const char* kTypeName = "Camera";
  float fieldOfView = 60.f;  // vertical, degrees, above 0 and below 180
  float nearClip = 0.1f;     // world units, above 0
  float farClip = 400.f;     // world units, beyond nearClip
  Vec4 clearColor{0.55f, 0.8f, 1.f, 1.f};
  static Camera* main();
  /// farClip beyond nearClip.
  Result<> check() const;
  static void describe(FieldList<Camera>& f) {
    f.field("fieldOfView", &Camera::fieldOfView, above(0, 179))
        .field("nearClip", &Camera::nearClip, above(0))
        .field("farClip", &Camera::farClip, above(0))
        .field("clearColor", &Camera::clearColor)
        .validate(&Camera::check);
  }
};

/// A directional light shining along its object's forward axis.
class Light : public Component {
 public:
  static constexpr const char* kTypeName = "Light";
  Vec4 color{0.62f, 0.6f, 0.55f, 1.f};  // direct light; with the ambient it sums to about 1
  float intensity = 1.f;
  Vec4 ambient{0.42f, 0.45f, 0.52f, 1.f};
  bool shadows = true;
  static void describe(FieldList<Light>& f) {
    f.field("color", &Light::color)
        .field("intensity", &Light::intensity, atLeast(0))
        .field("ambient", &Light::ambient)
        .field("shadows", &Light::shadows);
  }
};

}  // namespace bm
