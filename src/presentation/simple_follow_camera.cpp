#include "presentation/simple_follow_camera.h"

#include "platform/engine.h"

namespace bm {

void SimpleFollowCamera::onStart() { place(1.f); }

// After every per-frame call and routine, so the army and its rows have moved for this frame.
void SimpleFollowCamera::onLateUpdate() { place(clamp01(followSpeed * Time::deltaTime())); }

void SimpleFollowCamera::place(float blend) {
  SceneObject* t = target;
  if (!t) return;
  SceneObject* self = object();
  const Quat yaw = quatFromEuler({0.f, t->eulerAngles().y, 0.f});
  const Vec3 wanted = t->position() + yaw * offset;
  const Vec3 at = lerp(self->position(), wanted, blend);
  const Vec3 look = t->position() + yaw * lookAt - at;
  self->setPositionAndRotation(at, glm::length(look) > 1e-4f ? lookRotation(look) : self->rotation());
}

}  // namespace bm
