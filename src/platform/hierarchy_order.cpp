#include "platform/hierarchy_order.h"

#include <algorithm>

#include "platform/assert.h"

namespace bm {

HierarchyOrder::HierarchyOrder(std::vector<const TypeInfo*> types) : types_(std::move(types)) {}

const std::vector<HierarchyOrder::Entry>& HierarchyOrder::of(const Engine& engine) {
  if (rebuilds_ == 0 || engine_ != &engine || seen_ != engine.structureChanges()) rebuild(engine);
  return entries_;
}

void HierarchyOrder::rebuild(const Engine& engine) {
  engine_ = &engine;
  seen_ = engine.structureChanges();
  ++rebuilds_;
  // Number the objects depth first, in hierarchy order. Every object that carries a scene
  // component is reached: scene objects are roots or children of scene objects.
  uint32_t next = 0;
  stack_.assign(engine.roots().rbegin(), engine.roots().rend());
  while (!stack_.empty()) {
    const SceneObject* o = stack_.back();
    stack_.pop_back();
    if (o->slot() >= rank_.size()) rank_.resize(o->slot() + 1 + rank_.size() / 2);
    rank_[o->slot()] = next++;
    const ChildList& children = o->children();
    for (size_t i = children.size(); i-- > 0;) stack_.push_back(children[i]);
  }
  // Sort by (the object's place, the component's place on its object).
  keyed_.clear();
  for (uint32_t kind = 0; kind < types_.size(); ++kind) {
    for (Component* c : engine.componentsOfType(*types_[kind])) {
      const SceneObject& o = *c->object();
      const ComponentList& list = o.components();
      const auto at = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
      BM_ASSERT(at != list.end() && o.slot() < rank_.size(), "a component missing from its type's list");
      const uint64_t key = (static_cast<uint64_t>(rank_[o.slot()]) << 24) | static_cast<uint64_t>(at - list.begin());
      keyed_.push_back({key, Entry{c, kind}});
    }
  }
  std::sort(keyed_.begin(), keyed_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  entries_.clear();
  for (const auto& k : keyed_) entries_.push_back(k.second);
}

}  // namespace bm
