#pragma once
// Fitting the view to the screen, and turning objects towards the camera.
//
// FovManager: sets the main camera's vertical field of view once, before its first frame, from
// the shape of the screen: the taller the screen, the wider the view (see SetSize). A later
// change of the screen's size leaves the view as it is.
//
// ChaseCameraFit (ours): once, before its first frame and after the FovManager on the same
// object, scales its CameraMovement's `distance` and `height` (and the camera's own height
// above the rig's target) so that the view at the target is as wide, in world units, as it is
// on the reference screen: a landscape window, whose field of view FovManager sets to 55
// degrees vertically and so sees far wider than a portrait phone, brings the camera closer.
// The scale is clamped to [minScale, maxScale] so that a very wide window does not push the
// camera into the army.
//
// LookAtCamera: every frame, turns its object so that its forward points at the main camera
// (with the world's up), then half a turn about its own right axis: its forward then points
// away from the camera and its up points down. Labels built for it are WorldText/WorldImage
// with faceCamera false, which read correctly in exactly that orientation (platform/billboard.h).
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "presentation/camera_rigs.h"

namespace bm {

class FovManager : public Component {
 public:
  static constexpr const char* kTypeName = "FovManager";
  /// The level's screen fit, set on creation; nothing reads it.
  static inline EngineInstance<FovManager> instance;
  float aspectRatio = 0.f;  // screen width / screen height, in pixels

  static void describe(FieldList<FovManager>& f);

  void onCreate() override;
  void onStart() override;
  /// Sets the main camera's field of view from aspectRatio, compared in double precision:
  /// up to 0.49 gives 75 degrees, up to 0.51 gives 70, below 0.7 gives 60, else 55. Without a
  /// main camera it does nothing.
  void SetSize();

 private:
  void measure();
};

class ChaseCameraFit : public Component {
 public:
  static constexpr const char* kTypeName = "ChaseCameraFit";
  Ref<CameraMovement> rig;            // the rig whose distance and height are scaled
  float referenceAspect = 0.5625f;    // width / height of the screen the level was framed on
  float referenceFieldOfView = 60.f;  // its vertical field of view, degrees
  float minScale = 0.5f;
  float maxScale = 1.5f;
  float scale = 1.f;  // the scale applied (1 until it has run)

  static void describe(FieldList<ChaseCameraFit>& f);
  Result<> check() const;

  void onStart() override;
};

class LookAtCamera : public Component {
 public:
  static constexpr const char* kTypeName = "LookAtCamera";
  void onUpdate() override;
};

}  // namespace bm
