#pragma once
// How labels and images in the world lie: facing the camera, or in their object's rotation.
//
// A label lies in a plane given by two unit vectors in world space: `right`, the way its text
// runs as it is read, and `up`, the way the tops of its letters point.
//
// Facing the camera, these are the camera's own right and up: the label always reads upright.
//
// In its object's rotation, the label lies in the object's x-y plane with its text running
// along the object's -x axis and its top towards the object's -y axis; it reads correctly from
// the object's -z side (its back), as seen by a viewer whose up is the object's down. That is
// the way a look-at-camera rig leaves an object: its forward turned towards the camera, then
// half a turn about its own right axis, so that its forward points away from the camera and
// its up points down. A label on such an object reads as if it faced the camera; seen from
// the other side it reads mirrored. An object that a level places by hand for a camera looking
// along +z with +y up (the runner camera) takes the rotation [0, 0, 180].
#include <array>

#include "platform/math.h"

namespace bm {

struct LabelAxes {
  Vec3 right{1.f, 0.f, 0.f};  // unit: the way the text runs
  Vec3 up{0.f, 1.f, 0.f};     // unit: the way the label's top points
};

/// The plane of a label: the camera's right and up when `faceCamera`, else the one that
/// `objectRotation` gives (see above).
LabelAxes labelAxes(bool faceCamera, const Quat& objectRotation, const Vec3& cameraRight, const Vec3& cameraUp);

/// Corners of a label `size.x` wide and `size.y` tall (world units) centred on `centre`, in
/// the order bottom-left, bottom-right, top-right, top-left as the label is read.
std::array<Vec3, 4> labelCorners(const Vec3& centre, const Vec2& size, const LabelAxes& axes);

}  // namespace bm
