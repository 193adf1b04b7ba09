#pragma once
// The UI's sprites, drawn from simple shapes in code at start-up into one greyscale atlas
// (coverage 0..255), tinted when drawn.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace bm::render {

struct SpriteAtlas {
  int cell = 0;  // pixels per sprite, square
  int columns = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height, row 0 at the top
  std::vector<std::string> names;

  /// Index of the sprite, or -1.
  int find(std::string_view name) const;
  /// Texture coordinates (u0, v0, u1, v1) of sprite i, v0 at its top.
  Vec4 uv(int i) const;
};

/// Builds every sprite at `cell` pixels square.
SpriteAtlas buildSprites(int cell = 128);

}  // namespace bm::render
