#pragma once
// The level preview: a loaded level drawn from above on a 2D canvas, the track running up the
// page: ground, road, start and finish, gates with their signs and values in the gates' own
// colours, strays, mines, obstacles, barriers, soldiers and tanks, a title and a legend.
#include <string>

#include "platform/json_file.h"
#include "platform/math.h"

namespace bm {

class Engine;

/// How the world lies on the page: x to the right, z up the page, `scale` pixels a unit.
struct PageView {
  float minX = 0.f, maxZ = 0.f, scale = 1.f;  // the world's left and far edges
  float left = 0.f, top = 0.f;                // where they are on the page
  Vec2 operator()(const Vec3& p) const { return {left + (p.x - minX) * scale, top + (maxZ - p.z) * scale}; }
  float px(float units) const { return units * scale; }
};

struct LevelPicture {
  std::string png;  // the bytes of the PNG file
  PageView view;    // where the level's points are in it
};

/// The picture's own colours (the gates bring theirs).
namespace preview {
inline const Vec4 kBackground{0x3c / 255.f, 0x52 / 255.f, 0x33 / 255.f, 1.f};  // beyond the ground
inline const Vec4 kGround{0x86 / 255.f, 0xc2 / 255.f, 0x60 / 255.f, 1.f};
inline const Vec4 kRoad{0xd3 / 255.f, 0xd7 / 255.f, 0xdf / 255.f, 1.f};
}  // namespace preview

/// The picture of the level loaded into `engine`; `title` heads it.
Result<LevelPicture> drawLevelPreview(Engine& engine, const std::string& title);

/// Loads `level` (a level file, or a number in the level list) as a run does and draws it, the
/// level's name as the title; or the load's error (file, place, reason).
Result<LevelPicture> previewLevel(const std::string& level, const std::string& contentDir);

}  // namespace bm
