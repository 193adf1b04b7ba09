// Model files and procedural poses: the loader's messages for bad files, the part hierarchy,
// and what each pose does to the conventionally named parts.
#include "platform/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace bm {
namespace {

// --- Loading ---------------------------------------------------------------------------------

struct BadModel {
  // Describes the fault in words; it is printed when an expectation fails and is never compared
  // with the loader's message.
  const char* what;
  const char* json;
  const char* expected;  // must appear in the error, after the source name
};

// An empty fixture that only carries the parameter, so each bad file runs and fails as a test of
// its own.
class ModelFileErrors : public ::testing::TestWithParam<BadModel> {};

TEST_P(ModelFileErrors, NameTheFileAndThePlace) {
  const BadModel& c = GetParam();
  // The second argument is just the source name for messages: the text comes from the table and no
  // robot.json is opened.
  Result<ModelDef> r = parseModel(c.json, "robot.json");
  ASSERT_FALSE(r.ok()) << c.what;
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test: the source name has to come first, not merely appear somewhere.
  EXPECT_EQ(r.message().rfind("robot.json: ", 0), 0u) << r.message();
  EXPECT_NE(r.message().find(c.expected), std::string::npos) << c.what << ": " << r.message();
}

// Places are written as slash-separated paths with indices from 0, so "/parts/1/name" is the name
// of the second part. Broken syntax has no such path and is reported by line and column instead;
// the stray comma sits on the third line of its text. The rows for a later parent and a repeated
// name hold the rule that a parent refers to one earlier part, which also rules out cycles.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, ModelFileErrors,
    ::testing::Values(
        BadModel{"broken syntax", "{\n  \"name\": \"m\",\n  \"parts\": [,]\n}", "line 3, column"},
        BadModel{"not an object", "[1, 2]", "/: expected an object"},
        BadModel{"no name", R"({"parts": [{"name": "a", "primitive": "box"}]})", "/name:"},
        BadModel{"unknown top-level key", R"({"name": "m", "part": []})", "/part: unknown key"},
        BadModel{"no parts", R"({"name": "m", "parts": []})", "/parts: expected a non-empty array"},
        BadModel{"part not an object", R"({"name": "m", "parts": [3]})", "/parts/0: expected an object"},
        BadModel{"part without a name", R"({"name": "m", "parts": [{"primitive": "box"}]})",
                 "/parts/0: missing \"name\""},
        BadModel{"part without a primitive", R"({"name": "m", "parts": [{"name": "a"}]})",
                 "/parts/0: missing \"primitive\""},
        BadModel{"unknown primitive",
                 R"({"name": "m", "parts": [{"name": "a", "primitive": "box"},
                                            {"name": "b", "primitive": "cube"}]})",
                 "/parts/1/primitive: expected one of box"},
        BadModel{"duplicate part name",
                 R"({"name": "m", "parts": [{"name": "a", "primitive": "box"},
                                            {"name": "a", "primitive": "sphere"}]})",
                 "/parts/1/name: duplicate part name \"a\""},
        BadModel{"parent defined later",
                 R"({"name": "m", "parts": [{"name": "a", "primitive": "box", "parent": "b"},
                                            {"name": "b", "primitive": "box"}]})",
                 "/parts/0/parent: no earlier part is named \"b\""},
        BadModel{"vector of two", R"({"name": "m", "parts": [{"name": "a", "primitive": "box", "position": [1, 2]}]})",
                 "/parts/0/position: expected an array of 3 numbers"},
        BadModel{"vector with a string",
                 R"({"name": "m", "parts": [{"name": "a", "primitive": "box", "scale": [1, 1, "x"]}]})",
                 "/parts/0/scale/2: expected a number"},
        BadModel{"slot past the last", R"({"name": "m", "parts": [{"name": "a", "primitive": "box", "slot": 4}]})",
                 "/parts/0/slot: expected an integer from 0 to 3"},
        BadModel{"fractional slot", R"({"name": "m", "parts": [{"name": "a", "primitive": "box", "slot": 1.5}]})",
                 "/parts/0/slot"},
        BadModel{"misspelt part key", R"({"name": "m", "parts": [{"name": "a", "primitive": "box", "colour": 1}]})",
                 "/parts/0/colour: unknown key"}));

