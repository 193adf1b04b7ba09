/*
 * Implements what the drawable components do beyond holding fields: private material copies, line
 * limits, burst timing and the choice of main camera. The check() methods are the validators
 * registered in describe(); they refuse with a reason and change nothing. An Effect stores when it
 * started, and burstAge() derives its progress from the time passed in.
 */
#include "platform/renderers.h"

#include <cmath>

#include "platform/engine.h"

namespace bm {

const std::vector<std::pair<EffectStyle, const char*>>& EnumNames<EffectStyle>::names() {
  static const std::vector<std::pair<EffectStyle, const char*>> n = {{EffectStyle::Burst, "burst"},
                                                                     {EffectStyle::Sparks, "sparks"},
                                                                     {EffectStyle::Confetti, "confetti"},
                                                                     {EffectStyle::Smoke, "smoke"}};
  return n;
}

Material* MeshRenderer::ownMaterial(size_t i) {
  if (i >= materials.size() || !materials[i]) return nullptr;
  if (!owned_) owned_ = std::make_unique<std::vector<bool>>();
  std::vector<bool>& owned = *owned_;
  // Slots added since the last call start out as shared.
  if (owned.size() < materials.size()) owned.resize(materials.size(), false);
  if (!owned[i]) {
    // The copy replaces the shared material in this slot only, and the flag makes later calls
    // return that same copy.
    materials.set(i, std::make_shared<Material>(*materials[i]));
    owned[i] = true;
  }
  return materials[i].get();
}

// A renderer without a model would draw nothing at all: a level that forgets the model (or a
// template that leaves it for overrides that never come) is told so instead.
Result<> MeshRenderer::check() const { return model ? Result<>() : refusal("needs a model"); }

Result<> LineRenderer::check() const {
  if (positions.size() > kMaxPositions)
    return refusal("has " + std::to_string(positions.size()) + " positions; a line has at most " +
                   std::to_string(kMaxPositions));
  return {};
}

void LineRenderer::SetPosition(int i, const Vec3& p) {
  // An index out of range is ignored; the line never grows here.
  if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
}

void Effect::Replay() {
  startedAt = Time::time();
  ++plays;
}

std::optional<float> Effect::burstAge(double now) const {
  const double age = now - startedAt;
  if (lifetime <= 0.f || age < 0.0) return std::nullopt;
  // With lifetime 0.8 and an age of 2.0, a loop shows about 0.4, while a single burst is over.
  if (loop) return static_cast<float>(std::fmod(age, static_cast<double>(lifetime)));
  if (age >= lifetime) return std::nullopt;
  return static_cast<float>(age);
}

Result<> Effect::check() const {
  if (lifetime <= 0.f) return refusal("lifetime must be above 0");
  return {};
}

Camera* Camera::main() {
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  Engine::current().forEachObject([&](SceneObject& o) {
    // Returning early only skips the current object, so this test passes over the rest once a
    // tagged camera is found.
    if (tagged || !o.activeInHierarchy()) return;
    if (auto* c = o.getComponent<Camera>(); c && c->enabled()) {
      if (!first) first = c;
      if (o.compareTag("MainCamera")) tagged = c;
    }
  });
  return tagged ? tagged : first;
}

Result<> Camera::check() const {
  // Negating the comparison also refuses NaN.
  if (!(farClip > nearClip)) return refusal("farClip must lie beyond nearClip");
  return {};
}

}  // namespace bm
