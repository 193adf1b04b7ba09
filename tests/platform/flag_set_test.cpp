// Named flags: values by name whatever the order they were set in, names shared by copies until
// one of them adds a name, and an Animator's flags loaded, cloned and dumped as named flags.
#include "platform/flag_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dump.h"
#include "test_support.h"

namespace bm::test {
namespace {

std::vector<std::pair<std::string, bool>> contents(const FlagSet& f) {
  std::vector<std::pair<std::string, bool>> out;
  for (size_t i = 0; i < f.size(); ++i) out.emplace_back(f.name(i), f.value(i));
  return out;
}

TEST(FlagSet, ANameAddedToACopyLeavesTheOthersAndKeepsEveryValue) {
  const FlagSet original{{"Idle", false}, {"Die", true}, {"DieRight", false}, {"Die", true}};
  FlagSet sibling = original;
  FlagSet copy = original;
  ASSERT_TRUE(copy.sharesNamesWith(original));
  // "Dance" goes first by order, so every value moves up one place.
  copy.set("Dance", true);
  copy.set("Idle", true);
  EXPECT_EQ(contents(copy), (std::vector<std::pair<std::string, bool>>{
                                {"Dance", true}, {"Die", true}, {"DieRight", false}, {"Idle", true}}));
  EXPECT_FALSE(copy.sharesNamesWith(original));
  EXPECT_EQ(contents(original),
            (std::vector<std::pair<std::string, bool>>{{"Die", true}, {"DieRight", false}, {"Idle", false}}));
  EXPECT_TRUE(sibling.sharesNamesWith(original));
  // A value set on a copy that shares the names stays its own.
  sibling.set("DieRight", true);
  EXPECT_TRUE(sibling.sharesNamesWith(original));
  EXPECT_FALSE(original.get("DieRight"));
  EXPECT_FALSE(original.get("Dance")) << "a name the set lacks reads false";
  EXPECT_EQ(original.size(), 3u);
}

TEST(FlagSet, ManyFlagsKeepTheirValuesThroughCopiesAndInsertions) {
  // Past 64 flags the values leave the set's own word; names added in reverse order insert each
  // one in front of all the others.
  FlagSet many;
  for (int i = 149; i >= 0; --i) many.set("f" + std::to_string(1000 + i), i % 3 == 0);
  FlagSet copy = many;
  copy.set("f1001", true);
  FlagSet moved = std::move(copy);
  FlagSet assigned;
  assigned = moved;
  ASSERT_EQ(many.size(), 150u);
  for (int i = 0; i < 150; ++i) {
    const std::string name = "f" + std::to_string(1000 + i);
    EXPECT_EQ(many.name(static_cast<size_t>(i)), name);
    EXPECT_EQ(many.get(name), i % 3 == 0) << name;
    EXPECT_EQ(assigned.get(name), i % 3 == 0 || i == 1) << name;
  }
  // And back under 64 flags, by assignment from a small set.
  assigned = FlagSet{{"Walk", true}};
  EXPECT_EQ(contents(assigned), (std::vector<std::pair<std::string, bool>>{{"Walk", true}}));
}

TEST_F(EngineTest, AnimatorFlagsLoadCloneAndDumpByName) {
  Result<> loaded = loadLevelText(R"({"objects": [
      {"name": "Listed", "components": [{"type": "Animator", "flags": ["Idle", "Die", "Idle", "DieRight"]}]},
      {"name": "Named", "components": [{"type": "Animator", "flags": {"Walk": true, "Dance": false, "Shoot": true}}]}]})");
  ASSERT_TRUE(loaded) << loaded.message();
  SceneObject* listed = engine.find("Listed");
  SceneObject* named = engine.find("Named");
  EXPECT_EQ(dumpObject(*listed)["components"][0]["flags"],
            json::parse(R"({"Die": false, "DieRight": false, "Idle": false})"));
  EXPECT_EQ(dumpObject(*named)["components"][0]["flags"],
            json::parse(R"({"Dance": false, "Shoot": true, "Walk": true})"));
  EXPECT_EQ(dumpObject(*named)["components"][0]["flags"].dump(), R"({"Dance":false,"Shoot":true,"Walk":true})");

  SceneObject* a = engine.instantiate(*listed);
  SceneObject* b = engine.instantiate(*listed);
  Animator& original = *listed->getComponent<Animator>();
  Animator& first = *a->getComponent<Animator>();
  Animator& second = *b->getComponent<Animator>();
  EXPECT_TRUE(first.flags.sharesNamesWith(original.flags));
  first.SetBool("Die", true);
  second.SetBool("Dance", true);
  EXPECT_TRUE(first.GetBool("Die"));
  EXPECT_FALSE(original.GetBool("Die"));
  EXPECT_FALSE(second.GetBool("Die"));
  EXPECT_TRUE(first.flags.sharesNamesWith(original.flags));
  EXPECT_EQ(dumpObject(*b)["components"][0]["flags"],
            json::parse(R"({"Dance": true, "Die": false, "DieRight": false, "Idle": false})"));
  EXPECT_EQ(dumpObject(*listed)["components"][0]["flags"].size(), 3u);
}

}  // namespace
}  // namespace bm::test
