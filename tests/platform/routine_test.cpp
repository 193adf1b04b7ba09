// Timed routines on the real frame loop: when they resume, how they end, what their handles say.
#include "test_support.h"

namespace bm::test {
namespace {

class Runner : public Recorder {
 public:
  static constexpr const char* kTypeName = "Runner";
  Routine handle;

  Routine Frames(std::string name, int n) {
    for (int i = 0; i < n; ++i) {
      note((name + std::to_string(i)).c_str());
      co_await waitNextFrame();
    }
    note((name + "-done").c_str());
  }
  Routine Seconds(std::string name, float s) {
    note((name + "-begin").c_str());
    co_await waitForSeconds(s);
    note((name + "-end").c_str());
  }
  Routine EndOfFrame(std::string name) {
    co_await waitEndOfFrame();
    note(name.c_str());
  }
  Routine ClearsOwnHandle() {
    handle = Routine{};
    note("cleared");
    co_await waitNextFrame();
  }
  Routine Forever() {
    while (true) co_await waitNextFrame();
  }
  Routine WaitsFor(Routine other) {
    note("parent-wait");
    co_await other;
    note("parent-resumed");
  }
  Routine DeactivatesSelf() {
    note("before");
    object()->setActive(false);
    note("after-deactivate");  // the step still runs to its next wait
    co_await waitNextFrame();
    note("never");
  }
};

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ComponentRegistry::instance().ensure<Runner>();
    obj = engine.createObject("Runner");
    runner = obj->addComponent<Runner>();
    run(1);  // past onStart
    callLog().clear();
  }
  std::vector<std::string> frameLog(int frames) {
    callLog().clear();
    run(frames);
    std::vector<std::string> out;
    for (auto& s : callLog())
      if (s.rfind("r:", 0) == 0) out.push_back(s.substr(2));
    return out;
  }
  SceneObject* obj = nullptr;
  Runner* runner = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsBeforeStartReturns) {
  runner->StartRoutine(runner->Frames("a", 2));
  ASSERT_EQ(callLog(), (std::vector<std::string>{"r:a0"}));
}

TEST_F(RoutineTest, OrderWithinAFrame) {
  runner->StartRoutine(runner->Frames("next", 2));
  runner->StartRoutine(runner->Seconds("sec", 0.f));
  runner->StartRoutine(runner->EndOfFrame("eof"));
  // Frame 1: per-frame call, then next-frame and elapsed-seconds waits in the order they began,
  // then the after-all call, then end of frame.
  EXPECT_EQ(frameLog(1), (std::vector<std::string>{"update", "next1", "sec-end", "late", "eof"}));
  EXPECT_EQ(frameLog(1), (std::vector<std::string>{"update", "next-done", "late"}));
}

TEST_F(RoutineTest, EndOfFrameWaitBegunAtTheEndOfAFrameEndsAtTheNextOne) {
  struct Loop {
    static Routine Run(Runner* r) {
      for (int i = 0; i < 3; ++i) {
        co_await waitEndOfFrame();
        r->note(("eof" + std::to_string(i)).c_str());
      }
    }
  };
  runner->StartRoutine(Loop::Run(runner));
  EXPECT_EQ(frameLog(1), (std::vector<std::string>{"update", "late", "eof0"}));
  EXPECT_EQ(frameLog(1), (std::vector<std::string>{"update", "late", "eof1"}));
}

TEST_F(RoutineTest, SecondsAreScaledTime) {
  struct Case {
    float timeScale;
    float seconds;
    int framesBeforeEnd;  // at dt 0.1
  };
  for (Case c : {Case{1.f, 1.f, 10}, Case{0.5f, 1.f, 20}, Case{2.f, 1.f, 5}, Case{1.f, 0.f, 1}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << " seconds " << c.seconds);
    engine.time().timeScale = c.timeScale;
    runner->handle = runner->StartRoutine(runner->Seconds("s", c.seconds));
    int frames = 0;
    while (!runner->handle.finished() && frames < 100) {
      engine.frame(0.1f);
      ++frames;
    }
    EXPECT_EQ(frames, c.framesBeforeEnd);
  }
}

