#pragma once
// The engine's own components: the data side of animation, rendering, UI, audio, input and the
// track path. Backends (window, renderer, sound) read these; game code writes them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/track_path.h"

namespace bm {

template <>
struct EnumNames<EndOfPath> {
  static const std::vector<std::pair<EndOfPath, const char*>>& names();
};

/// Named boolean flags that drive a model's procedural poses.
class Animator : public Component {
 public:
  static constexpr const char* kTypeName = "Animator";
  FlagSet flags;  // names shared with the template's, values of its own
  float speed = 1.f;

  void SetBool(const std::string& name, bool value) { flags.set(name, value); }
  bool GetBool(const std::string& name) const { return flags.get(name); }
  static void describe(FieldList<Animator>& f) { f.field("flags", &Animator::flags).field("speed", &Animator::speed, atLeast(0)); }
};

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
    f.field("model", &MeshRenderer::model).field("materials", &MeshRenderer::materials).field("castShadows", &MeshRenderer::castShadows);
    f.validate(&MeshRenderer::check);
  }
  static void describe(FieldList<MeshRenderer>& f) { describeInto(f); }
  std::string check() const;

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
  std::string check() const;
  static void describe(FieldList<LineRenderer>& f) {
    f.field("positions", &LineRenderer::positions).field("startWidth", &LineRenderer::startWidth, atLeast(0))
        .field("endWidth", &LineRenderer::endWidth, atLeast(0)).field("color", &LineRenderer::color)
        .field("useWorldSpace", &LineRenderer::useWorldSpace).validate(&LineRenderer::check);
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
  int count = 24;        // particles, 0 .. kMaxCount
  float speed = 3.f;     // metres per second of the fastest particle
  float size = 0.15f;    // metres
  float lifetime = 0.8f; // seconds, above 0
  int plays = 0;           // how often the burst started (activation or Replay)
  EffectStyle style = EffectStyle::Burst;
  bool loop = false;

  void onEnable() override { Replay(); }
  /// Starts the burst again from its beginning.
  void Replay();
  /// Seconds into the burst that shows at scaled time `now`, in [0, lifetime); nothing once a
  /// burst that does not loop is over.
  std::optional<float> burstAge(double now) const;
  std::string check() const;
  static void describe(FieldList<Effect>& f) {
    f.field("style", &Effect::style).field("color", &Effect::color).field("count", &Effect::count, inRange(0, kMaxCount))
        .field("speed", &Effect::speed, atLeast(0)).field("size", &Effect::size, atLeast(0)).field("lifetime", &Effect::lifetime)
        .field("loop", &Effect::loop).field("plays", &Effect::plays).operation("Replay", &Effect::Replay)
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
  std::string check() const;
  static void describe(FieldList<Camera>& f) {
    f.field("fieldOfView", &Camera::fieldOfView, above(0, 179)).field("nearClip", &Camera::nearClip, above(0))
        .field("farClip", &Camera::farClip, above(0)).field("clearColor", &Camera::clearColor).validate(&Camera::check);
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
    f.field("color", &Light::color).field("intensity", &Light::intensity, atLeast(0)).field("ambient", &Light::ambient)
        .field("shadows", &Light::shadows);
  }
};

// ---- user interface ---------------------------------------------------------------------------

/// The root of a screen UI: its rectangles are laid out on a reference resolution that is
/// scaled to fit the window.
class Canvas : public Component {
 public:
  static constexpr const char* kTypeName = "Canvas";
  float referenceWidth = 540.f;
  float referenceHeight = 960.f;
  int sortOrder = 0;
  /// Pixels per reference unit for the current screen.
  float scale() const;
  static void describe(FieldList<Canvas>& f) {
    f.field("referenceWidth", &Canvas::referenceWidth, above(0)).field("referenceHeight", &Canvas::referenceHeight, above(0))
        .field("sortOrder", &Canvas::sortOrder);
  }
};

struct ScreenRect {
  Vec2 min{0.f};  // window pixels, origin top-left
  Vec2 max{0.f};
  bool contains(const Vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
};

/// A rectangle of a screen UI, anchored to its parent's rectangle (y grows upwards, as in
/// anchoredPosition; anchors and pivot from 0 to 1, (0, 0) = bottom left).
class UiRect : public Component {
 public:
  static constexpr const char* kTypeName = "UiRect";
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.f};
  Vec2 size{100.f, 100.f};  // added to the anchors' span (the whole size when the anchors meet)

  /// This rectangle in window pixels, through its parents up to the canvas.
  ScreenRect screenRect() const;
  /// A size of at least 0 in each direction where the anchors meet (where they are apart, a
  /// negative size insets the rectangle from its anchors) and anchorMin not beyond anchorMax.
  std::string check() const;
  static void describe(FieldList<UiRect>& f) {
    f.field("anchorMin", &UiRect::anchorMin, inRange(0, 1)).field("anchorMax", &UiRect::anchorMax, inRange(0, 1))
        .field("pivot", &UiRect::pivot, inRange(0, 1)).field("anchoredPosition", &UiRect::anchoredPosition)
        .field("size", &UiRect::size).validate(&UiRect::check);
  }
};

/// An image showing a sprite (drawn from simple shapes), tinted by a colour.
class UiImage : public Component {
 public:
  static constexpr const char* kTypeName = "UiImage";
  std::string sprite = "rounded";
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  static void describe(FieldList<UiImage>& f) { f.field("sprite", &UiImage::sprite).field("color", &UiImage::color); }
};

enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
  static const std::vector<std::pair<TextAlign, const char*>>& names();
};

