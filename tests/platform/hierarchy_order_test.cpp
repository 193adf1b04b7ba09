// The engine's per-type component lists and the hierarchy order kept from them: after every
// kind of change to the scene the order is the one a walk over every object and component
// gives, and a frame that changed nothing keeps it without working it out again.
#include "platform/hierarchy_order.h"

#include <functional>

#include "test_support.h"

namespace bm::test {
namespace {

class HierarchyOrderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto& r = ComponentRegistry::instance();
    types = {&r.ensure<MeshRenderer>(), &r.ensure<WorldText>(), &r.ensure<Recorder>()};
  }
  /// What a walk over the whole scene meets of the kept types, in its order.
  std::vector<Component*> walked() const {
    std::vector<Component*> out;
    engine.forEachObject([&](SceneObject& o) {
      for (auto& c : o.components())
        if (std::find(types.begin(), types.end(), &c->type()) != types.end()) out.push_back(c.get());
    });
    return out;
  }
  std::vector<Component*> kept(HierarchyOrder& order) const {
    std::vector<Component*> out;
    for (const auto& e : order.of(engine)) {
      EXPECT_EQ(types[e.kind], &e.component->type());
      out.push_back(e.component);
    }
    return out;
  }
  std::vector<const TypeInfo*> types;
};

// Each change is made on a scene of two trees whose order differs from the order in which
// their objects and components were made; the kept order must follow every one of them.
TEST_F(HierarchyOrderTest, FollowsEveryChangeToTheScene) {
  SceneObject* a = engine.createObject("A");
  SceneObject* b = engine.createObject("B");
  SceneObject* a1 = engine.createObject("A1", a);
  SceneObject* b1 = engine.createObject("B1", b);
  b1->addComponent<WorldText>();
  b1->addComponent<Linker>();  // not kept
  b1->addComponent<MeshRenderer>();
  a1->addComponent<Recorder>();
  a->addComponent<MeshRenderer>();
  b->addComponent<SkinnedMeshRenderer>();  // a subclass of a kept type: not kept
  SceneObject* proto = engine.createPrototype("Proto");
  proto->addComponent<MeshRenderer>();  // a template's: not kept
  engine.createPrototype("Part", proto)->addComponent<WorldText>();

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"as built", [] {}},
      {"a child moved to another parent", [&] { a1->setParent(b1); }},
      {"a top-level object moved under another", [&] { a->setParent(b); }},
      {"an object made top-level again", [&] { a->setParent(nullptr); }},
      {"a component added to an object in the middle", [&] { b->addComponent<WorldText>(); }},
      {"a new object among others", [&] { engine.createObject("B2", b)->addComponent<Recorder>(); }},
      {"a template cloned", [&] { engine.instantiate(*proto, a); }},
      {"a clone made while creation is held",
       [&] {
         engine.holdCreation();
         engine.instantiate(*proto, b1);
         engine.releaseCreation();
       }},
      {"an object destroyed with its subtree",
       [&] {
         engine.destroy(b1);
         run(1);
       }},
  };
  HierarchyOrder order(types);
  for (const Change& c : changes) {
    c.make();
    EXPECT_EQ(kept(order), walked()) << c.what;
  }
  EXPECT_EQ(order.rebuilds(), std::size(changes));
  // B (its text, B2's recorder), then A (its renderer, its clone's renderer and text).
  EXPECT_EQ(kept(order).size(), 5u);
}

TEST_F(HierarchyOrderTest, FramesThatChangeNoStructureKeepTheOrder) {
  SceneObject* a = engine.createObject("A");
  SceneObject* b = engine.createObject("B", a);
  b->addComponent<MeshRenderer>();
  auto* text = a->addComponent<WorldText>();
  HierarchyOrder order(types);
  EXPECT_EQ(kept(order), walked());
  // Moving, switching off and on, disabling and frames are not changes of the structure.
  a->setPosition({1, 2, 3});
  b->setActive(false);
  text->setEnabled(false);
  run(3);
  b->setActive(true);
  EXPECT_EQ(kept(order), walked());
  EXPECT_EQ(order.rebuilds(), 1u);
  // Another engine's scene is another order, whatever its count of changes.
  Engine other;
  other.createObject("X")->addComponent<Recorder>();
  EXPECT_EQ(order.of(other).size(), 1u);
  EXPECT_EQ(order.rebuilds(), 2u);
}

TEST_F(HierarchyOrderTest, PerTypeListsHoldTheLiveComponentsInTheOrderAdded) {
  const TypeInfo& renderer = ComponentRegistry::instance().ensure<MeshRenderer>();
  SceneObject* top = engine.createObject("Top");
  SceneObject* gone = engine.createObject("Gone", top);
  auto* first = engine.createObject("Late")->addComponent<MeshRenderer>();
  auto* second = gone->addComponent<MeshRenderer>();
  auto* third = top->addComponent<MeshRenderer>();
  EXPECT_EQ(engine.componentsOfType(renderer), (std::vector<Component*>{first, second, third}));
  engine.destroy(gone);
  run(1);
  EXPECT_EQ(engine.componentsOfType(renderer), (std::vector<Component*>{first, third}));
  EXPECT_TRUE(engine.componentsOfType(ComponentRegistry::instance().ensure<Spawner>()).empty());
}

}  // namespace
}  // namespace bm::test
