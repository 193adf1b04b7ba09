#pragma once
// The OpenGL renderer: draws a DrawList into the current window. Every GL call of the game is
// in renderer.cpp.
//
// Models are drawn instanced. Every model has one merged mesh (all its parts, each vertex
// tagged with its part); an opaque instance, posed or in its rest pose, is one instance of that
// mesh, its parts placed by matrices read from a pose texture (the rest poses sit at its start,
// the frame's poses after them), so each model costs one call for the posed and one for the
// resting instances. Far instances switch to their cheaper models first. An instance with a
// see-through slot is drawn part by part, after the opaque world, back to front. Shadows come
// from one depth map around the light's focus point. A frame costs a handful of draw calls
// however many robots it holds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/model.h"
#include "platform/render/draw_list.h"
#include "platform/result.h"

namespace bm {

class Window;

/// How edges are smoothed. Msaa draws the world into a multisampled frame buffer and resolves
/// it; when the driver offers no multisampling it falls back to Fxaa, a post-process pass over
/// the finished picture.
enum class AntiAliasing { None, Fxaa, Msaa };

struct MeshVertex {
  Vec3 position{0.f};
  Vec3 normal{0.f, 1.f, 0.f};
  Vec4 colour{1.f};
};

/// A mesh the caller builds once (the road along the track, the ground).
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles, wound so that (b - a) x (c - a) faces out
};

/// What the last draw() cost.
struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;    // all passes, shadow pass included
  int modelsDrawn = 0;      // model instances in view (after culling)
  int modelsLowDetail = 0;  // of which drawn with their low-detail model
  int instances = 0;        // GL instances (parts, whole models) in the main pass
  int shadowInstances = 0;  // GL instances in the shadow pass
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Uses the font at `path` instead of the default (also when called after init).
  void setFontPath(const std::string& path);
  /// Shadow map size in texels (square); only before init. Default 1024.
  void setShadowMapSize(int texels);
  /// Anti-aliasing and, for Msaa, the samples a pixel asked for (0: 4, or fewer when the
  /// driver has fewer); only before init. Default: the platform's for the window's pixel
  /// density (render_defaults.h): Fxaa, the cheapest on a software rasteriser, on the desktop;
  /// in a browser None on screens of two pixels or more a CSS pixel.
  void setAntiAliasing(AntiAliasing mode, int samples = 0);
  /// What init settled on, e.g. "msaa 4x", "fxaa (no multisampling)", "none".
  std::string antiAliasingName() const;
  /// With false no shadows are drawn, whatever the draw list asks for (for measuring).
  void setShadowsAllowed(bool allowed);

  /// Sets up GL state, shaders, meshes, the font and the sprites for the window's current
  /// context (the window must be open), or says why it cannot. A missing font is not a
  /// failure: text is then skipped, with one warning on stderr.
  Result<> init(Window& window);
  void shutdown();

  /// Registers a model's parts (after init); returns its id for ModelInstance::model, or -1
  /// before init.
  int registerModel(const ModelDef& model);
  /// Registers a mesh (after init); returns its id for MeshInstance::mesh, or -1 before init.
  int registerMesh(const MeshData& mesh);

  /// The window's drawable size, used when a DrawList leaves its viewport at zero.
  void resize(int width, int height);
  void draw(const draw::DrawList& list);
  const RenderStats& stats() const { return stats_; }
  /// Waits until the driver has finished every command given so far (for timing the
  /// rasteriser in benchmarks; the game never needs it).
  void finish();
  /// The driver's name for the device it draws with (GL_RENDERER), after init.
  std::string deviceName() const;

  /// The last frame drawn, RGBA8, top row first. Call after draw() and before the window's
  /// swap(), which leaves the back buffer undefined.
  std::vector<uint8_t> readPixels(int& width, int& height);
  /// Writes the last frame drawn to a PNG file, or says why it cannot.
  Result<> writePng(const std::string& path);

  /// Width in pixels of a line of UI text at `size` pixels (0 without a font).
  float textWidth(const std::string& text, float size) const;
  bool hasFont() const;
  /// Whether the sprite atlas has a sprite of this name (after init).
  bool hasSprite(const std::string& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

}  // namespace bm
