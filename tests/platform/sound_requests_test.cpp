// Sound requests on the real frame loop: handed over and counted at the end of every frame, so
// that a run without a sound output never piles them up.
#include "test_support.h"

namespace bm::test {
namespace {

class SoundRequestsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Audio::requests().clear();
    Result<> loaded = loadLevelText(R"({"objects": [
        {"name": "Guns", "components": [{"type": "AudioSource", "clip": "soldier_shot", "volume": 0.5}]},
        {"name": "Quiet", "components": [{"type": "AudioSource"}]}]})");
    ASSERT_TRUE(loaded) << loaded.message();
    guns = engine.find("Guns")->getComponent<AudioSource>();
    quiet = engine.find("Quiet")->getComponent<AudioSource>();
  }
  AudioSource* guns = nullptr;
  AudioSource* quiet = nullptr;
};

TEST_F(SoundRequestsTest, EveryFrameHandsItsRequestsOverInOrderAndCountsThem) {
  std::vector<std::string> heard;
  engine.soundHook = [&](const AudioRequest& r) {
    heard.push_back(r.clip.empty() ? "stop" : r.clip + "@" + std::to_string(r.volume).substr(0, 3));
  };
  guns->Play();
  guns->clip = "tank_shot";
  guns->Play();
  quiet->Play();  // no clip: nothing to play, and it must not stop anything either
  run(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"soldier_shot@0.5", "tank_shot@0.5"}));
  EXPECT_TRUE(Audio::requests().empty());

  guns->Stop();
  run(1);
  EXPECT_EQ(heard.back(), "stop");
  const SoundCounts& counts = engine.sounds();
  EXPECT_EQ(counts.played, 2u);
  EXPECT_EQ(counts.stopped, 1u);
  EXPECT_EQ(counts.byClip, (std::map<std::string, uint64_t>{{"soldier_shot", 1}, {"tank_shot", 1}}));
  EXPECT_EQ(quiet->playCount, 1);
}

TEST_F(SoundRequestsTest, WithoutAnOutputTheListStaysBounded) {
  for (int frame = 0; frame < 200; ++frame) {
    for (int shot = 0; shot < 5; ++shot) guns->Play();
    run(1);
    ASSERT_TRUE(Audio::requests().empty()) << "frame " << frame;
  }
  EXPECT_EQ(engine.sounds().played, 1000u);
  EXPECT_EQ(engine.sounds().byClip.at("soldier_shot"), 1000u);
}

}  // namespace
}  // namespace bm::test
