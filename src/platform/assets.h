#pragma once
// Shared assets that components point at: materials and object templates.
#include <map>
#include <memory>
#include <string>

#include "platform/math.h"

namespace bm {

class SceneObject;

/// A surface colour (alpha included). Renderers hold lists of shared materials, so changing a
/// material's colour changes every renderer that uses it.
struct Material {
  std::string name;
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  float emission = 0.f;  // 0..1: how much the colour glows regardless of light
};
using MaterialRef = std::shared_ptr<Material>;

/// An object template: a stored object tree, cloned at run time. Never part of the scene.
struct Template {
  std::string name;
  SceneObject* root = nullptr;  // owned by the engine's template store
  explicit operator bool() const { return root != nullptr; }
};

}  // namespace bm
