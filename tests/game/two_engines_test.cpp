// Two engines in one process, played frame by frame in turn: each must end exactly as it ends
// when it runs alone. Whatever game state is still process-wide (the army's instance, the random
// source, the input, the sound requests, the layer table) makes one engine's play leak into the
// other's, and the pair then ends differently from the runs alone.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "army/player_robot.h"
#include "game_components.h"
#include "platform/dump.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/input_script.h"
#include "platform/physics/physics.h"
#include "platform/services.h"

namespace bm::test {
namespace {

struct Setup {
  int level;
  uint64_t seed;
  const char* script;  // steering script in tests/data
};

/// One run as the game's session makes it: a level of the list on the real frame loop, steered
/// by an input script.
class Play {
 public:
  explicit Play(const Setup& s) {
    registerAllComponents();
    Result<> project = loadProject(std::string(BOTMARCH_CONTENT_DIR) + "/project.json", engine_.project());
    EXPECT_TRUE(project) << project.message();
    physics_ = std::make_unique<PhysicsSystem>(engine_);
    engine_.setRandomSeed(s.seed);
    Result<> script = script_.load(std::string(BOTMARCH_TEST_DATA_DIR) + "/" + s.script);
    EXPECT_TRUE(script) << script.message();
    Result<> level = engine_.loadLevelNow(s.level);
    EXPECT_TRUE(level) << level.message();
  }
  ~Play() { engine_.unloadScene(); }  // colliders leave the physics world before it goes

  void frame() {
    const uint64_t n = engine_.time().frameCount + 1;
    std::vector<std::string> warnings;
    script_.apply(n, engine_, &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    engine_.frame(script_.dt().value_or(1.f / 60.f));
    Engine::Scope scope(engine_);
    Input::endFrame();
  }
  /// The run report's game part, the sounds and the scene dump.
  nlohmann::json result() {
    Engine::Scope scope(engine_);
    nlohmann::json r;
    Report::fill(r);
    r["adsInitialized"] = AdsAnalytics::initialized();
    r["sounds"] = {{"played", engine_.sounds().played}, {"byClip", engine_.sounds().byClip}};
    r["timeScale"] = Time::timeScale();
    r["scene"] = dumpScene(engine_);
    return r;
  }

 private:
  Engine engine_;
  std::unique_ptr<PhysicsSystem> physics_;
  InputScript script_;
};

constexpr int kFrames = 3800;  // past the end of every level below

nlohmann::json playAlone(const Setup& s) {
  Play p(s);
  for (int i = 0; i < kFrames; ++i) p.frame();
  return p.result();
}

struct Pair {
  const char* name;
  Setup a, b;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }

/// "" when the two are equal, else the first change that turns `alone` into `together`.
std::string firstDifference(const nlohmann::json& together, const nlohmann::json& alone) {
  const nlohmann::json patch = nlohmann::json::diff(alone, together);
  return patch.empty() ? "" : patch.front().dump().substr(0, 400);
}

class TwoEnginesTest : public ::testing::TestWithParam<Pair> {};

TEST_P(TwoEnginesTest, EachPlaysAsItPlaysAlone) {
  const Pair& pair = GetParam();
  const nlohmann::json aloneA = playAlone(pair.a), aloneB = playAlone(pair.b);
  // Each level loses robots on the way, and each robot that dies draws random numbers.
  ASSERT_GT(aloneA["robotsDied"].get<int>(), 0);
  ASSERT_GT(aloneB["robotsDied"].get<int>(), 0);

  Play a(pair.a), b(pair.b);
  for (int i = 0; i < kFrames; ++i) {
    a.frame();
    b.frame();
  }
  const nlohmann::json togetherA = a.result(), togetherB = b.result();
  EXPECT_EQ(firstDifference(togetherA, aloneA), "") << "the first engine's run changed with a second beside it";
  EXPECT_EQ(firstDifference(togetherB, aloneB), "") << "the second engine's run changed with a first beside it";
  EXPECT_NE(togetherA, togetherB);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TwoEnginesTest,
    ::testing::Values(
        Pair{"MinefieldAndAmbush", {2, 3, "minefield_steer.json"}, {4, 9, "ambush_steer.json"}},
        Pair{"MinefieldTwiceOtherSeedAndSteering", {2, 1, "minefield_steer.json"}, {2, 5, "weave_steer.json"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bm::test
