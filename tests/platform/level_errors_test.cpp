// Wrong level files: each gives one message with the file, the place in it and the reason.
#include "test_support.h"

namespace bm::test {
namespace {

struct BadLevel {
  const char* what;
  const char* text;
  const char* place;   // JSON pointer, or "line ..." for malformed JSON
  const char* reason;  // part of the message
};

const BadLevel kBadLevels[] = {
    {"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "line 2, column 16", "malformed JSON"},
    {"not a level", "[1, 2]", "/", "expected a level"},
    {"unknown top-level key", R"({"objects": [], "objcts": []})", "/objcts", "unknown key"},
    {"object without a name", R"({"objects": [{"tag": "Robot"}]})", "/objects/0", "needs a \"name\""},
    {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", "/objects/0/colour", "unknown key \"colour\""},
    {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Flyer"}]}]})",
     "/objects/0/components/0/type", "unknown component type \"Flyer\""},
    {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "sped": 3}]}]})",
     "/objects/0/components/0/sped", "unknown field \"sped\" of Linker"},
    {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "speed": "fast"}]}]})",
     "/objects/0/components/0/speed", "expected a number, got the string \"fast\""},
    {"fraction for an int", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "count": 2.5}]}]})",
     "/objects/0/components/0/count", "expected a whole number"},
    {"short vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", "/objects/0/position", "array of 3 numbers"},
    {"dangling reference",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "target": "A/Nowhere"}]}]})",
     "/objects/0/components/0/target", "no object at path \"A/Nowhere\""},
    {"dangling reference in a list",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "list": ["A", "B"]}]}]})",
     "/objects/0/components/0/list/1", "no object at path \"B\""},
    {"reference to an object without that component",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "recorder": "A"}]}]})",
     "/objects/0/components/0/recorder", "has no Recorder"},
    {"missing required reference", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Needy"}]}]}]})",
     "/objects/0/children/0", "needs its field \"needed\" set"},
    {"unknown layer in a mask",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "mask": ["Tank", "Tanks"]}]}]})",
     "/objects/0/components/0/mask/1", "no layer named \"Tanks\""},
    {"unknown enum value", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "rule": "Bounce"}]}]})",
     "/objects/0/components/0/rule", "expected one of Loop (0), Reverse (1), Stop (2)"},
    {"unknown tag", R"({"objects": [{"name": "A", "tag": "Dragon"}]})", "/objects/0/tag", "unknown tag \"Dragon\""},
    {"unknown material", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "material": "Gold"}]}]})",
     "/objects/0/components/0/material", "no material named \"Gold\""},
    {"unknown sound clip", R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "clip": "boing"}]}]})",
     "/objects/0", "no clip named \"boing\"; the game's clips are soldier_shot, tank_shot,"},
    {"sound volume out of range",
     R"({"objects": [{"name": "S", "components": [{"type": "AudioSource", "clip": "click", "volume": 1.5}]}]})",
     "/objects/0", "volume must be from 0 to 1, got 1.5"},
    {"bad material colour", R"({"materials": {"Gold": {"color": "gold"}}, "objects": []})", "/materials/Gold/color",
     "expected a colour"},
    {"routine handle in data", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "someCo": "x"}]}]})",
     "/objects/0/components/0/someCo", "routine handles cannot be set"},
    {"missing template", R"({"objects": [{"template": "ghost"}]})", "/objects/0/template", "ghost.json: cannot open"},
    {"override of a missing part", R"({"objects": [{"template": "unit", "overrides": {"Wing": {"Effect": {"count": 3}}}}]})",
     "/objects/0/overrides/Wing", "the template has no object at \"Wing\""},
    {"override of a wrong field", R"({"objects": [{"template": "unit", "overrides": {"Effect": {"Effect": {"cont": 3}}}}]})",
     "/objects/0/overrides/Effect/Effect/cont", "unknown field \"cont\" of Effect"},
    {"button bound to a missing operation",
     R"({"objects": [{"name": "R", "components": [{"type": "Recorder"}]},
                     {"name": "B", "components": [{"type": "UiButton", "target": "R", "operation": "Recorder.Pong"}]}]})",
     "/objects/1", "has no public operation \"Pong\""},
};

class LevelErrorsTest : public EngineTest, public ::testing::WithParamInterface<BadLevel> {};

TEST_P(LevelErrorsTest, NamesFilePlaceAndReason) {
  const BadLevel& c = GetParam();
  std::string path = writeFile("bad.json", c.text);
  std::string err;
  ASSERT_FALSE(engine.loadLevelFile(path, &err)) << c.what;
  EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
  EXPECT_NE(err.find(std::string(": ") + c.place + ": "), std::string::npos) << err;
  EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  // Nothing of the bad level is left behind.
  EXPECT_TRUE(engine.roots().empty()) << err;
}

INSTANTIATE_TEST_SUITE_P(Table, LevelErrorsTest, ::testing::ValuesIn(kBadLevels));

TEST_F(EngineTest, AMalformedFileLeavesTheCurrentLevelInPlace) {
  std::string err;
  ASSERT_TRUE(engine.loadLevelNow(1, &err)) << err;
  EXPECT_FALSE(engine.loadLevelFile(writeFile("broken.json", "{"), &err));
  EXPECT_NE(engine.find("Solo"), nullptr);
  EXPECT_FALSE(engine.loadLevelNow(7, &err));
  EXPECT_NE(err.find("level 7 is not in the level list"), std::string::npos) << err;
}

TEST_F(EngineTest, ARequestedLevelThatFailsIsReportedNotCrashed) {
  engine.project().levels.push_back("levels/missing.json");
  engine.requestLevel(2);
  run(1);
  EXPECT_NE(engine.fatalError().find("missing.json: cannot open the file"), std::string::npos) << engine.fatalError();
}

}  // namespace
}  // namespace bm::test