/// A text label on screen, in its UiRect.
class UiText : public Component {
 public:
  static constexpr const char* kTypeName = "UiText";
  std::string text;
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  float fontSize = 36.f;  // reference pixels
  TextAlign alignment = TextAlign::Center;
  static void describe(FieldList<UiText>& f) {
    f.field("text", &UiText::text).field("color", &UiText::color).field("fontSize", &UiText::fontSize, atLeast(0))
        .field("alignment", &UiText::alignment);
  }
};

/// A text label in the world, centred on its object's position. It faces the camera, or with
/// faceCamera false lies in its object's rotation (see platform/billboard.h for which way it
/// reads).
class WorldText : public Component {
 public:
  static constexpr const char* kTypeName = "WorldText";
  std::string text;
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  float fontSize = 1.f;  // world units of line height
  bool outline = true;
  bool faceCamera = true;
  static void describe(FieldList<WorldText>& f) {
    f.field("text", &WorldText::text).field("color", &WorldText::color).field("fontSize", &WorldText::fontSize, atLeast(0))
        .field("outline", &WorldText::outline).field("faceCamera", &WorldText::faceCamera);
  }
};

/// One of the UI's sprites (by name, as for UiImage; game code may change it at any time) in
/// the world, centred on its object's position and tinted by a colour. It is `size` world
/// units at a world scale of 1 and grows and shrinks with its object's world scale (x across,
/// y up), so shrinking the object's local scale to zero hides it. It faces the camera, or with
/// faceCamera false lies in its object's rotation like a WorldText. An empty sprite shows
/// nothing.
class WorldImage : public Component {
 public:
  static constexpr const char* kTypeName = "WorldImage";
  std::string sprite;
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  Vec2 size{1.f, 1.f};  // world units, at least 0
  bool faceCamera = true;

  /// Width and height in world units: size times the object's world scale in x and y.
  Vec2 worldSize() const;
  std::string check() const;
  static void describe(FieldList<WorldImage>& f) {
    f.field("sprite", &WorldImage::sprite).field("color", &WorldImage::color).field("size", &WorldImage::size)
        .field("faceCamera", &WorldImage::faceCamera).validate(&WorldImage::check);
  }
};

/// A button that calls a public operation, written "Type.Operation", of a component on `target`.
class UiButton : public Component {
 public:
  static constexpr const char* kTypeName = "UiButton";
  Ref<SceneObject> target;
  std::string operation;
  bool interactable = true;

  /// Calls the bound operation; false if not interactable or inactive.
  bool Click();
  std::string check() const;
  static void describe(FieldList<UiButton>& f) {
    f.field("target", &UiButton::target, kRequired).field("operation", &UiButton::operation)
        .field("interactable", &UiButton::interactable).validate(&UiButton::check);
  }
};

