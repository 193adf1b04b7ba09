#pragma once
// What the renderer draws in one frame: plain data, filled by the caller each frame and read
// once by Renderer::draw. It knows nothing of scene objects; it holds world positions, matrices,
// colours and texts.
//
// Units: world lengths in metres, angles in degrees, times in seconds, screen positions in
// window pixels with (0, 0) at the top-left corner and y growing downwards. Colours are linear
// RGBA in [0, 1]; alpha below 1 means see-through.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/math.h"

namespace bm::draw {

constexpr int kMaxSlots = 4;  // material slots per model instance (see platform/model.h)

/// The camera looks along its own +z, with its +y up and its +x to the right on screen.
struct Camera {
  Vec3 position{0.f, 5.f, -10.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};
  float fovY = 60.f;  // vertical field of view, degrees
  float nearPlane = 0.1f;
  float farPlane = 400.f;
};

struct Sky {
  Vec4 clear{0.53f, 0.81f, 0.98f, 1.f};  // colour at the horizon (and the clear colour)
  bool gradient = true;
  Vec4 top{0.25f, 0.55f, 0.95f, 1.f};  // colour at the top of the screen when gradient is set
  /// Distance fog towards the horizon colour; fogEnd <= fogStart switches it off.
  float fogStart = 120.f;
  float fogEnd = 380.f;
};

struct Light {
  Vec3 direction{-0.35f, -1.f, 0.45f};  // the way the light travels (need not be normalised)
  Vec3 colour{0.74f, 0.71f, 0.64f};
  Vec3 ambient{0.5f, 0.54f, 0.62f};  // light from the sky, added to every surface
  bool shadows = true;
  /// Shadows are drawn in a square of this half-size around the focus point (e.g. the point the
  /// camera looks at); outside it surfaces are lit as if unshadowed.
  Vec3 shadowFocus{0.f};
  float shadowRadius = 22.f;
};

/// One model registered with Renderer::registerModel.
struct ModelInstance {
  int model = -1;
  Mat4 world{1.f};
  std::array<Vec4, kMaxSlots> colours{Vec4(1.f), Vec4(1.f), Vec4(1.f), Vec4(1.f)};
  /// First of the model's part matrices in DrawList::poseMatrices (as evaluatePose gives
  /// them, one per part), or -1 for the model's rest pose. Units in the same pose may share.
  int pose = -1;
  /// Optional cheaper model drawn instead, in its rest pose, when the instance is farther than
  /// lodDistance from the camera. -1 or lodDistance <= 0: never.
  int lodModel = -1;
  float lodDistance = 0.f;
  /// Optional cheapest model, drawn instead of both beyond farDistance (a few pixels tall).
  int farModel = -1;
  float farDistance = 0.f;
  bool castShadow = true;
};

/// A mesh registered with Renderer::registerMesh (the road, the ground ...).
struct MeshInstance {
  int mesh = -1;
  Mat4 world{1.f};
  Vec4 tint{1.f};  // multiplies the vertex colours
  bool castShadow = false;
};

/// A ribbon through world points that always faces the camera (a shot, a trail).
struct Line {
  std::vector<Vec3> points;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Vec4 colour{1.f};
};

/// A burst of particles flying out of `origin` and fading over `lifetime`; it repeats every
/// lifetime for as long as it is in the list. Positions follow only from the fields, so the
/// same burst looks the same on every run.
struct ParticleBurst {
  Vec3 origin{0.f};
  Vec4 colour{1.f, 0.8f, 0.3f, 1.f};
  float age = 0.f;  // seconds since the burst was first shown
  uint32_t seed = 1;
  int count = 24;
  float speed = 4.f;      // metres per second of the fastest particle
  float size = 0.25f;     // starting diameter, metres
  float lifetime = 0.8f;  // seconds
  float gravity = 6.f;    // metres per second squared, pulling the particles down
};

/// A label in the world, centred on `position`, facing the camera or lying in `rotation` (the
/// rule is platform/billboard.h's labelAxes).
struct WorldText {
  Vec3 position{0.f};
  std::string text;   // UTF-8
  float size = 32.f;  // line height: pixels when sizeInPixels, else metres
  bool sizeInPixels = true;
  Vec4 colour{1.f};
  float outline = 0.f;  // outline thickness as a fraction of the line height (0.08 is bold)
  Vec4 outlineColour{0.f, 0.f, 0.f, 1.f};
  bool faceCamera = true;
  Quat rotation{1.f, 0.f, 0.f, 0.f};  // used when faceCamera is false
};

/// A sprite (names as for UiImage) in the world, centred on `position`, `size` metres wide and
/// tall, facing the camera or lying in `rotation` like a WorldText.
struct WorldImage {
  std::string sprite;
  Vec3 position{0.f};
  Vec2 size{1.f};
  Vec4 colour{1.f};
  bool faceCamera = true;
  Quat rotation{1.f, 0.f, 0.f, 0.f};
};

enum class Align { Left, Centre, Right };

/// Screen items, drawn over the world in list order.
struct UiRect {
  Vec2 position{0.f};  // top-left corner, pixels
  Vec2 size{0.f};
  Vec4 colour{1.f};
  float cornerRadius = 0.f;  // pixels
};

/// A sprite drawn from simple shapes by the renderer, tinted by `colour`. Names: "circle",
/// "ring", "rounded", "robot_icon", "skull", "arrow", "star", "plus", "minus", "times",
/// "divide", "bolt", "mine", "soldier", "block", "check". An unknown name draws nothing.
struct UiImage {
  std::string sprite;
  Vec2 position{0.f};  // top-left corner, pixels
  Vec2 size{0.f};
  Vec4 colour{1.f};
};

struct UiText {
  std::string text;    // UTF-8
  Vec2 position{0.f};  // x: left edge, centre or right edge by `align`; y: middle of the line
  float size = 32.f;   // line height, pixels
  Vec4 colour{1.f};
  Align align = Align::Left;
  float outline = 0.f;  // as in WorldText
  Vec4 outlineColour{0.f, 0.f, 0.f, 1.f};
};

using UiItem = std::variant<UiRect, UiImage, UiText>;

struct DrawList {
  Camera camera;
  Vec2 viewport{540.f, 960.f};  // pixels
  Sky sky;
  Light light;
  std::vector<ModelInstance> models;
  std::vector<Mat4> poseMatrices;
  std::vector<MeshInstance> meshes;
  std::vector<Line> lines;
  std::vector<ParticleBurst> particles;
  std::vector<WorldImage> images;  // drawn before the labels, so that a label shows over its icon
  std::vector<WorldText> texts;
  std::vector<UiItem> ui;

  /// Empties the lists, keeping their storage and the camera, sky and light.
  void clearItems() {
    models.clear();
    poseMatrices.clear();
    meshes.clear();
    lines.clear();
    particles.clear();
    images.clear();
    texts.clear();
    ui.clear();
  }
};

}  // namespace bm::draw
