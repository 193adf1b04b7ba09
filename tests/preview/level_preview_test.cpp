// The level preview, read back from its PNG: the road where the track runs, each gate in its
// own colour where it stands, the ground off the road.
#include "app/level_preview.h"

#include <gtest/gtest.h>

#include <glm/gtx/string_cast.hpp>

#include "platform/canvas2d.h"
#include "platform/output_file.h"
#include "scratch_file.h"

namespace bm::test {
namespace {

const std::string kData = BOTMARCH_TEST_DATA_DIR "/check";

Vec4 hexColour(uint32_t rgb) {
  return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, 1.f};
}

TEST(LevelPreview, DrawsRoadGatesAndGroundWhereTheLevelHasThem) {
  Result<LevelPicture> picture = previewLevel(kData + "/base.json", kData);
  ASSERT_TRUE(picture.ok()) << picture.message();
  const std::string file = scratchFile("base.png");
  ASSERT_TRUE(writeOutputFile(file, picture->png).ok());
  Result<Picture> png = readPng(file);
  ASSERT_TRUE(png.ok()) << png.message();
  EXPECT_GT(png->height, png->width) << "the track runs up a portrait page";

  // The fixture: a straight track along z from 0 to 200, road 11 wide; "Wall 1" at z 50 with
  // its gates 3.1 either side of the middle, the left one adding (good for the player, the
  // template's #3dff7a), the right one dividing (bad, #ff4a4a); ground 60 wide.
  struct Spot {
    const char* what;
    Vec3 world;
    Vec4 colour;
  };
  const Spot spots[] = {
      {"road beside the middle line", {2.5f, 0.f, 30.f}, preview::kRoad},
      {"road near the finish", {-3.f, 0.f, 185.f}, preview::kRoad},
      {"good gate", {-3.1f, 0.f, 50.f}, hexColour(0x3dff7a)},
      {"bad gate", {3.1f, 0.f, 50.f}, hexColour(0xff4a4a)},
      {"ground off the road", {-15.f, 0.f, 90.f}, preview::kGround},
  };
  for (const Spot& s : spots) {
    const Vec2 at = picture->view(s.world);
    ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < png->width && at.y < png->height) << s.what;
    const Vec4 got = png->at(static_cast<int>(at.x), static_cast<int>(at.y));
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(got[k], s.colour[k], 0.02f) << s.what << " at " << glm::to_string(at) << ": " << glm::to_string(got);
  }
}

}  // namespace
}  // namespace bm::test
