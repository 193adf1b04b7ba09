// Scene objects, the frame loop's calls, cloning and level loading.
#include <set>

#include "platform/dump.h"
#include "test_support.h"

namespace bm::test {
namespace {

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

using SceneTest = EngineTest;

/// The dumped object that a reference of the dump names; fails the test unless exactly one has that id.
const json& follow(const json& scene, const json& ref) {
  static const json none;
  const json* found = nullptr;
  int matches = 0;
  for (const json& o : scene["objects"])
    if (o["id"] == ref) {
      found = &o;
      ++matches;
    }
  EXPECT_EQ(matches, 1) << "objects with the id " << ref;
  return matches == 1 ? *found : none;
}

TEST_F(SceneTest, TransformHierarchyAndDirections) {
  SceneObject* parent = engine.createObject("P");
  parent->setPosition({10, 0, 0});
  parent->setEulerAngles({0, 90, 0});
  parent->setLocalScale({2, 2, 2});
  SceneObject* child = engine.createObject("C", parent);
  child->setLocalPosition({0, 0, 1});
  // A yaw of 90 turns forward (+z) onto +x; the parent's scale doubles the offset.
  expectNear(parent->forward(), {1, 0, 0});
  expectNear(parent->right(), {0, 0, -1});
  expectNear(child->position(), {12, 0, 0});
  expectNear(child->lossyScale(), {2, 2, 2});
  // Moving the parent moves the child.
  parent->setPosition({0, 5, 0});
  expectNear(child->position(), {2, 5, 0});
  // Setting a world position under a parent stores the matching local one.
  child->setPosition({0, 5, 4});
  expectNear(child->localPosition(), {-2, 0, 0});
  EXPECT_EQ(parent->childCount(), 1);
  EXPECT_EQ(parent->child(0), child);
}

// A chain of turned, unevenly scaled objects: each world matrix is its parent's times
// translate * rotate * scale, entry by entry as the general matrix product gives it.
TEST_F(SceneTest, WorldMatricesAreTheProductsOfTheChain) {
  struct Local {
    Vec3 pos, euler, scale;
  };
  const Local kChain[] = {{{10.f, -2.f, 3.5f}, {0.f, 90.f, 0.f}, {2.f, 2.f, 2.f}},
                          {{0.f, 1.f, -4.f}, {30.f, -45.f, 10.f}, {1.f, 0.5f, 3.f}},
                          {{-0.f, 0.25f, 7.f}, {-80.f, 120.f, 45.f}, {-1.f, 2.f, 0.75f}},
                          {{1e-3f, 0.f, -0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}}};
  SceneObject* parent = nullptr;
  Mat4 expected(1.f);
  for (const Local& l : kChain) {
    SceneObject* o = engine.createObject("O", parent);
    o->setLocalPosition(l.pos);
    o->setLocalEulerAngles(l.euler);
    o->setLocalScale(l.scale);
    expected = expected *
               (glm::translate(Mat4(1.f), l.pos) * glm::mat4_cast(o->localRotation()) * glm::scale(Mat4(1.f), l.scale));
    const Mat4& world = o->localToWorld();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(world[c][r], expected[c][r], 1e-4f) << "column " << c << ", row " << r;
    // The position is the product's to the bit (the dump shows it).
    EXPECT_EQ(o->position(), Vec3(expected[3]));
    parent = o;
  }
}

TEST_F(SceneTest, InactiveSubtreesFollowTheirMovedAncestors) {
  // Moving an object does not mark its inactive children for a new world transform; reading
  // one, or activating it, must still give the moved place, at every depth below.
  SceneObject* root = engine.createObject("Root");
  SceneObject* robot = engine.createObject("Robot", root);
  SceneObject* effect = engine.createObject("Effect", robot);
  SceneObject* spark = engine.createObject("Spark", effect);
  effect->setLocalPosition({0, 1, 0});
  spark->setLocalPosition({0, 0, 1});
  effect->setActive(false);
  expectNear(spark->position(), {0, 1, 1});  // every world transform computed and clean
  root->setPosition({5, 0, 0});
  expectNear(robot->position(), {5, 0, 0});
  expectNear(spark->position(), {5, 1, 1});  // read inactive, the deepest first
  expectNear(effect->position(), {5, 1, 0});
  root->setPosition({7, 0, 0});
  robot->setLocalPosition({0, 0, 2});
  expectNear(robot->position(), {7, 0, 2});
  effect->setActive(true);  // read only once active
  expectNear(spark->position(), {7, 1, 3});
  expectNear(effect->position(), {7, 1, 2});
  // An inactive object moved under a new parent, and the parent moved after it.
  effect->setActive(false);
  SceneObject* other = engine.createObject("Other");
  effect->setParent(other, false);
  other->setPosition({0, 10, 0});
  expectNear(effect->position(), {0, 11, 0});
  other->setPosition({0, 20, 0});
  effect->setActive(true);
  expectNear(spark->position(), {0, 21, 1});
}

TEST_F(SceneTest, WorldTransformsAreCheckedUpTheWholeChainWhenRead) {
  // A cached world transform is current while its own local transform and every ancestor's
  // are unchanged since it was computed; each case changes one link and reads the bottom.
  struct ChainCase {
    const char* name;
    void (*change)(SceneObject& top, SceneObject& middle, SceneObject& bottom, SceneObject& other);
    Vec3 expected;
  };
  const ChainCase cases[] = {
      {"top moved",
       [](SceneObject& t, SceneObject&, SceneObject&, SceneObject&) {
         t.setPosition({10, 0, 0});
       },
       {10, 2, 3}},
      {"top moved twice",
       [](SceneObject& t, SceneObject&, SceneObject&, SceneObject&) {
         t.setPosition({10, 0, 0});
         t.setPosition({20, 0, 0});
       },
       {20, 2, 3}},
      {"top turned",
       [](SceneObject& t, SceneObject&, SceneObject&, SceneObject&) {
         t.setEulerAngles({0, 90, 0});
       },
       {4, 2, 0}},
      {"middle scaled",
       [](SceneObject&, SceneObject& m, SceneObject&, SceneObject&) {
         m.setLocalScale({2, 2, 2});
       },
       {1, 2, 6}},
      {"bottom moved",
       [](SceneObject&, SceneObject&, SceneObject& b, SceneObject&) {
         b.setLocalPosition({0, 0, 4});
       },
       {1, 2, 4}},
      // The new parent's world transform was computed as often as the old one's: only the
      // move to it, not the count, can tell the cache is stale.
      {"middle put under a twin",
       [](SceneObject&, SceneObject& m, SceneObject&, SceneObject& o) { m.setParent(&o, false); },
       {-1, 7, 3}},
      {"top's parent set",
       [](SceneObject& t, SceneObject&, SceneObject&, SceneObject& o) { t.setParent(&o, false); },
       {0, 7, 3}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* top = engine.createObject("Top");
    SceneObject* middle = engine.createObject("Middle", top);
    SceneObject* bottom = engine.createObject("Bottom", middle);
    SceneObject* other = engine.createObject("Other");
    top->setPosition({1, 0, 0});
    middle->setLocalPosition({0, 2, 0});
    bottom->setLocalPosition({0, 0, 3});
    other->setPosition({-1, 5, 0});
    expectNear(bottom->position(), {1, 2, 3});
    expectNear(other->position(), {-1, 5, 0});
    c.change(*top, *middle, *bottom, *other);
    expectNear(bottom->position(), c.expected);
    engine.destroy(top);
    engine.destroy(other);
  }
}

TEST_F(SceneTest, EulerAnglesRoundTrip) {
  for (Vec3 e : {Vec3{0, 45, 0}, Vec3{30, 0, 0}, Vec3{0, 0, 20}, Vec3{10, 200, 30}, Vec3{350, 10, 5}}) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    expectNear(eulerFromQuat(quatFromEuler(e)), e, 1e-3f);
  }
}

TEST_F(SceneTest, ReparentingKeepsWorldPositionAndRotation) {
  SceneObject* a = engine.createObject("A");
  a->setPosition({1, 2, 3});
  a->setEulerAngles({0, 30, 0});
  SceneObject* b = engine.createObject("B");
  b->setPosition({-4, 0, 7});
  b->setEulerAngles({0, -60, 0});
  b->setLocalScale({0.5f, 0.5f, 0.5f});
  a->setParent(b);
  expectNear(a->position(), {1, 2, 3});
  expectNear(a->eulerAngles(), {0, 30, 0}, 1e-3f);
  expectNear(a->lossyScale(), {1, 1, 1});
  EXPECT_EQ(engine.roots().size(), 1u);
  a->setParent(nullptr);
  expectNear(a->position(), {1, 2, 3});
  EXPECT_EQ(engine.roots().size(), 2u);
  // Without keeping the world values the local ones stay.
  a->setLocalPosition({1, 0, 0});
  a->setParent(b, false);
  expectNear(a->localPosition(), {1, 0, 0});
}

TEST_F(SceneTest, ActiveInHierarchyFollowsAncestors) {
  SceneObject* root = engine.createObject("Root");
  SceneObject* mid = engine.createObject("Mid", root);
  SceneObject* leaf = engine.createObject("Leaf", mid);
  auto* rec = leaf->addComponent<Recorder>();
  rec->label = "leaf";
  callLog().clear();
  root->setActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_TRUE(leaf->activeSelf());
  leaf->setActive(false);
  root->setActive(true);
  EXPECT_FALSE(leaf->activeInHierarchy());
  leaf->setActive(true);
  EXPECT_EQ(callLog(), (std::vector<std::string>{"leaf:disable", "leaf:enable"}));
}

TEST_F(SceneTest, CallsFollowTheFrameOrderAndSkipInactiveAndDisabled) {
  SceneObject* o = engine.createObject("O");
  auto* rec = o->addComponent<Recorder>();
  EXPECT_EQ(callLog(), (std::vector<std::string>{"r:create", "r:enable"}));
  callLog().clear();
  run(2);
  EXPECT_EQ(callLog(), (std::vector<std::string>{"r:start", "r:update", "r:late", "r:update", "r:late"}));
  callLog().clear();
  rec->setEnabled(false);
  run(1);
  EXPECT_EQ(callLog(), (std::vector<std::string>{"r:disable"}));
  // A component added to an inactive object gets its creation call when the object is activated.
  SceneObject* hidden = engine.createObject("Hidden");
  hidden->setActive(false);
  auto* late = hidden->addComponent<Recorder>();
  late->label = "late";
  callLog().clear();
  run(1);
  EXPECT_TRUE(callLog().empty());
  hidden->setActive(true);
  run(1);
  EXPECT_EQ(callLog(),
            (std::vector<std::string>{"late:create", "late:enable", "late:start", "late:update", "late:late"}));
}

TEST_F(SceneTest, PerFrameCallsSwitchedOffAreSkippedAndComeBackInTheirPlace) {
  std::vector<Recorder*> r;
  for (const char* name : {"a", "b", "c"}) {
    r.push_back(engine.createObject(name)->addComponent<Recorder>());
    r.back()->label = name;
  }
  auto updatesOfOneFrame = [&] {
    callLog().clear();
    run(1);
    std::vector<std::string> u;
    for (const auto& e : callLog())
      if (e.ends_with(":update")) u.push_back(e);
    return u;
  };
  using L = std::vector<std::string>;
  EXPECT_EQ(updatesOfOneFrame(), (L{"a:update", "b:update", "c:update"}));
  r[1]->setUpdateCalls(false);
  r[2]->setUpdateCalls(false);
  EXPECT_FALSE(r[1]->updateCalls());
  EXPECT_EQ(updatesOfOneFrame(), (L{"a:update"}));
  r[2]->setUpdateCalls(true);
  EXPECT_EQ(updatesOfOneFrame(), (L{"a:update", "c:update"}));
  // Destroying one before them keeps each switch with its component.
  engine.destroy(r[0]->object());
  run(1);
  EXPECT_EQ(updatesOfOneFrame(), (L{"c:update"}));
  r[1]->setUpdateCalls(true);
  EXPECT_TRUE(r[1]->updateCalls());
  EXPECT_EQ(updatesOfOneFrame(), (L{"b:update", "c:update"}));
}

TEST_F(SceneTest, LevelLoadGivesEveryCreationCallBeforeAnyStart) {
  Result<> loaded = loadLevelText(R"({"objects": [
      {"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
      {"name": "B", "components": [{"type": "Recorder", "label": "b"}],
       "children": [{"name": "C", "components": [{"type": "Recorder", "label": "c"}]}]}]})");
  ASSERT_TRUE(loaded) << loaded.message();
  run(1);
  auto& log = callLog();
  auto firstStart = std::find_if(log.begin(), log.end(), [](auto& s) { return s.find(":start") != std::string::npos; });
  ASSERT_NE(firstStart, log.end());
  for (const char* who : {"a:create", "b:create", "c:create"}) {
    auto at = std::find(log.begin(), log.end(), who);
    ASSERT_NE(at, log.end()) << who;
    EXPECT_LT(at, firstStart) << who;
  }
}

TEST_F(SceneTest, LevelFieldsLoadAsWrittenAndDumpTheSame) {
  Result<> loaded = engine.loadLevelNow(0);
  ASSERT_TRUE(loaded) << loaded.message();
  EXPECT_EQ(engine.levelIndex(), 0);
  SceneObject* holder = engine.find("Holder");
  ASSERT_NE(holder, nullptr);
  auto* l = holder->getComponent<Linker>();
  ASSERT_NE(l, nullptr);
  EXPECT_FLOAT_EQ(l->speed, 7.5f);
  EXPECT_EQ(l->rule, EndOfPath::Stop);
  EXPECT_EQ(l->mask.value, (1u << 9) | (1u << 10));
  EXPECT_EQ(l->target.get(), engine.find("Holder/Child"));
  EXPECT_EQ(l->recorder.get(), engine.find("Other")->getComponent<Recorder>());
  ASSERT_EQ(l->list.size(), 2u);
  EXPECT_FLOAT_EQ(l->material->color.w, 0.5f);
  EXPECT_EQ(holder->layer(), 6);
  EXPECT_FALSE(engine.find("Holder/Child")->activeSelf());

  json scene = dumpScene(engine);
  json dump = dumpObject(*holder);
  EXPECT_EQ(dump["tag"], "Robot");
  EXPECT_EQ(dump["layer"], "Robot");
  json linker = dump["components"][0];
  EXPECT_EQ(linker["type"], "Linker");
  EXPECT_EQ(follow(scene, linker["target"])["path"], "Holder/Child");
  EXPECT_EQ(follow(scene, linker["recorder"])["path"], "Other");
  EXPECT_EQ(linker["mask"], json::array({"Tank", "Barrier"}));
  EXPECT_EQ(linker["rule"], "Stop");
  EXPECT_EQ(linker["material"], "Red");
  EXPECT_EQ(linker["someCo"], "empty");
  EXPECT_EQ(dump["components"][2]["materials"], json::array({"Blue", "Red"}));
}

TEST_F(SceneTest, TheDumpNamesEveryObjectOnceAndShowsLocalValuesBesideWorldOnes) {
  // Two rows under one parent share the path "Rows/Row"; references must still tell them apart.
  SceneObject* rows = engine.createObject("Rows");
  rows->setPosition({1, 2, 3});
  rows->setEulerAngles({0, 350, 0});
  rows->setLocalScale({2, 2, 2});
  SceneObject* first = engine.createObject("Row", rows);
  SceneObject* second = engine.createObject("Row", rows);
  first->setLocalPosition({-1, 0, 0});
  second->setLocalPosition({1, 0, 0});
  second->setLocalEulerAngles({0, 200, 0});
  second->setLocalScale({0.5f, 0.5f, 0.5f});
  auto* linker = engine.createObject("Linker")->addComponent<Linker>();
  linker->target = second;
  linker->list = {first, second};
  // A clone's objects are new objects with their own ids.
  engine.instantiate(*rows);

  json scene = dumpScene(engine);
  std::set<std::string> ids;
  for (const json& o : scene["objects"]) ids.insert(o["id"].get<std::string>());
  EXPECT_EQ(ids.size(), scene["objects"].size());

  json links = dumpObject(*linker->object())["components"][0];
  const json& target = follow(scene, links["target"]);
  EXPECT_EQ(target["path"], "Rows/Row");
  EXPECT_EQ(follow(scene, links["list"][0])["localPosition"], json::array({-1.f, 0.f, 0.f}));
  EXPECT_EQ(follow(scene, links["list"][1]), target);

  // Angles are signed, in (-180, 180]; scale is the world one, localScale the object's own.
  const json& parent = follow(scene, dumpObject(*rows)["id"]);
  EXPECT_NEAR(parent["rotation"][1].get<float>(), -10.f, 1e-3f);
  EXPECT_NEAR(parent["localRotation"][1].get<float>(), -10.f, 1e-3f);
  EXPECT_NEAR(target["localRotation"][1].get<float>(), -160.f, 1e-3f);
  EXPECT_NEAR(target["rotation"][1].get<float>(), -170.f, 1e-3f);  // 350 + 200
  EXPECT_EQ(target["localScale"], json::array({0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(target["scale"], json::array({1.f, 1.f, 1.f}));
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(target["localPosition"][axis].get<float>(), second->localPosition()[axis], 1e-6f);
    EXPECT_NEAR(target["position"][axis].get<float>(), second->position()[axis], 1e-6f);
  }
  EXPECT_NE(target["position"], target["localPosition"]);
}

TEST_F(SceneTest, CloningRemapsReferencesInsideTheTree) {
  Result<> loaded = loadTemplate(engine, "unit");
  ASSERT_TRUE(loaded) << loaded.message();
  SceneObject* outside = engine.createObject("Outside");
  const Template& t = engine.templates().at("unit");
  // A reference out of the tree keeps pointing out of it.
  t.root->getComponent<Linker>()->list.push_back(outside);
  callLog().clear();
  SceneObject* a = engine.instantiate(t, {1, 0, 0}, Quat{1, 0, 0, 0});
  // The active clone got its creation call during the clone.
  EXPECT_EQ(callLog(), (std::vector<std::string>{"unit:create", "unit:enable"}));
  SceneObject* b = engine.instantiate(*a, {2, 0, 0}, Quat{1, 0, 0, 0});
  for (SceneObject* c : {a, b}) {
    auto* l = c->getComponent<Linker>();
    EXPECT_EQ(l->target.get(), c->find("Effect"));
    EXPECT_EQ(l->recorder.get(), c->getComponent<Recorder>());
    ASSERT_EQ(l->list.size(), 3u);
    EXPECT_EQ(l->list[0].get(), c->find("Effect"));
    EXPECT_EQ(l->list[1].get(), c);
    EXPECT_EQ(l->list[2].get(), outside);
    EXPECT_FALSE(c->find("Effect")->activeSelf());
    EXPECT_EQ(c->layer(), 6);
  }
  EXPECT_NE(a->find("Effect"), b->find("Effect"));
  // The stored template itself never gets calls and never joins the scene.
  EXPECT_FALSE(t.root->activeInHierarchy());
  EXPECT_EQ(std::find(engine.roots().begin(), engine.roots().end(), t.root), engine.roots().end());
}

TEST_F(SceneTest, ClonesShareNamesAndTagsUntilOneIsRenamed) {
  Result<> loaded = loadTemplate(engine, "unit");
  ASSERT_TRUE(loaded) << loaded.message();
  const SceneObject& original = *engine.templates().at("unit").root;
  SceneObject* a = engine.instantiate(original, {1, 0, 0}, Quat{1, 0, 0, 0});
  SceneObject* b = engine.instantiate(*a, {2, 0, 0}, Quat{1, 0, 0, 0});
  SceneObject* made = engine.createObject("Unit");
  made->setTag(std::string("Ro") + "bot");
  // One string each for the name and the tag, whichever way an object got them.
  for (const SceneObject* o : {a, b}) {
    EXPECT_EQ(o->name().data(), original.name().data());
    EXPECT_EQ(o->find("Effect")->name().data(), original.find("Effect")->name().data());
    EXPECT_EQ(o->find("Effect")->tag(), "Untagged");
  }
  for (const SceneObject* o : {a, b, made}) EXPECT_EQ(o->tag().data(), original.tag().data());
  // Renaming or retagging one leaves the others as they were.
  a->setName("Scout");
  b->setTag("Untagged");
  struct Expected {
    const SceneObject* o;
    const char* name;
    const char* tag;
  };
  for (const Expected& e : {Expected{a, "Scout", "Robot"}, {b, "Unit", "Untagged"}, {&original, "Unit", "Robot"}}) {
    EXPECT_EQ(e.o->name(), e.name);
    EXPECT_EQ(e.o->tag(), e.tag);
  }
  EXPECT_EQ(engine.find("Scout"), a);
}

TEST_F(SceneTest, ALevelSetsAReferenceItsTemplateLeavesEmpty) {
  Result<> loaded = loadLevelText(R"({"objects": [{"name": "A"},
      {"template": "post", "overrides": {"Sign": {"Needy": {"needed": "A"}}}}]})");
  ASSERT_TRUE(loaded) << loaded.message();
  EXPECT_EQ(engine.find("Post/Sign")->getComponent<Needy>()->needed.get(), engine.find("A"));
}

TEST_F(SceneTest, LoadingALevelReplacesAllButKeptObjects) {
  Result<> loaded = engine.loadLevelNow(0);
  ASSERT_TRUE(loaded) << loaded.message();
  SceneObject* kept = engine.createObject("Manager");
  engine.keepOnLoad(kept);
  Ref<SceneObject> old = engine.find("Holder");
  engine.requestLevel(1);
  EXPECT_EQ(engine.levelIndex(), 0);  // takes effect at the end of the frame
  run(1);
  EXPECT_EQ(engine.levelIndex(), 1);
  EXPECT_EQ(engine.levelCount(), 2);
  EXPECT_FALSE(old);  // the weak reference tells the object is gone
  EXPECT_NE(engine.find("Manager"), nullptr);
  EXPECT_NE(engine.find("Solo"), nullptr);
  EXPECT_EQ(engine.find("Holder"), nullptr);

  // A kept object whose destruction was asked for in the frame of a load still goes.
  engine.destroy(kept);
  engine.requestLevel(0);
  run(1);
  EXPECT_EQ(engine.levelIndex(), 0);
  EXPECT_EQ(engine.find("Manager"), nullptr);
}

TEST_F(SceneTest, OperationsAreCallableByName) {
  SceneObject* o = engine.createObject("O");
  auto* rec = o->addComponent<Recorder>();
  callLog().clear();
  EXPECT_TRUE(rec->invoke("Ping"));
  EXPECT_FALSE(rec->invoke("Pong"));
  EXPECT_EQ(callLog(), (std::vector<std::string>{"r:ping"}));
}

}  // namespace
}  // namespace bm::test
