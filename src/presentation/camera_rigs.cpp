#include "presentation/camera_rigs.h"

#include "platform/engine.h"

namespace bm {

namespace {
/// Turns `self` so that its forward points at `at`, with the world's up; a point on top of the
/// object leaves it as it is.
void lookAt(SceneObject& self, const Vec3& at) {
  const Vec3 d = at - self.position();
  if (glm::dot(d, d) > 1e-12f) self.setRotation(lookRotation(d, kUp));
}
}  // namespace

// ---- CameraController -----------------------------------------------------------------------

void CameraController::describe(FieldList<CameraController>& f) {
  f.field("player", &CameraController::player)
      .field("cam", &CameraController::cam)
      .field("speed", &CameraController::speed)
      .field("zDistance", &CameraController::zDistance)
      .field("yCoord", &CameraController::yCoord)
      .field("moveOnZ", &CameraController::moveOnZ)
      .field("vel", &CameraController::vel)
      .field("smoothTime", &CameraController::smoothTime)
      .field("distanceZ", &CameraController::distanceZ)
      .field("offset", &CameraController::offset)
      .field("distance", &CameraController::distance)
      .field("playerPrevPos", &CameraController::playerPrevPos)
      .field("playerMoveDir", &CameraController::playerMoveDir)
      .validate(&CameraController::check);
}

Result<> CameraController::check() const {
  const SceneObject* p = player;
  if (p && p->childCount() == 0)
    return refusal("player \"" + p->path() + "\" has no child: its child 0 is the point the camera looks at");
  return {};
}

SceneObject* CameraController::lookAtPoint() const {
  const SceneObject* p = player;
  return p && p->childCount() > 0 ? p->child(0) : nullptr;
}

void CameraController::onStart() {
  const SceneObject* p = player;
  if (!p) return;  // idles, as every frame after
  offset = object()->position() - p->position();
  distance = glm::length(offset);
  playerPrevPos = p->position();
}

void CameraController::onLateUpdate() {
  const SceneObject* p = player;
  SceneObject* point = lookAtPoint();
  if (!point) return;
  playerMoveDir = p->position() - playerPrevPos;
  // A player that has not moved leaves the camera alone; its previous position is kept, so a
  // slow drift adds up over frames until it counts.
  if (glm::dot(playerMoveDir, playerMoveDir) < 1e-10f) return;
  playerMoveDir = glm::normalize(playerMoveDir);
  const Vec3 at = point->position();
  Vec3 placed = at - distance * playerMoveDir;
  // The player's own height comes on top of the look-at point's, not instead of it.
  placed.y += p->position().y + yCoord;
  SceneObject& self = *object();
  self.setPosition(placed);
  lookAt(self, at);
  playerPrevPos = p->position();
}

// ---- CameraFollow ---------------------------------------------------------------------------

void CameraFollow::describe(FieldList<CameraFollow>& f) {
  f.field("target", &CameraFollow::target)
      .field("player", &CameraFollow::player)
      .field("camTransform", &CameraFollow::camTransform)
      .field("offset", &CameraFollow::offset)
      .field("smoothTime", &CameraFollow::smoothTime, atLeast(0))
      .field("velocity", &CameraFollow::velocity)
      .field("isStart", &CameraFollow::isStart)
      .operation("OnFinish", &CameraFollow::OnFinish)
      .operation("Reset", &CameraFollow::Reset);
}

void CameraFollow::onLateUpdate() {
  if (!isStart) return;
  const SceneObject* t = target;
  const SceneObject* p = player;
  SceneObject* c = camTransform;
  if (!t || !p || !c) return;
  const Vec3 goal{c->position().x, c->position().y, t->position().z + offset.z};
  // The spring starts from the rig's own object; with the rig on the camera itself (the usual
  // set-up) that is the camera, which then keeps its x and y and lags behind along z.
  c->setPosition(smoothDamp(object()->position(), goal, velocity, smoothTime, Time::deltaTime()));
  c->setRotation(p->rotation());
}

void CameraFollow::Reset() {
  if (SceneObject* c = camTransform) c->setPositionAndRotation(Vec3{0.f}, Quat{1.f, 0.f, 0.f, 0.f});
  velocity = Vec3{0.f};
}

// ---- CameraMovement -------------------------------------------------------------------------

void CameraMovement::describe(FieldList<CameraMovement>& f) {
  f.field("target", &CameraMovement::target)
      .field("distance", &CameraMovement::distance)
      .field("height", &CameraMovement::height)
      .field("rotationDamping", &CameraMovement::rotationDamping, atLeast(0))
      .field("heightDamping", &CameraMovement::heightDamping, atLeast(0));
}

void CameraMovement::onLateUpdate() {
  const SceneObject* t = target;
  if (!t) return;
  SceneObject& self = *object();
  const float dt = Time::deltaTime();
  const Vec3 at = t->position();
  const float wantedAngle = t->eulerAngles().y;
  const float wantedHeight = at.y + height;
  const float angle = lerpAngle(self.eulerAngles().y, wantedAngle, rotationDamping * dt);
  const float h = lerp(self.position().y, wantedHeight, heightDamping * dt);
  Vec3 placed = at - (quatFromEuler({0.f, angle, 0.f}) * kForward) * distance;
  placed.y = h;
  self.setPosition(placed);
  lookAt(self, at);
}

}  // namespace bm
