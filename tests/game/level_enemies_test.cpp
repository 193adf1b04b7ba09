// The fights of the game's levels, as the levels build them: the layout the enemies' code and
// the army's scans rely on, checked on every level of the list as it loads.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "army_fixture.h"
#include "enemies/soldier.h"
#include "enemies/sound_manager.h"
#include "enemies/tank.h"
#include "platform/model.h"
#include "platform/physics/physics.h"

namespace bm::test {
namespace {

bool isUnder(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

TEST_F(ArmyTest, EveryLevelHasOneSoundPlayerAndFightsLaidOutForTheirCode) {
  const Layers& layers = Layers::current();
  const int barrierLayer = layers.number("Barrier"), tankLayer = layers.number("Tank");
  const int groundLayer = layers.number("Ground");
  for (int i = 0; i < engine.levelCount(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    loadLevel(i);
    const LayerMask soldierScan = army().mask;
    int soundPlayers = 0, groups = 0, tanks = 0, barriers = 0;
    engine.forEachObject([&](SceneObject& o) {
      SCOPED_TRACE(o.name());
      if (auto* s = o.getComponent<SoundManager>()) {
        ++soundPlayers;
        EXPECT_EQ(s->soldierAttack, "soldier_shot");
        EXPECT_EQ(s->tankAttack, "tank_shot");
        EXPECT_NE(o.getComponent<AudioSource>(), nullptr);
      }
      if (auto* g = o.getComponent<SoldierCollectionParent>()) {
        ++groups;
        // The army's scan finds the group by its collider; the group's own soldiers stand in it.
        EXPECT_TRUE(soldierScan.contains(o.layer()));
        ASSERT_NE(o.getComponent<Collider>(), nullptr);
        EXPECT_FALSE(g->soldiers.empty());
        for (SceneObject* s : g->soldiers) {
          EXPECT_TRUE(isUnder(s, &o)) << s->name();
          EXPECT_TRUE(s->compareTag("Soldier")) << s->name();
          EXPECT_TRUE(s->getComponent<Soldier>()->mask.contains(6)) << s->name();
        }
      }
      if (auto* t = o.getComponent<Tank>()) {
        ++tanks;
        // Children 0 to 2 are the parts that turn into the wreck: each list covers its part's slots.
        const std::vector<MaterialRef>* wreck[] = {&t->tank_01mats, &t->tank_01_001mats, &t->tank_01_002mats};
        ASSERT_GE(o.childCount(), 3);
        for (int k = 0; k < 3; ++k) {
          auto* part = o.child(k)->getComponent<MeshRenderer>();
          ASSERT_NE(part, nullptr) << "child " << k;
          EXPECT_EQ(static_cast<int>(wreck[k]->size()), part->model.def->slotCount()) << "child " << k;
        }
        EXPECT_TRUE(isUnder(t->bulletPoint, t->gun)) << "the muzzle must turn with the gun";
        EXPECT_TRUE(t->bullet);
        int targets = 0;
        for (int k = 0; k < o.childCount(); ++k) {
          SceneObject* c = o.child(k);
          if (c->compareTag("Tank") && c->layer() == tankLayer && c->getComponent<Collider>()) ++targets;
        }
        EXPECT_EQ(targets, 1) << "one tagged part for the army's scan and the leaps";
      }
      if (o.layer() == barrierLayer && o.getComponent<Collider>()) {
        ++barriers;
        int blocks = 0;
        for (int k = 0; k < o.childCount(); ++k) {
          SceneObject* c = o.child(k);
          // A part on the barrier's layer would be queued as a barrier of its own.
          EXPECT_NE(c->layer(), barrierLayer) << c->name();
          auto* body = c->getComponent<Rigidbody>();
          if (!body) continue;
          ++blocks;
          EXPECT_TRUE(body->isKinematic) << c->name();
          EXPECT_TRUE(body->useGravity) << c->name() << " would float away once let go";
          EXPECT_TRUE(layers.collides(c->layer(), groundLayer)) << c->name() << " would fall through the ground";
        }
        EXPECT_GT(blocks, 0);
      }
    });
    EXPECT_EQ(soundPlayers, 1);
    EXPECT_GE(groups + tanks + barriers, 1) << "every level has a fight";
  }
}

// The group templates hold copies of the soldier template (a template cannot be built from
// templates): apart from its name, place and the paths of its own references, every soldier of
// a group is the soldier template, so a change to the one cannot leave the others behind.
TEST(SoldierTemplates, TheSoldiersOfEveryGroupAreTheSoldierTemplate) {
  auto read = [](const std::string& name) {
    std::ifstream in(contentDir() + "/templates/" + name + ".json");
    return nlohmann::json::parse(in);
  };
  // Paths inside a template start with its root's name; written from "@" instead they compare.
  std::function<void(nlohmann::json&, const std::string&)> rebase = [&](nlohmann::json& v, const std::string& root) {
    if (v.is_string()) {
      const std::string text = v.get<std::string>();
      if (text == root || text.rfind(root + "/", 0) == 0) v = "@" + text.substr(root.size());
    }
    if (v.is_array())
      for (auto& item : v) rebase(item, root);
    if (v.is_object())
      for (auto& [key, item] : v.items())
        if (key != "type" && key != "tag" && key != "layer") rebase(item, root);
  };
  auto relative = [&](nlohmann::json o, const std::string& root) {
    for (const char* key : {"name", "position", "rotation"}) o.erase(key);
    rebase(o, root);
    return o;
  };
  const nlohmann::json soldier = read("soldier");
  const nlohmann::json expected = relative(soldier["object"], "Soldier");
  for (const char* group : {"soldier_group", "soldier_pair"}) {
    SCOPED_TRACE(group);
    const nlohmann::json g = read(group);
    EXPECT_EQ(g["materials"], soldier["materials"]);
    const std::string root = g["object"]["name"];
    const auto& listed = g["object"]["components"][1]["soldiers"];
    ASSERT_EQ(listed.size(), g["object"]["children"].size());
    for (size_t k = 0; k < listed.size(); ++k) {
      const nlohmann::json& child = g["object"]["children"][k];
      const std::string path = root + "/" + child["name"].get<std::string>();
      EXPECT_EQ(listed[k], path);
      EXPECT_EQ(child["rotation"], soldier["object"]["rotation"]) << path;
      EXPECT_EQ(relative(child, path), expected) << path;
    }
  }
}

}  // namespace
}  // namespace bm::test
