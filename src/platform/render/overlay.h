#pragma once
// Camera-facing, world-placed and screen geometry built on the CPU each frame: the sky
// gradient, lines, particles, world images and labels, and the UI. No GL here; the renderer
// uploads the vertices and draws them with its overlay shader, whose mode (params.x) picks flat
// colour (0), distance-field text (1), sprite coverage (2) or a rounded rectangle (3).
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/render/draw_list.h"

namespace bm::render {

class Font;
struct SpriteAtlas;

struct OverlayVertex {
  float pos[3];
  float uv[2];
  uint8_t colour[4];
  uint8_t colour2[4];  // outline colour of text
  float params[4];
};

/// Where the world overlay is seen from.
struct OverlayView {
  Vec3 position{0.f};
  Vec3 right{1.f, 0.f, 0.f}, up{0.f, 1.f, 0.f}, forward{0.f, 0.f, 1.f};
  float nearPlane = 0.1f;
  float tanHalfFovY = 0.577f;
  float viewportHeight = 960.f;  // pixels
};

/// The gradient from `top` at the top of the screen to `horizon` at its middle, as a quad in
/// clip space at the far plane (so that the depth test leaves it only the uncovered pixels).
void addSky(std::vector<OverlayVertex>& out, const Vec4& horizon, const Vec4& top);
void addLine(std::vector<OverlayVertex>& out, const draw::Line& line, const OverlayView& view);
/// The particles of a burst at its current age. Everything about a particle follows from the
/// burst's seed and the particle's index, so a burst looks the same on every run.
void addParticles(std::vector<OverlayVertex>& out, const draw::ParticleBurst& burst, const OverlayView& view,
                  const SpriteAtlas& sprites);
/// A label or an image facing the camera, or in its own rotation (platform/billboard.h).
void addWorldText(std::vector<OverlayVertex>& out, const draw::WorldText& text, const OverlayView& view,
                  const Font& font);
void addWorldImage(std::vector<OverlayVertex>& out, const draw::WorldImage& image, const SpriteAtlas& sprites,
                   const OverlayView& view);
/// Screen items in window pixels, in list order.
void addUi(std::vector<OverlayVertex>& out, const std::vector<draw::UiItem>& items, const Font& font,
           const SpriteAtlas& sprites);

}  // namespace bm::render
