#pragma once
// Shared assets that components point at: materials, object templates and models.
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace bm {

class SceneObject;
struct ModelDef;

/// Templates and models are named by their file in their folder (`<name>.json`), so a name is
/// letters, digits, '-' and '_' only, and never empty: it cannot leave its folder.
inline bool isAssetName(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name) {
    bool ok =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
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

/// A renderer's materials, one a slot. Copies share one list (the clones of a robot template,
/// the robots that take the army's look) until one of them changes a slot: that one gets a list
/// of its own.
class MaterialList {
 public:
  MaterialList() = default;
  MaterialList(std::initializer_list<MaterialRef> materials) : MaterialList(std::vector<MaterialRef>(materials)) {}
  MaterialList(std::vector<MaterialRef> materials)
      : list_(materials.empty() ? nullptr : std::make_shared<std::vector<MaterialRef>>(std::move(materials))) {}

  size_t size() const { return list_ ? list_->size() : 0; }
  bool empty() const { return size() == 0; }
  const MaterialRef& operator[](size_t i) const { return (*list_)[i]; }
  const std::vector<MaterialRef>& all() const {
    static const std::vector<MaterialRef> none;
    return list_ ? *list_ : none;
  }
  operator const std::vector<MaterialRef>&() const { return all(); }
  auto begin() const { return all().begin(); }
  auto end() const { return all().end(); }

  /// Puts `m` in slot i (which must exist).
  void set(size_t i, MaterialRef m) { edit()[i] = std::move(m); }
  void push_back(MaterialRef m) { edit().push_back(std::move(m)); }
  /// Puts `m` in slot 0, adding the slot to an empty list (a body drawn dead).
  void setFirst(MaterialRef m) {
    if (empty())
      push_back(std::move(m));
    else
      set(0, std::move(m));
  }
  /// Whether both read one list (copies that neither changed since).
  bool sharesWith(const MaterialList& o) const { return list_ && list_ == o.list_; }

  friend bool operator==(const MaterialList& a, const MaterialList& b) { return a.all() == b.all(); }
  friend bool operator==(const MaterialList& a, const std::vector<MaterialRef>& b) { return a.all() == b; }

 private:
  // A list no copy shares is changed in place.
  std::vector<MaterialRef>& edit() {
    if (!list_ || list_.use_count() > 1) list_ = std::make_shared<std::vector<MaterialRef>>(all());
    return *list_;
  }
  std::shared_ptr<std::vector<MaterialRef>> list_;  // null for none
};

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