TEST_F(RoutineTest, ChangingTheTimeScaleMidWaitStretchesTheRest) {
  engine.time().timeScale = 1.f;
  Routine r = runner->StartRoutine(runner->Seconds("s", 1.f));
  run(5, 0.1f);  // 0.5 s of the wait gone
  engine.time().timeScale = 0.25f;
  int frames = 0;
  while (!r.finished() && frames < 100) {
    engine.frame(0.1f);
    ++frames;
  }
  EXPECT_EQ(frames, 20);  // the remaining 0.5 s at a quarter speed
}

TEST_F(RoutineTest, HandleOrderDecidesWhetherAClearedHandleStaysEmpty) {
  // Created, stored, then started: the first step clears the stored handle.
  runner->handle = runner->ClearsOwnHandle();
  runner->StartRoutine(runner->handle);
  EXPECT_FALSE(runner->handle);
  // Started, then stored: the handle of the routine is set after its first step cleared it.
  runner->handle = runner->StartRoutine(runner->ClearsOwnHandle());
  EXPECT_TRUE(runner->handle);
  EXPECT_TRUE(runner->handle.running());
}

TEST_F(RoutineTest, StoppedFromAnotherComponentTheHandleStaysSet) {
  SceneObject* other = engine.createObject("Other");
  auto* stopper = other->addComponent<Recorder>();
  runner->handle = runner->StartRoutine(runner->Frames("f", 10));
  run(2);
  stopper->StopRoutine(runner->handle);
  EXPECT_TRUE(runner->handle);
  EXPECT_FALSE(runner->handle.running());
  EXPECT_TRUE(runner->handle.finished());
  auto log = frameLog(3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "f3"), 0);
  EXPECT_EQ(runner->runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesOfTheObjectAndItsDescendants) {
  SceneObject* child = engine.createObject("Child", obj);
  auto* childRunner = child->addComponent<Runner>();
  SceneObject* bystander = engine.createObject("Bystander");
  auto* outside = bystander->addComponent<Runner>();
  Routine a = runner->StartRoutine(runner->Forever());
  Routine b = childRunner->StartRoutine(childRunner->Forever());
  Routine c = outside->StartRoutine(outside->Forever());
  // A routine of an outside component running on the child's component ends too: it belongs to its owner.
  Routine d = childRunner->StartRoutine(outside->Frames("x", 100));
  obj->setActive(false);
  EXPECT_TRUE(a.finished());
  EXPECT_TRUE(b.finished());
  EXPECT_TRUE(d.finished());
  EXPECT_TRUE(c.running());
  // Reactivating does not bring them back, and an inactive object starts nothing.
  EXPECT_FALSE(runner->StartRoutine(runner->Forever()).started());
  obj->setActive(true);
  run(2);
  EXPECT_TRUE(a.finished());
  EXPECT_EQ(engine.routines().waitingCount(), 1u);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
  Routine r = runner->StartRoutine(runner->DeactivatesSelf());
  EXPECT_TRUE(r.finished());
  EXPECT_EQ(callLog(), (std::vector<std::string>{"r:before", "r:disable", "r:after-deactivate"}));
  run(2);
  EXPECT_EQ(std::count(callLog().begin(), callLog().end(), "r:never"), 0);
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesWhenItEnds) {
  Routine child = runner->StartRoutine(runner->Frames("c", 2));
  runner->StartRoutine(runner->WaitsFor(child));
  EXPECT_EQ(frameLog(1), (std::vector<std::string>{"update", "c1", "late"}));
  EXPECT_EQ(frameLog(1), (std::vector<std::string>{"update", "c-done", "parent-resumed", "late"}));
  // Waiting on an empty or ended routine goes straight on; so does waiting on a stopped one.
  callLog().clear();
  runner->StartRoutine(runner->WaitsFor(Routine{}));
  EXPECT_EQ(callLog(), (std::vector<std::string>{"r:parent-wait", "r:parent-resumed"}));
  Routine forever = runner->StartRoutine(runner->Forever());
  runner->StartRoutine(runner->WaitsFor(forever));
  callLog().clear();
  runner->StopRoutine(forever);
  EXPECT_EQ(callLog(), (std::vector<std::string>{"r:parent-resumed"}));
}