TEST(ModelFile, ReadsPartsParentsAndDefaults) {
  // "flag" gives only the two required keys, and "arm" leaves out its scale, so the defaults can
  // be checked on parts that are otherwise valid.
  Result<ModelDef> r = parseModel(R"({
    "name": "walker", "slots": ["body", "accent"],
    "parts": [
      {"name": "body", "primitive": "box", "position": [0, 0.5, 0], "scale": [0.4, 0.5, 0.3]},
      {"name": "arm", "parent": "body", "primitive": "capsule", "rotation": [0, 0, 30],
       "offset": [0, -0.2, 0], "slot": 1},
      {"name": "flag", "primitive": "quad"}
    ]})",
                                  "walker.json");
  // An ASSERT, not an EXPECT: it leaves the test before the result is dereferenced below.
  ASSERT_TRUE(r.ok()) << r.message();
  const ModelDef& m = *r;
  EXPECT_EQ(m.name, "walker");
  ASSERT_EQ(m.parts.size(), 3u);
  // Parents are stored as indices into parts, with -1 for a part that has none. "arm" names
  // "body", which is part 0.
  EXPECT_EQ(m.parts[0].parent, -1);
  EXPECT_EQ(m.parts[1].parent, 0);
  EXPECT_EQ(m.parts[1].primitive, Primitive::Capsule);
  EXPECT_EQ(m.parts[1].rotation, Vec3(0.f, 0.f, 30.f));
  EXPECT_EQ(m.parts[1].offset, Vec3(0.f, -0.2f, 0.f));
  EXPECT_EQ(m.parts[1].scale, Vec3(1.f));  // default
  EXPECT_EQ(m.parts[2].slot, 0);           // default
  EXPECT_EQ(m.slotCount(), 2);
  EXPECT_EQ(m.findPart("flag"), 2);
  // An unknown name is answered with -1, not with an error, so callers have to check before they
  // index parts.
  EXPECT_EQ(m.findPart("tail"), -1);
}

TEST(ModelFile, MissingFileNamesThePath) {
  Result<ModelDef> r = loadModelFile("no/such/dir/robot.json");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("no/such/dir/robot.json"), std::string::npos) << r.message();
}

// Besides parsing, each model's "name" must equal its file name without the extension. A new model
// file is covered only once it is added to this list.
TEST(ModelFile, EveryShippedModelLoads) {
  for (const char* name : {"robot", "robot_low", "soldier", "tank", "tank_hull", "tank_turret", "tank_tracks", "shell",
                           "mine", "barrier", "gate", "tree", "rock", "finish_arch"}) {
    Result<ModelDef> r = loadModelFile(std::string(BOTMARCH_CONTENT_DIR) + "/models/" + name + ".json");
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->name, name);
  }
}

TEST(ModelFile, RobotAndItsLowDetailShareSlotsAndTheLowOneIsCheap) {
  Result<ModelDef> robot = loadModelFile(std::string(BOTMARCH_CONTENT_DIR) + "/models/robot.json");
  Result<ModelDef> low = loadModelFile(std::string(BOTMARCH_CONTENT_DIR) + "/models/robot_low.json");
  // Both results are dereferenced from here on, so a failure of either must end the test.
  ASSERT_TRUE(robot.ok() && low.ok());
  EXPECT_GE(robot->parts.size(), 8u);
  EXPECT_LE(robot->parts.size(), 12u);
  EXPECT_LE(low->parts.size(), 3u);
  // The two models must agree on the slot count, so that a material list made for one also fits
  // the other.
  EXPECT_EQ(robot->slotCount(), 2);
  EXPECT_EQ(low->slotCount(), 2);
  // The army's poses need these parts.
  for (const char* part : {"body", "head", "armL", "armR", "legL", "legR"}) EXPECT_GE(robot->findPart(part), 0) << part;
}

// --- Poses -----------------------------------------------------------------------------------

