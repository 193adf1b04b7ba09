// Several engines in one process: which one game code reaches, and handles across them.
#include "platform/audio_source.h"
#include "test_support.h"

namespace bm::test {
namespace {

/// Notes which engine was current in each of its calls.
class WhereAmI : public Component {
 public:
  static constexpr const char* kTypeName = "WhereAmI";
  Engine* created = nullptr;
  Engine* updated = nullptr;
  void onCreate() override { created = &Engine::current(); }
  void onUpdate() override { updated = &Engine::current(); }
};

/// Each facade reaches the state of `e`.
void expectFacadesReach(Engine& e) {
  EXPECT_EQ(&Engine::current(), &e);
  EXPECT_EQ(&Layers::current(), &e.layers());
  EXPECT_EQ(&Input::state(), &e.input());
  EXPECT_EQ(&Random::source(), &e.random());
  EXPECT_EQ(&Audio::requests(), &e.audioRequests());
}

TEST(EnginesTest, CurrentIsTheEngineInScopeElseTheNewestLive) {
  registerPlatformComponents();
  ComponentRegistry::instance().ensure<WhereAmI>();
  Engine first;
  expectFacadesReach(first);
  {
    Engine second;
    expectFacadesReach(second);
    {
      Engine::Scope outer(first);
      expectFacadesReach(first);
      {
        Engine::Scope inner(second);
        expectFacadesReach(second);
      }
      expectFacadesReach(first);
    }
    expectFacadesReach(second);
    // The first engine's calls into its components run in it, though the second is newer.
    WhereAmI* w = first.createObject("w")->addComponent<WhereAmI>();
    EXPECT_EQ(w->created, &first);
    first.frame(1.f / 60.f);
    EXPECT_EQ(w->updated, &first);
    expectFacadesReach(second);
  }
  expectFacadesReach(first);  // the newest live one again
}

TEST(EnginesTest, ARefIntoOneEngineNeverReadsAnotherEnginesObject) {
  Engine a;
  SceneObject* gone = a.createObject("gone");
  const Ref<SceneObject> ref = gone;
  const uint32_t slot = gone->slot();
  a.destroy(gone);
  a.frame(1.f / 60.f);
  EXPECT_FALSE(ref);
  // The freed slot goes to the next object made, in any engine; the old Ref stays empty.
  Engine b;
  SceneObject* other = b.createObject("other");
  ASSERT_EQ(other->slot(), slot);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(Ref<SceneObject>(other).get(), other);
}

}  // namespace
}  // namespace bm::test