TEST_F(RoutineTest, StopAllRoutinesLeavesOtherComponentsAlone) {
  SceneObject* other = engine.createObject("Other");
  auto* second = other->addComponent<Runner>();
  Routine a = runner->StartRoutine(runner->Forever());
  Routine b = runner->StartRoutine(runner->Frames("f", 50));
  Routine c = second->StartRoutine(second->Forever());
  runner->StopAllRoutines();
  EXPECT_TRUE(a.finished());
  EXPECT_TRUE(b.finished());
  EXPECT_TRUE(c.running());
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutinesCleanly) {
  struct Holder {
    // The routine keeps a reference to its own object and touches it on every step.
    static Routine Touch(SceneObject* o) {
      while (true) {
        o->setLocalPosition(o->localPosition() + Vec3(0, 0, 1));
        co_await waitForSeconds(0.01f);
      }
    }
  };
  Routine r = runner->StartRoutine(Holder::Touch(obj));
  Ref<SceneObject> weak = obj;
  engine.destroy(obj);
  run(1);  // destruction happens at the end of the frame
  EXPECT_FALSE(weak);
  EXPECT_TRUE(r.finished());
  run(3);  // nothing wakes up on freed memory (the sanitizer build checks this)
  EXPECT_EQ(engine.routines().waitingCount(), 0u);
}

TEST_F(RoutineTest, ARoutineEndsWhenTheComponentWhoseMemberItIsGoesAway) {
  // Started on the runner (its owner); its body is a member of a component on another object
  // and reads that component's fields on every step.
  enum class Act { DestroyBody, UnloadBody, DeactivateBody, DeactivateOwner };
  struct Case {
    const char* name;
    Act act;
    bool ends;
  };
  SceneObject* watcherObject = engine.createObject("Watcher");
  auto* watcher = watcherObject->addComponent<Runner>();
  watcher->label = "w";
  engine.keepOnLoad(obj);
  engine.keepOnLoad(watcherObject);
  for (Case c : {Case{"destroying the body's object", Act::DestroyBody, true},
                 Case{"unloading the level with the body's object", Act::UnloadBody, true},
                 Case{"deactivating the body's object", Act::DeactivateBody, false},
                 Case{"deactivating the owner's object", Act::DeactivateOwner, true}}) {
    SCOPED_TRACE(c.name);
    SceneObject* bodyObject = engine.createObject("Body");
    Ref<SceneObject> bodyRef = bodyObject;
    auto* body = bodyObject->addComponent<Runner>();
    body->label = "b";
    run(1);
    Routine r = runner->StartRoutine(body->Frames("f", 1000));
    Routine notYetStarted = body->Frames("late", 3);
    // A routine waiting on it sees it end as if it had been stopped.
    watcher->StartRoutine(watcher->WaitsFor(r));
    callLog().clear();
    switch (c.act) {
      case Act::DestroyBody:
        engine.destroy(bodyObject);
        break;
      case Act::UnloadBody:
        engine.unloadScene();
        break;
      case Act::DeactivateBody:
        bodyObject->setActive(false);
        break;
      case Act::DeactivateOwner:
        obj->setActive(false);
        break;
    }
    run(1);  // destruction happens at the end of the frame
    EXPECT_EQ(r.finished(), c.ends);
    auto& log = callLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "w:parent-resumed"), c.ends ? 1 : 0);
    callLog().clear();
    run(3);  // nothing wakes up on freed memory (the sanitizer build checks this)
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("b:f", 0) == 0; }),
              c.ends ? 0 : 3);
    if (!bodyRef) {
      // The body is gone: a routine of it made but not yet started can no longer start.
      EXPECT_FALSE(runner->StartRoutine(notYetStarted).started());
      EXPECT_TRUE(notYetStarted.finished());
    }
    obj->setActive(true);
    runner->StopAllRoutines();
    watcher->StopAllRoutines();
    if (bodyRef) engine.destroy(bodyRef);
    run(1);
  }
  EXPECT_EQ(engine.routines().waitingCount(), 0u);
}

TEST_F(RoutineTest, ARoutineCreatedButNeverStartedIsFreedWithItsHandle) {
  {
    Routine never = runner->Frames("never", 3);
    EXPECT_TRUE(never);
    EXPECT_FALSE(never.started());
  }
  run(2);
  EXPECT_TRUE(callLog().end() == std::find(callLog().begin(), callLog().end(), "r:never0"));
}

}  // namespace
}  // namespace bm::test
