#include "presentation/screen_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/renderers.h"

namespace bm {

// ---- FovManager -----------------------------------------------------------------------------

void FovManager::describe(FieldList<FovManager>& f) {
  f.field("aspectRatio", &FovManager::aspectRatio).operation("SetSize", &FovManager::SetSize);
}

// Each pixel count is made a float before a float division: the ratio is compared as that
// float, widened, so 49 x 100 (0.49f, a little above 0.49) is not "at most 0.49".
void FovManager::measure() { aspectRatio = Screen::aspect(); }

void FovManager::onCreate() {
  instance = this;
  measure();
}

void FovManager::onStart() {
  measure();
  SetSize();
}

void FovManager::SetSize() {
  Camera* cam = Camera::main();
  if (!cam) return;
  const double ratio = aspectRatio;
  if (ratio <= 0.49) {
    cam->fieldOfView = 75.f;
  } else if (ratio <= 0.51) {
    cam->fieldOfView = 70.f;
  } else if (ratio < 0.7) {
    cam->fieldOfView = 60.f;
  } else {
    cam->fieldOfView = 55.f;
  }
}

// ---- ChaseCameraFit -------------------------------------------------------------------------

void ChaseCameraFit::describe(FieldList<ChaseCameraFit>& f) {
  f.field("rig", &ChaseCameraFit::rig, kRequired)
      .field("referenceAspect", &ChaseCameraFit::referenceAspect, above(0))
      .field("referenceFieldOfView", &ChaseCameraFit::referenceFieldOfView, above(0, 179))
      .field("minScale", &ChaseCameraFit::minScale, above(0))
      .field("maxScale", &ChaseCameraFit::maxScale, above(0))
      .field("scale", &ChaseCameraFit::scale)
      .validate(&ChaseCameraFit::check);
}

Result<> ChaseCameraFit::check() const {
  if (minScale > maxScale) return refusal("minScale must not be above maxScale");
  return {};
}

void ChaseCameraFit::onStart() {
  CameraMovement* r = rig;
  if (!r) return;
  SceneObject& camObject = *r->object();
  const Camera* cam = camObject.getComponent<Camera>();
  if (!cam) cam = Camera::main();
  if (!cam || Screen::height() <= 0) return;
  // Half the width of the view, one unit in front of the camera: tan(vertical / 2) * aspect.
  auto halfWidth = [](float fieldOfView, float aspect) { return tanOf(glm::radians(fieldOfView) * 0.5f) * aspect; };
  const float aspect = Screen::aspect();
  scale = std::clamp(halfWidth(referenceFieldOfView, referenceAspect) / halfWidth(cam->fieldOfView, aspect), minScale,
                     maxScale);
  r->distance *= scale;
  r->height *= scale;
  // The camera's own height too, so that a rig that damps its height does not start by
  // sinking from the level's pose.
  const float base = r->target ? r->target->position().y : 0.f;
  Vec3 p = camObject.position();
  p.y = base + (p.y - base) * scale;
  camObject.setPosition(p);
}

// ---- LookAtCamera ---------------------------------------------------------------------------

void LookAtCamera::onUpdate() {
  const Camera* cam = Camera::main();
  if (!cam) return;
  SceneObject& self = *object();
  const Vec3 towards = cam->object()->position() - self.position();
  if (glm::dot(towards, towards) <= 1e-12f) return;  // on the camera: no way to face it
  self.setRotation(lookRotation(towards, kUp));
  // Read back as angles, the pitch less 180 degrees: half a turn about the object's own right
  // axis (the roll of a look rotation with the world's up is 0).
  Vec3 angles = self.eulerAngles();
  angles.x -= 180.f;
  self.setEulerAngles(angles);
}

}  // namespace bm
