// Programmer mistakes stop the program with the place and the reason (BM_ASSERT), where the build
// checks assertions; bad data never gets that far (the loaders refuse it, see level_errors_test).
#include <functional>

#include "platform/assert.h"
#include "platform/layers.h"
#include "test_support.h"

namespace bm::test {
namespace {

using AssertionTest = EngineTest;

TEST_F(AssertionTest, ProgrammerMistakesStopWithTheirPlace) {
  if (!kAssertionsChecked) GTEST_SKIP() << "this build does not check assertions (NDEBUG)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SceneObject* parent = engine.createObject("Parent");
  SceneObject* child = engine.createObject("Child", parent);
  struct Case {
    const char* name;
    std::function<void()> mistake;
    const char* message;  // what stderr shows, after "file:line: assertion failed: condition: "
  };
  const Case cases[] = {
      {"an object as its own parent", [&] { parent->setParent(parent); },
       "object\\.cpp:[0-9]+: .*an object made its own parent"},
      {"a cycle of parents", [&] { parent->setParent(child); }, "object\\.cpp:[0-9]+: .*a child of its own descendant"},
      {"layer 32", [&] { child->setLayer(32); }, "object\\.cpp:[0-9]+: .*a layer number outside 0-31"},
      {"layer -1", [&] { child->setLayer(-1); }, "object\\.cpp:[0-9]+: .*a layer number outside 0-31"},
      {"naming layer 32", [] { Layers::current().set(32, "Beyond"); },
       "layers\\.cpp:[0-9]+: .*naming a layer outside 0-31"},
      {"a collision pair with layer -1", [] { Layers::current().setCollides(-1, 0, false); },
       "layers\\.cpp:[0-9]+: .*a layer outside 0-31"},
      {"the value of a failed result", [] { (void)Result<int>(refusal("no")).value(); },
       "result\\.h:[0-9]+: .*reading the value of a failed result"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.mistake(), c.message);
  }
  // What the assertions guard is left as it was: the calls that are not mistakes still work.
  child->setParent(nullptr);
  parent->setParent(child);
  EXPECT_EQ(parent->parent(), child);
  child->setLayer(31);
  EXPECT_EQ(child->layer(), 31);
}

}  // namespace
}  // namespace bm::test