// A small figure with every posed joint, plus a part the poses do not know.
ModelDef figure() {
  // The order of the parts below is fixed: the tests index the matrices directly, with 0 and 1 for
  // the legs, 2 body, 3 head, 4 and 5 arms, 6 antenna. The parent arguments use the same numbers,
  // so inserting a part in the middle would break both.
  ModelDef m;
  m.name = "figure";
  // The position places the joint relative to the parent's joint, and the offset moves the mesh
  // away from that joint. A leg's joint is at height 0.4 and its mesh centre at 0.4 - 0.2 = 0.2;
  // with a height of 0.4 it reaches from the ground to the hip.
  auto part = [&](const char* name, int parent, Vec3 pos, Vec3 offset, Vec3 scale) {
    ModelPart p;
    p.name = name;
    p.parent = parent;
    p.position = pos;
    p.offset = offset;
    p.scale = scale;
    m.parts.push_back(p);
  };
  part("legL", -1, {-0.1f, 0.4f, 0.f}, {0.f, -0.2f, 0.f}, {0.1f, 0.4f, 0.1f});
  part("legR", -1, {0.1f, 0.4f, 0.f}, {0.f, -0.2f, 0.f}, {0.1f, 0.4f, 0.1f});
  part("body", -1, {0.f, 0.4f, 0.f}, {0.f, 0.25f, 0.f}, {0.4f, 0.5f, 0.3f});
  part("head", 2, {0.f, 0.5f, 0.f}, {0.f, 0.15f, 0.f}, {0.3f, 0.3f, 0.3f});
  part("armL", 2, {-0.25f, 0.45f, 0.f}, {0.f, -0.2f, 0.f}, {0.1f, 0.4f, 0.1f});
  part("armR", 2, {0.25f, 0.45f, 0.f}, {0.f, -0.2f, 0.f}, {0.1f, 0.4f, 0.1f});
  part("antenna", 3, {0.f, 0.3f, 0.f}, {0.f, 0.f, 0.f}, {0.05f, 0.2f, 0.05f});
  return m;
}

// Columns 0 to 2 of a glm matrix are the part's x, y and z axes, still scaled by the mesh size.
// Normalising leaves the direction alone, so dot products with it are cosines.
Vec3 axis(const Mat4& m, int column) { return glm::normalize(Vec3(m[column])); }
// Column 3 is the translation. The matrices include the mesh offset, so this is the centre of the
// mesh and not its joint.
Vec3 origin(const Mat4& m) { return Vec3(m[3]); }

// Runs 120 frames of 1/60 s, two seconds in all, so that blends and falls are finished and weights
// can be compared exactly. The state is advanced in small steps, as in a running game; the pose
// time is passed separately to evaluatePose.
PoseState settled(const FlagSet& flags, bool walking = false) {
  PoseState s;
  s.walking = walking;
  for (int i = 0; i < 120; ++i) advancePose(s, flags, 1.f / 60.f);
  return s;
}

TEST(Pose, RestPoseFollowsParentsButNotTheirScale) {
  ModelDef m = figure();
  std::vector<Mat4> w;
  evaluatePose(m, PoseState{}, 0.f, w);
  ASSERT_EQ(w.size(), m.parts.size());
  // The head hangs off the body's joint, not off its scaled mesh.
  EXPECT_NEAR(origin(w[3]).y, 0.4f + 0.5f + 0.15f, 1e-5f);
  // The length of the y column is the mesh height. If the body's scale leaked into its child, this
  // would be 0.3 * 0.5 = 0.15.
  EXPECT_NEAR(glm::length(Vec3(w[3][1])), 0.3f, 1e-5f);
  // Grandchild: the antenna sits 0.3 above the head's joint.
  EXPECT_NEAR(origin(w[6]).y, 0.4f + 0.5f + 0.3f, 1e-5f);
  // The antenna's own width; with the head's and body's widths multiplied in it would be 0.05 *
  // 0.3 * 0.4 = 0.006.
  EXPECT_NEAR(glm::length(Vec3(w[6][0])), 0.05f, 1e-5f);
}

