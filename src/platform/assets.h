#pragma once
// Shared assets that components point at: materials, object templates and models.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace bm {

class SceneObject;
struct ModelDef;

/// Templates and models are named by their file in their folder (`<name>.json`), so a name is
/// letters, digits, '-' and '_' only, and never empty: it cannot leave its folder.
inline bool isAssetName(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
    if (!ok) return false;
  }
  return true;
}
/// The reason `name` cannot name a template or model ("template" / "model" as `what`).
inline std::string notAssetName(const std::string& name, const char* what) {
  return "\"" + name + "\" is not a " + what + " name (letters, digits, - and _ only)";
}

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

/// A model (content/models/<name>.json) by name, with its definition as read when the level
/// loaded. Definitions are read once per engine and shared by every renderer that names them.
/// An empty name is no model (`def` null).
struct ModelRef {
  std::string name;
  std::shared_ptr<const ModelDef> def;
  explicit operator bool() const { return def != nullptr; }
};

}  // namespace bm
