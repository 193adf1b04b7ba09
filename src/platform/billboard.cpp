#include "platform/billboard.h"

namespace bm {

LabelAxes labelAxes(bool faceCamera, const Quat& objectRotation, const Vec3& cameraRight, const Vec3& cameraUp) {
  if (faceCamera) return {cameraRight, cameraUp};
  // The object's x and y reversed: the look-at-camera rig's half turn about the right axis
  // leaves the object's up pointing down and its right pointing to the viewer's left.
  return {objectRotation * -kRight, objectRotation * -kUp};
}

std::array<Vec3, 4> labelCorners(const Vec3& centre, const Vec2& size, const LabelAxes& axes) {
  const Vec3 r = axes.right * (0.5f * size.x), u = axes.up * (0.5f * size.y);
  return {centre - r - u, centre + r - u, centre + r + u, centre - r + u};
}

}  // namespace bm