TEST(Pose, WeightsBlendInAndOutOverTheBlendTime) {
  PoseState s;
  const FlagSet walk{{"Walk", true}};
  // The blend is linear: half the blend time gives half the weight, and the second half completes
  // it.
  advancePose(s, walk, kPoseBlendTime / 2.f);
  EXPECT_NEAR(s[Pose::Walk], 0.5f, 1e-5f);
  advancePose(s, walk, kPoseBlendTime / 2.f);
  EXPECT_NEAR(s[Pose::Walk], 1.f, 1e-5f);
  advancePose(s, {{"Walk", false}}, kPoseBlendTime / 2.f);
  EXPECT_NEAR(s[Pose::Walk], 0.5f, 1e-5f);
  // A flag that is absent fades its pose just like one set to false. The weight starts at 0.5 and
  // a whole blend time would take it to -0.5, so the exact comparison with 0 also checks the
  // clamp.
  advancePose(s, {}, kPoseBlendTime);
  EXPECT_EQ(s[Pose::Walk], 0.f);
}

// One row of the selection table: the flags and the separate walking state go in, and the poses
// that must end at full weight come out.
struct PoseChoice {
  const char* what;
  FlagSet flags;
  bool walking;
  std::vector<Pose> on;  // every other pose settles at 0
};

class PoseChoices : public ::testing::TestWithParam<PoseChoice> {};

TEST_P(PoseChoices, FlagsPickThePoses) {
  const PoseChoice& c = GetParam();
  PoseState s = settled(c.flags, c.walking);
  // Goes through every pose and not just the listed ones, so a pose that is switched on by mistake
  // fails too. Exact comparison works because settled weights stop at 0 or 1.
  for (int p = 0; p < kPoseCount; ++p) {
    bool on = std::find(c.on.begin(), c.on.end(), static_cast<Pose>(p)) != c.on.end();
    EXPECT_EQ(s.weight[static_cast<size_t>(p)], on ? 1.f : 0.f) << c.what << ": " << poseFlagName(static_cast<Pose>(p));
  }
}

// The rows fix how flags combine. Walk and Shoot may run together, while a death suppresses the
// rest and Dance suppresses Walk, even when the walking state is set as well. Die and DieRight
// never blend: with both flags set, Die is taken.
INSTANTIATE_TEST_SUITE_P(
    Flags, PoseChoices,
    ::testing::Values(
        PoseChoice{"no flag: neutral", {}, false, {}},
        PoseChoice{"flags set to false", {{"Walk", false}, {"Idle", false}}, false, {}},
        PoseChoice{"idle", {{"Idle", true}}, false, {Pose::Idle}},
        PoseChoice{"marching without a flag", {}, true, {Pose::Walk}},
        PoseChoice{"walking while shooting", {{"Walk", true}, {"Shoot", true}}, false, {Pose::Walk, Pose::Shoot}},
        PoseChoice{"death overrides everything", {{"Walk", true}, {"Idle", true}, {"Die", true}}, true, {Pose::Die}},
        PoseChoice{"Die wins over DieRight", {{"Die", true}, {"DieRight", true}}, false, {Pose::Die}},
        PoseChoice{"falling to the right", {{"DieRight", true}, {"Shoot", true}}, false, {Pose::DieRight}},
        PoseChoice{"dance stops the walk", {{"Dance", true}, {"Walk", true}}, true, {Pose::Dance}}));

TEST(Pose, NeutralIsTheRestPoseExactly) {
  ModelDef m = figure();
  std::vector<Mat4> rest, after;
  evaluatePose(m, PoseState{}, 0.f, rest);
  PoseState s;
  advancePose(s, {{"Dance", true}}, 1.f);
  advancePose(s, {}, 1.f);  // and back
  evaluatePose(m, s, 3.7f, after);
  // Exact equality, without a tolerance: once the weights are back at 0 no trace of the dance may
  // remain, and the time of 3.7 must have no influence.
  for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(after[i], rest[i]) << m.parts[i].name;
}