/// An on-screen joystick that appears where the finger goes down. Its horizontal value is in
/// [-1, 1] and 0 while no finger is down. The arrow keys and A/D push it towards -1 and 1 as a
/// finger would (the "Horizontal" axis, see Input::advance) and beat the pointer while not 0.
class FloatingJoystick : public Component {
 public:
  static constexpr const char* kTypeName = "FloatingJoystick";
  float radius = 90.f;  // reference pixels of knob travel for a full value
  float deadZone = 0.f;
  float Horizontal() const;
  static void describe(FieldList<FloatingJoystick>& f) {
    f.field("radius", &FloatingJoystick::radius, above(0)).field("deadZone", &FloatingJoystick::deadZone, inRange(0, 1));
  }
};

// ---- audio ------------------------------------------------------------------------------------

/// Plays one clip at a time: playing a new clip replaces the one that plays.
class AudioSource : public Component {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  std::string clip;   // one of the synthesized clips (gameClipNames()), or empty for none
  float volume = 1.f; // 0 to 1
  int playCount = 0;  // how often Play was called
  bool playOnEnable = false;  // plays `clip` each time the source becomes active and enabled

  /// Starts `clip` from its beginning, replacing what this source plays; without a clip it
  /// does nothing (what plays goes on).
  void Play();
  void Stop();
  void onEnable() override {
    if (playOnEnable) Play();
  }
  /// A clip the game does not make, or a volume outside [0, 1].
  std::string check() const;
  static void describe(FieldList<AudioSource>& f) {
    f.field("clip", &AudioSource::clip).field("volume", &AudioSource::volume).field("playCount", &AudioSource::playCount)
        .field("playOnEnable", &AudioSource::playOnEnable).operation("Play", &AudioSource::Play).operation("Stop", &AudioSource::Stop).validate(&AudioSource::check);
  }
};

/// What the sound backend must play, in call order. The engine hands the frame's requests to
/// its sound hook and empties the list at the end of every frame (Engine::soundHook).
struct AudioRequest {
  uint32_t source;  // slot of the AudioSource
  std::string clip; // empty = stop
  float volume;
};
namespace Audio {
std::vector<AudioRequest>& requests();
}

// ---- track ------------------------------------------------------------------------------------

/// The level's track: a smooth path through control points given in the object's local space.
/// The shortest track a level may have, in world units: a shorter one (say, all its points in
/// one place) would end the run in its first frame, so it fails to load.
constexpr float kMinTrackLength = 1.f;

class TrackPath : public Component {
 public:
  static constexpr const char* kTypeName = "TrackPath";
  std::vector<Vec3> points;
  bool closed = false;
  float spacing = 0.1f;
  float roadWidth = 7.f;  // for drawing
  Vec4 roadColor{0.6f, 0.63f, 0.7f, 1.f};  // the road's surface, for drawing
  Vec4 edgeColor{1.f, 1.f, 1.f, 1.f};      // the line along each side of the road, for drawing

  /// The sampled path in world space (built on first use, again after Rebuild()).
  const PathData& path() const;
  void Rebuild();
  float length() const { return path().length(); }
  Vec3 GetPointAtDistance(float d, EndOfPath rule = EndOfPath::Loop) const { return path().pointAtDistance(d, rule); }
  Quat GetRotationAtDistance(float d, EndOfPath rule = EndOfPath::Loop) const { return path().rotationAtDistance(d, rule); }
  /// GetPointAtDistance and GetRotationAtDistance in one look-up.
  void GetPoseAtDistance(float d, EndOfPath rule, Vec3& point, Quat& rotation) const {
    path().poseAtDistance(d, rule, point, rotation);
  }
  /// At least 2 points, a positive spacing and a length of at least kMinTrackLength.
  std::string check() const;
  static void describe(FieldList<TrackPath>& f) {
    f.field("points", &TrackPath::points).field("closed", &TrackPath::closed).field("spacing", &TrackPath::spacing)
        .field("roadWidth", &TrackPath::roadWidth, atLeast(0)).field("roadColor", &TrackPath::roadColor)
        .field("edgeColor", &TrackPath::edgeColor).validate(&TrackPath::check);
  }

 private:
  std::vector<Vec3> worldPoints() const;
  mutable PathData path_;
  mutable bool built_ = false;
};

/// Registers the engine's components (call once at start-up, before loading levels).
void registerPlatformComponents();

}  // namespace bm
