/*
 * Gives the engine's components their run-time behaviour: private material copies, burst timing,
 * the choice of camera, screen layout, button and joystick input, sound requests and the cached
 * track path. Canvas::scale links the window to the UI, since both UiRect and FloatingJoystick
 * turn reference units into pixels through it. Sounds are not played here: sources append to one
 * shared request list. Each check returns an empty string when the values are acceptable,
 * otherwise a phrase that names the problem.
 */
#include "platform/builtins.h"

#include <cmath>
#include <cstdio>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/synth.h"

namespace bm {

const std::vector<std::pair<EndOfPath, const char*>>& EnumNames<EndOfPath>::names() {
  static const std::vector<std::pair<EndOfPath, const char*>> n = {
      {EndOfPath::Loop, "Loop"}, {EndOfPath::Reverse, "Reverse"}, {EndOfPath::Stop, "Stop"}};
  return n;
}

// These spellings are lower case, unlike those of the other two enums here.
const std::vector<std::pair<EffectStyle, const char*>>& EnumNames<EffectStyle>::names() {
  static const std::vector<std::pair<EffectStyle, const char*>> n = {{EffectStyle::Burst, "burst"},
                                                                      {EffectStyle::Sparks, "sparks"},
                                                                      {EffectStyle::Confetti, "confetti"},
                                                                      {EffectStyle::Smoke, "smoke"}};
  return n;
}

const std::vector<std::pair<TextAlign, const char*>>& EnumNames<TextAlign>::names() {
  static const std::vector<std::pair<TextAlign, const char*>> n = {
      {TextAlign::Left, "Left"}, {TextAlign::Center, "Center"}, {TextAlign::Right, "Right"}};
  return n;
}

// Copies on first use: the shared material is cloned into slot i and marked as owned, so later
// calls return the same clone and earlier changes to it are kept.
Material* MeshRenderer::ownMaterial(size_t i) {
  if (i >= materials.size() || !materials[i]) return nullptr;
  if (!owned_) owned_ = std::make_unique<std::vector<bool>>();
  std::vector<bool>& owned = *owned_;
  // The material list may have grown since the flags were made; new slots start as not owned.
  if (owned.size() < materials.size()) owned.resize(materials.size(), false);
  if (!owned[i]) {
    materials.set(i, std::make_shared<Material>(*materials[i]));
    owned[i] = true;
  }
  return materials[i].get();
}

// A renderer without a model would draw nothing at all: a level that forgets the model (or a
// template that leaves it for overrides that never come) is told so instead.
std::string MeshRenderer::check() const { return model ? "" : "needs a model"; }

std::string LineRenderer::check() const {
  if (positions.size() > kMaxPositions)
    return "has " + std::to_string(positions.size()) + " positions; a line has at most " + std::to_string(kMaxPositions);
  return "";
}

// An index out of range is ignored and the line does not grow, so setPositionCount must make room
// first.
void LineRenderer::SetPosition(int i, const Vec3& p) {
  if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
}

void Effect::Replay() {
  startedAt = Time::time();
  ++plays;
}

// The age is taken in double and narrowed only at the end, so short bursts stay precise late in a
// long run. With lifetime 0.5 and an age of 1.75, a looping burst gives 0.25 and one that does not
// loop gives nothing. The lifetime test also keeps fmod from dividing by zero.
std::optional<float> Effect::burstAge(double now) const {
  const double age = now - startedAt;
  if (lifetime <= 0.f || age < 0.0) return std::nullopt;
  if (loop) return static_cast<float>(std::fmod(age, static_cast<double>(lifetime)));
  if (age >= lifetime) return std::nullopt;
  return static_cast<float>(age);
}

std::string Effect::check() const {
  if (lifetime <= 0.f) return "lifetime must be above 0";
  return "";
}

// Walks the current engine's objects on each call and returns null when no active object has an
// enabled camera. The first tagged camera wins even if untagged ones come before it.
Camera* Camera::main() {
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  Engine::current().forEachObject([&](SceneObject& o) {
    if (tagged || !o.activeInHierarchy()) return;
    if (auto* c = o.getComponent<Camera>(); c && c->enabled()) {
      if (!first) first = c;
      if (o.compareTag("MainCamera")) tagged = c;
    }
  });
  return tagged ? tagged : first;
}

std::string Camera::check() const {
  // Written as a negated comparison so that a NaN in either distance is refused too.
  if (!(farClip > nearClip)) return "farClip must lie beyond nearClip";
  return "";
}

float Canvas::scale() const {
  float sx = static_cast<float>(Screen::width()) / referenceWidth;
  float sy = static_cast<float>(Screen::height()) / referenceHeight;
  // The smaller ratio keeps the whole reference area in view: 540 x 960 in a 1080 x 1440 window
  // gives 2 and 1.5, so 1.5.
  return std::min(sx, sy);
}

// Computed afresh on each call, recursing through parents that have a UiRect. With a 540 x 960
// parent at the window's origin, scale 1, default anchors, pivot and size, and anchoredPosition
// (0, 200), the pivot lands at (270, 680) from the bottom left, and the result runs from (220,
// 230) to (320, 330) in window pixels.
ScreenRect UiRect::screenRect() const {
  // Work in reference units with y up from the bottom of the parent, then turn into window
  // pixels (y down) at the end.
  SceneObject* parent = object()->parent();
  UiRect* parentRect = parent ? parent->getComponent<UiRect>() : nullptr;
  ScreenRect p;  // parent rectangle in window pixels
  float scale = 1.f;
  if (parentRect) {
    p = parentRect->screenRect();
    // The parent's rectangle is already in pixels, but this one's size and anchoredPosition are
    // still in reference units, so the nearest canvas above must supply the scale.
    for (SceneObject* a = parent; a; a = a->parent())
      if (auto* c = a->getComponent<Canvas>()) {
        scale = c->scale();
        break;
      }
  } else {
    Canvas* canvas = nullptr;
    // A parent without a UiRect ends the chain: the rectangle is then anchored to the whole
    // window, and ancestors serve only to find the canvas.
    for (SceneObject* a = parent; a && !canvas; a = a->parent()) canvas = a->getComponent<Canvas>();
    if (!canvas) canvas = object()->getComponent<Canvas>();
    scale = canvas ? canvas->scale() : 1.f;
    // The canvas fills the screen; its reference area is centred on it.
    p.min = {0.f, 0.f};
    p.max = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  }
  Vec2 psize = p.size();
  // Anchor box inside the parent, in pixels with y up from the parent's bottom edge.
  Vec2 aMin = anchorMin * psize;
  Vec2 aMax = anchorMax * psize;
  // Anchors 0 to 1 across a 540 pixel parent with size.x -40 at scale 1 give a width of 500.
  Vec2 sz = (aMax - aMin) + size * scale;
  Vec2 anchorPoint = aMin + (aMax - aMin) * pivot;
  Vec2 pivotPos = anchorPoint + anchoredPosition * scale;
  Vec2 lo = pivotPos - sz * pivot;  // bottom-left, y up
  ScreenRect r;
  // The y axis flips here, so the top edge in window pixels comes from the upper edge, lo.y +
  // sz.y.
  r.min = {p.min.x + lo.x, p.max.y - (lo.y + sz.y)};
  r.max = {p.min.x + lo.x + sz.x, p.max.y - lo.y};
  return r;
}

std::string UiRect::check() const {
  for (int i = 0; i < 2; ++i) {
    if (anchorMin[i] > anchorMax[i]) return "anchorMin must not lie beyond anchorMax";
    if (anchorMin[i] == anchorMax[i] && size[i] < 0.f) return "size must be at least 0 where the anchors meet";
  }
  return "";
}

Vec2 WorldImage::worldSize() const {
  const Vec3 s = object()->lossyScale();
  return {size.x * s.x, size.y * s.y};
}

std::string WorldImage::check() const {
  if (size.x < 0.f || size.y < 0.f) return "size must be at least 0 in both directions";
  return "";
}

// Splits the operation at its first dot, "Effect.Replay" into "Effect" and "Replay", and invokes
// it on the first component of that type; the result is whatever invoke reports.
bool UiButton::Click() {
  if (!interactable || !isActiveAndEnabled() || !target) return false;
  auto dot = operation.find('.');
  std::string type = operation.substr(0, dot);
  std::string op = dot == std::string::npos ? "" : operation.substr(dot + 1);
  for (auto& c : target->components())
    if (c->typeName() == type) return c->invoke(op);
  return false;
}

std::string UiButton::check() const {
  if (!target) return "";  // reported as a missing required reference
  auto dot = operation.find('.');
  if (dot == std::string::npos) return "operation \"" + operation + "\" must be written Type.Operation";
  std::string type = operation.substr(0, dot);
  std::string op = operation.substr(dot + 1);
  for (auto& c : target->components())
    if (c->typeName() == type) {
      if (!c->type().operation(op)) return type + " has no public operation \"" + op + "\"";
      return "";
    }
  return "target \"" + target->path() + "\" has no " + type;
}

// Scripted input comes first, then keys, then the pointer. A drag counts from where the pointer
// went down: radius 90 at scale 1.5 is 135 pixels, so 54 pixels to the right give 0.4.
float FloatingJoystick::Horizontal() const {
  const InputState& in = Input::state();
  if (in.joystickScripted) return std::clamp(in.joystickValue, -1.f, 1.f);
  if (float keys = Input::axis("Horizontal"); keys != 0.f) return keys;
  if (!in.pointerHeld) return 0.f;
  Canvas* canvas = nullptr;
  for (SceneObject* a = object(); a && !canvas; a = a->parent()) canvas = a->getComponent<Canvas>();
  float px = radius * (canvas ? canvas->scale() : 1.f);
  if (px <= 0.f) return 0.f;
  float v = std::clamp((in.pointerPosition.x - in.pointerDownPosition.x) / px, -1.f, 1.f);
  // Values beyond the dead zone are not rescaled: with deadZone 0.2, the output jumps from 0 to
  // just over 0.2.
  return std::fabs(v) <= deadZone ? 0.f : v;
}

std::vector<AudioRequest>& Audio::requests() {
  static std::vector<AudioRequest> r;
  return r;
}

void AudioSource::Play() {
  // Counted before the clip is looked at, so a Play without a clip raises playCount as well.
  ++playCount;
  if (clip.empty()) return;  // an empty request would mean stop
  Audio::requests().push_back({slot(), clip, volume});
}

void AudioSource::Stop() { Audio::requests().push_back({slot(), "", 0.f}); }

std::vector<Vec3> TrackPath::worldPoints() const {
  std::vector<Vec3> world;
  world.reserve(points.size());
  for (const auto& p : points) world.push_back(object()->transformPoint(p));
  return world;
}

std::string AudioSource::check() const {
  if (std::string problem = checkGameClip(clip); !problem.empty()) return problem;
  // The negated range test also refuses NaN, which would pass a plain "below 0 or above 1" test.
  if (!(volume >= 0.f && volume <= 1.f)) return "volume must be from 0 to 1, got " + nlohmann::json(volume).dump();
  return "";
}

// Built lazily in a const method, hence the mutable cache. Moving the object or editing points,
// closed or spacing afterwards has no effect until Rebuild clears the flag; the next call then
// refills the same PathData.
const PathData& TrackPath::path() const {
  if (!built_) {
    path_.build(worldPoints(), closed, spacing > 0.f ? spacing : 0.1f);
    built_ = true;
  }
  return path_;
}

void TrackPath::Rebuild() { built_ = false; }

std::string TrackPath::check() const {
  if (points.size() < 2) return "needs at least 2 points";
  // Must come before the trial build, which uses spacing as it is, without the 0.1 that path()
  // falls back on.
  if (spacing <= 0.f) return "spacing must be above 0";
  // Built apart from the cached path: the object may still move before the level starts.
  PathData trial;
  trial.build(worldPoints(), closed, spacing);
  if (trial.length() < kMinTrackLength) {
    char length[32];
    std::snprintf(length, sizeof length, "%.3g", static_cast<double>(trial.length()));
    return std::string("the track is ") + length + " units long; a track needs at least " +
           std::to_string(static_cast<int>(kMinTrackLength)) + " unit";
  }
  return "";
}

void registerPlatformComponents() {
  auto& r = ComponentRegistry::instance();
  r.ensure<Animator>();
  r.ensure<MeshRenderer>();
  r.ensure<SkinnedMeshRenderer>();
  r.ensure<LineRenderer>();
  r.ensure<Effect>();
  r.ensure<Camera>();
  r.ensure<Light>();
  r.ensure<Canvas>();
  r.ensure<UiRect>();
  r.ensure<UiImage>();
  r.ensure<UiText>();
  r.ensure<WorldText>();
  r.ensure<WorldImage>();
  r.ensure<UiButton>();
  r.ensure<FloatingJoystick>();
  r.ensure<AudioSource>();
  r.ensure<TrackPath>();
}

}  // namespace bm
