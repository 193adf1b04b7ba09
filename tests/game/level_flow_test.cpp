// Slow motion and the flow between levels.
#include "army/canvas_controller.h"
#include "army/game_manager.h"
#include "army_fixture.h"

namespace bm::test {
namespace {

TEST_F(ArmyTest, SlowMotionBlendsByScaledFrameTimeAndNeverEndsByItself) {
  loadArmy();
  run(1);
  PlayerRobot& a = army();
  a.decreaseTimeCo = a.StartRoutine(a.DecreaseTimeScale());
  // The first step runs at once, on the last frame's time; the next on the slowed-down frame.
  const float first = 1.f + (0.2f - 1.f) * (2.f * (1.f / 60.f));
  EXPECT_FLOAT_EQ(Time::timeScale(), first);
  run(1);
  EXPECT_FLOAT_EQ(Time::timeScale(), first + (0.2f - first) * (2.f * (1.f / 60.f) * first));
  run(3000);
  EXPECT_GT(Time::timeScale(), 0.2f);
  EXPECT_LT(Time::timeScale(), 0.2f + 1e-5f);
  EXPECT_TRUE(a.decreaseTimeCo.running()) << "stuck a few millionths above its target, it keeps running";
  const Routine decrease = a.decreaseTimeCo;

  // Speeding up stops the slow-down at once through its handle, and mirrors it.
  a.increaseTimeCo = a.StartRoutine(a.IncreaseTimeScale());
  EXPECT_FALSE(decrease.running());
  EXPECT_FALSE(a.decreaseTimeCo);
  run(3000);
  EXPECT_LT(Time::timeScale(), 1.f);
  EXPECT_GT(Time::timeScale(), 1.f - 1e-5f);
  EXPECT_TRUE(a.increaseTimeCo.running());
  const Routine increase = a.increaseTimeCo;

  // A slow-down started on another component (a tank, a mine) stops the speed-up just the same.
  Component* other = engine.find("Canvas")->getComponent<CanvasController>();
  a.decreaseTimeCo = other->StartRoutine(a.DecreaseTimeScale());
  EXPECT_FALSE(increase.running());
  EXPECT_FALSE(a.increaseTimeCo);
  EXPECT_LT(Time::timeScale(), 1.f - 0.02f);
  // ... and it ends with its owner's object.
  other->object()->setActive(false);
  EXPECT_FALSE(a.decreaseTimeCo.running());
  EXPECT_TRUE(a.decreaseTimeCo) << "the handle stays set";
}

TEST_F(ArmyTest, ABlendAlreadyAtItsTargetEndsAtOnceAndClearsItsHandle) {
  loadArmy();
  run(1);
  PlayerRobot& a = army();
  a.increaseTimeCo = a.IncreaseTimeScale();  // stored first, then started: the clearing sticks
  a.StartRoutine(a.increaseTimeCo);
  EXPECT_FALSE(a.increaseTimeCo);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
  Time::setTimeScale(0.1f);
  a.decreaseTimeCo = a.StartRoutine(a.DecreaseTimeScale());  // started, then stored: set, ended
  EXPECT_TRUE(a.decreaseTimeCo);
  EXPECT_TRUE(a.decreaseTimeCo.finished());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
}

TEST_F(ArmyTest, SlowMotionHasOneBlendAtATimeWhoeverStartsIt) {
  loadArmy();
  run(1);
  PlayerRobot& a = army();
  Component& canvas = *engine.find("Canvas")->getComponent<CanvasController>();
  // Two slow-downs in a row (two mines, a mine and a tank): the second stops the first, which
  // would otherwise keep pulling the scale down against every later raise.
  a.SlowDown(canvas);
  const Routine first = a.decreaseTimeCo;
  run(10);
  a.SlowDown(a);
  EXPECT_FALSE(first.running());
  ASSERT_TRUE(a.decreaseTimeCo.running());
  run(30);
  a.SpeedUp(canvas);
  const Routine firstRaise = a.increaseTimeCo;
  EXPECT_FALSE(a.decreaseTimeCo);
  run(5);
  a.SpeedUp(a);  // a second raise replaces the first rather than running beside it
  EXPECT_FALSE(firstRaise.running());
  run(240);
  EXPECT_GT(Time::timeScale(), 0.99f);
  EXPECT_EQ(canvas.runningRoutineCount(), 0u);
  EXPECT_TRUE(a.increaseTimeCo.running());
  // Created, stored, started: a raise that has nothing to do leaves its handle empty.
  Time::setTimeScale(1.f);
  a.SpeedUp(canvas);
  EXPECT_FALSE(a.increaseTimeCo);
  EXPECT_FALSE(a.decreaseTimeCo);
}

int gameManagers(Engine& engine) {
  int n = 0;
  engine.forEachObject([&](SceneObject& o) { n += o.getComponent<GameManager>() ? 1 : 0; });
  return n;
}

TEST_F(ArmyTest, ThePanelsButtonsLoadTheNextLevelOrTheSameOneAgain) {
  loadLevel(0);
  EXPECT_EQ(AdsAnalytics::initializeCalls(), 1);
  run(100);
  Ref<PlayerRobot> first = PlayerRobot::instance;
  Time::setTimeScale(0.3f);  // as if the level had ended in slow motion

  struct Step {
    const char* press;
    int expectedLevel;
  };
  ASSERT_EQ(engine.levelCount(), 12);
  const Step steps[] = {{"Fail", 0}, {"Win", 1},  {"Win", 2}, {"Win", 3}, {"Win", 4},
                        {"Win", 5},  {"Win", 6},  {"Win", 7}, {"Win", 8}, {"Win", 9},
                        {"Win", 10}, {"Win", 11}, {"Win", 0}, {"Win", 1}, {"Fail", 1}};
  int loads = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.press) + " to level " + std::to_string(s.expectedLevel));
    auto* canvas = engine.find("Canvas")->getComponent<CanvasController>();
    const int before = engine.levelIndex();
    ASSERT_TRUE(canvas->invoke(s.press));
    EXPECT_EQ(engine.levelIndex(), before) << "nothing loads before the frame ends";
    run(1);
    ++loads;
    EXPECT_EQ(engine.levelIndex(), s.expectedLevel);
    // A fresh army: the stored trail, the start distance, the full count, normal speed.
    PlayerRobot& a = army();
    EXPECT_EQ(a.robotSize, 40);
    EXPECT_EQ(a.rowsList.size(), 5u);
    EXPECT_TRUE(a.distances.empty());
    EXPECT_FLOAT_EQ(a.distanceTravelled, 15.f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_FALSE(a.isLevelFinished);
    // Every load of a level with a GameManager adds one that outlives later loads.
    EXPECT_EQ(gameManagers(engine), loads);
    EXPECT_EQ(AdsAnalytics::initializeCalls(), loads);
    run(5);
  }
  EXPECT_FALSE(first) << "the first level's army is gone";
}

}  // namespace
}  // namespace bm::test
