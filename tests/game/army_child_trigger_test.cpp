// The army's trigger volume as a collider on its steered child, a part of the army's kinematic
// body: it goes where the joystick steers, and what it enters hears of it, as does the army.
#include <string>
#include <vector>

#include "army_fixture.h"

namespace bm::test {
namespace {

std::vector<std::string>& entries() {
  static std::vector<std::string> e;
  return e;
}

/// Logs the trigger entries its object hears, as "me>other".
class TriggerLog : public Component {
 public:
  static constexpr const char* kTypeName = "TriggerLog";
  void onTriggerEnter(Collider& other) override {
    entries().push_back(object()->name() + ">" + other.object()->name());
  }
};

class ArmyChildTriggerTest : public ArmyTest {
 public:
  void SetUp() override {
    ArmyTest::SetUp();
    ComponentRegistry::instance().ensure<TriggerLog>();
  }
};

TEST_F(ArmyChildTriggerTest, AGateHearsTheArmyOnlyWhenItIsSteeredToTheGatesSide) {
  struct Case {
    const char* name;
    float joystick;
    std::vector<std::string> expected;  // the army's part is made before the gates: the army hears first
  };
  const Case cases[] = {
      {"straight on, between the gates", 0.f, {}},
      {"steered right", 1.f, {"Army>Right Gate", "Right Gate>Leader"}},
      {"steered left", -1.f, {"Army>Left Gate", "Left Gate>Leader"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entries().clear();
    Result<> loaded = engine.loadLevelFile(std::string(BOTMARCH_TEST_DATA_DIR) + "/levels/army_child_trigger.json");
    ASSERT_TRUE(loaded) << loaded.message();
    holdJoystick(c.joystick);
    // The gates stand 10 ahead of the army's start; at 5 a second it is through them in 3 seconds.
    run(180);
    EXPECT_GT(army().object()->position().z, 31.f);
    EXPECT_EQ(entries(), c.expected);
    // The trigger went with the steered child, and the army's root stayed on the centre line.
    SceneObject* leader = army().robot;
    EXPECT_NEAR(leader->position().x, leader->localPosition().x, 1e-4f);
    EXPECT_NEAR(army().object()->position().x, 0.f, 1e-4f);
    EXPECT_EQ(leader->getComponent<Collider>()->attachedRigidbody(), army().object()->getComponent<Rigidbody>());
  }
}

}  // namespace
}  // namespace bm::test
