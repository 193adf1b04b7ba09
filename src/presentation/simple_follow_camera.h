#pragma once
// SimpleFollowCamera: keeps its object (the camera) behind and above a target, turning with
// the target's heading (yaw only) and looking at a point ahead of it. A plain rig that stands
// in until the level's camera rigs are built.
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace bm {

class SimpleFollowCamera : public Component {
 public:
  static constexpr const char* kTypeName = "SimpleFollowCamera";
  Ref<SceneObject> target;
  Vec3 offset{0.f, 9.f, -11.f};  // camera position in the target's yaw frame, world units
  Vec3 lookAt{0.f, 0.f, 5.f};    // point looked at, in the same frame
  float followSpeed = 6.f;       // blend rate towards the wanted position, per second

  static void describe(FieldList<SimpleFollowCamera>& f) {
    f.field("target", &SimpleFollowCamera::target, kRequired)
        .field("offset", &SimpleFollowCamera::offset)
        .field("lookAt", &SimpleFollowCamera::lookAt)
        .field("followSpeed", &SimpleFollowCamera::followSpeed);
  }
  void onStart() override;
  void onLateUpdate() override;

 private:
  void place(float blend);
};

}  // namespace bm
