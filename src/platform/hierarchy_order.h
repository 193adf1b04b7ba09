#pragma once
// The live scene components of a few registered types in hierarchy order: depth first from the
// roots, each object's components in the order they were added, the order in which a walk over
// every object and every component meets them. Read from the engine's per-type lists
// (Engine::componentsOfType) and worked out again only when the scene's structure changed
// (Engine::structureChanges), so that a frame that changed nothing visits these components
// alone, however many others the scene holds.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace bm {

class HierarchyOrder {
 public:
  /// `types`: the exact types to keep (a subclass's components are not kept).
  explicit HierarchyOrder(std::vector<const TypeInfo*> types);

  struct Entry {
    Component* component;
    uint32_t kind;  // the index of its type in the constructor's list
  };
  /// Every live scene component of those types, active or not, enabled or not, in hierarchy
  /// order. Valid until the engine's structure next changes.
  const std::vector<Entry>& of(const Engine& engine);
  /// How often the order was worked out so far (the first time included).
  uint64_t rebuilds() const { return rebuilds_; }

 private:
  void rebuild(const Engine& engine);

  std::vector<const TypeInfo*> types_;
  std::vector<Entry> entries_;
  const Engine* engine_ = nullptr;
  uint64_t seen_ = 0;  // the engine's structureChanges() that entries_ was worked out from
  uint64_t rebuilds_ = 0;
  // Scratch, kept between rebuilds: each object's place in the depth-first walk, by its handle
  // slot, and the entries with their sort keys.
  std::vector<uint32_t> rank_;
  std::vector<const SceneObject*> stack_;
  std::vector<std::pair<uint64_t, Entry>> keyed_;
};

}  // namespace bm
