#pragma once
// What the fight tests share: the enemies of a level by name, and the slow-motion blend step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "army_fixture.h"
#include "enemies/soldier.h"
#include "enemies/sound_manager.h"
#include "enemies/tank.h"
#include "platform/physics/physics.h"

namespace bm::test {

class FightTest : public ArmyTest {
 public:
  Soldier& soldier(const std::string& path) { return *engine.find(path)->getComponent<Soldier>(); }
  Tank& tank(const std::string& path) { return *engine.find(path)->getComponent<Tank>(); }

  /// One step of a slow-motion blend towards `target` in a frame of scaled length `dt`.
  float blended(float scale, float target, float dt) {
    return scale + (target - scale) * std::clamp(army().timeScaleSpeed * dt, 0.f, 1.f);
  }
};

/// The names of a renderer's materials, in order.
inline std::vector<std::string> materialNames(const std::vector<MaterialRef>& materials) {
  std::vector<std::string> names;
  for (const MaterialRef& m : materials) names.push_back(m ? m->name : "");
  return names;
}
inline std::vector<std::string> materialNames(SceneObject& o) {
  return materialNames(o.getComponent<MeshRenderer>()->materials);
}

/// The heading of a rotation seen from above, in degrees in (-180, 180]: 0 faces +z, 90 faces +x.
inline float yawOf(const Quat& q) {
  const Vec3 f = q * Vec3(0.f, 0.f, 1.f);
  return glm::degrees(std::atan2(f.x, f.z));
}
/// The heading of a direction seen from above, as yawOf.
inline float yawAlong(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
/// The difference of two headings, in [0, 180].
inline float yawGap(float a, float b) {
  const float d = std::fmod(std::fabs(a - b), 360.f);
  return d > 180.f ? 360.f - d : d;
}

}  // namespace bm::test