TEST(Pose, DeathsLayTheBodyDown) {
  ModelDef m = figure();
  std::vector<Mat4> w;
  // Falling backwards: the body's up axis ends pointing backwards (-z), lying on its back.
  evaluatePose(m, settled({{"Die", true}}), 0.f, w);
  // A cosine above 0.99 allows about 8 degrees of deviation from lying flat.
  EXPECT_GT(glm::dot(axis(w[2], 1), Vec3(0.f, 0.f, -1.f)), 0.99f);
  // Lying on the ground, not under it: the body's centre is half its thickness up.
  EXPECT_NEAR(origin(w[2]).y, 0.15f, 0.03f);
  // Falling to the right: up ends pointing at +x.
  evaluatePose(m, settled({{"DieRight", true}}), 0.f, w);
  EXPECT_GT(glm::dot(axis(w[2], 1), Vec3(1.f, 0.f, 0.f)), 0.99f);
}

TEST(Pose, FallTakesTimeInsteadOfSnapping) {
  ModelDef m = figure();
  PoseState s;
  std::vector<Mat4> w;
  // One blend time is enough to bring a weight from 0 to 1, so a fall driven by the weight alone
  // would already be complete here. The check on early requires the fall to have a slower course
  // of its own.
  advancePose(s, {{"Die", true}}, kPoseBlendTime);
  evaluatePose(m, s, 0.f, w);
  // Taken now because the second evaluatePose writes its matrices into the same vector.
  float early = glm::dot(axis(w[2], 1), kUp);
  advancePose(s, {{"Die", true}}, 1.f);
  evaluatePose(m, s, 0.f, w);
  EXPECT_GT(early, 0.5f);  // still mostly upright a blend time after the flag
  // Below 0.01 the body's up axis is within about 0.6 degrees of horizontal, or beyond it.
  EXPECT_LT(glm::dot(axis(w[2], 1), kUp), 0.01f);
}

TEST(Pose, ShootingPointsTheArmsForward) {
  ModelDef m = figure();
  std::vector<Mat4> w;
  evaluatePose(m, settled({{"Shoot", true}}), 0.f, w);
  // Indices of armL and armR in figure(). Their meshes hang down from the shoulder, so the negated
  // y axis runs along the arm; a z above 0.9 puts it within about 26 degrees of straight ahead.
  for (int arm : {4, 5}) {
    Vec3 along = -axis(w[static_cast<size_t>(arm)], 1);  // from shoulder to hand
    EXPECT_GT(along.z, 0.9f) << m.parts[static_cast<size_t>(arm)].name;
  }
}

TEST(Pose, WalkingSwingsTheLegsAgainstEachOther) {
  ModelDef m = figure();
  // No flag is set: the walking state alone has to bring in the walk.
  PoseState s = settled({}, true);
  std::vector<Mat4> w;
  // A quarter of a stride in, the swing is at its widest.
  evaluatePose(m, s, 1.f / (4.f * 1.6f), w);
  // At 1.6 strides per second a stride lasts 0.625 s, so the pose above was taken at 0.15625 s. At
  // time 0 the swing could not be told from standing legs.
  float left = -axis(w[0], 1).z, right = -axis(w[1], 1).z;  // where each foot points
  EXPECT_GT(std::fabs(left), 0.3f);
  // The product is negative only if one foot points forward and the other back.
  EXPECT_LT(left * right, 0.f);
  // Units with different phases are not in step.
  PoseState other = s;
  // Only the phase differs; weights and time are the same, so a difference in the left leg's
  // matrix must come from it.
  other.phase = 0.2f;
  std::vector<Mat4> w2;
  evaluatePose(m, other, 1.f / (4.f * 1.6f), w2);
  EXPECT_NE(w2[0], w[0]);
}

TEST(Pose, PartsWithoutAJointNameOnlyFollowTheirParent) {
  ModelDef m = figure();
  std::vector<Mat4> w;
  evaluatePose(m, settled({{"Dance", true}}), 0.4f, w);
  // The antenna is not posed itself: it keeps its place relative to the head.
  Mat4 relative = glm::inverse(w[3]) * w[6];
  std::vector<Mat4> rest;
  evaluatePose(m, PoseState{}, 0.f, rest);
  Mat4 restRelative = glm::inverse(rest[3]) * rest[6];
  // Compared element by element with a tolerance, since inverting and multiplying matrices rounds
  // differently for the danced and the rest pose.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(relative[c][r], restRelative[c][r], 1e-4f);
}

}  // namespace
}  // namespace bm
