// Wrong level files: each gives one message with the file, the place in it and the reason, and
// a wrong file never disturbs the level that is playing.
#include <algorithm>
#include <limits>

#include "platform/input_script.h"
#include "platform/model.h"
#include "test_support.h"

namespace bm::test {
namespace {

// One row of the table below: the text of a level and the error it must give. The place is a JSON
// pointer, in which a slash inside a key is written ~1, so the override key "Effect/.." is
// reported as "/objects/0/overrides/Effect~1..". Rows with an error inside a template keep the
// place of the field in the level that names the template, and the reason then carries the
// template's own file and pointer.
struct BadLevel {
  // Shown only when the level loads although it must not; the later checks print the error message
  // itself.
  const char* what;
  const char* text;
  const char* place;   // JSON pointer, or "line ..." for malformed JSON
  const char* reason;  // part of the message
};

// A fault in one value is expected at that value, while a fault that concerns a whole component,
// such as a required reference left unset or a volume of 1.5, is expected at the object that holds
// it. For malformed JSON the position is that of the first character that cannot stand there: in
// the second row of the first text, two spaces and the 13 characters up to the comma come before
// the closing brace, which is therefore column 16.
const BadLevel kBadLevels[] = {
    {"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "line 2, column 16", "malformed JSON"},
    {"not a level", "[1, 2]", "/", "expected a level"},
    {"unknown top-level key", R"({"objects": [], "objcts": []})", "/objcts", "unknown key"},
    {"a name that is no string", R"({"name": 4, "objects": []})", "/name", "expected the level's name as a string"},
    {"object without a name", R"({"objects": [{"tag": "Robot"}]})", "/objects/0", "needs a \"name\""},
    {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", "/objects/0/colour",
     "unknown key \"colour\""},
    {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Flyer"}]}]})",
     "/objects/0/components/0/type", "unknown component type \"Flyer\""},
    {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "sped": 3}]}]})",
     "/objects/0/components/0/sped", "unknown field \"sped\" of Linker"},
    {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "speed": "fast"}]}]})",
     "/objects/0/components/0/speed", "expected a number, got the string \"fast\""},
    {"fraction for an int", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "count": 2.5}]}]})",
     "/objects/0/components/0/count", "expected a whole number"},
    {"short vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", "/objects/0/position",
     "array of 3 numbers"},
    {"flag list with a number",
     R"({"objects": [{"name": "A", "components": [{"type": "Animator", "flags": ["Idle", 3]}]}]})",
     "/objects/0/components/0/flags/1", "expected a flag name, got the whole number 3"},
    {"flag that is not true or false",
     R"({"objects": [{"name": "A", "components": [{"type": "Animator", "flags": {"Idle": false, "Die": 1}}]}]})",
     "/objects/0/components/0/flags/Die", "expected true or false"},
    {"effect of a style there is none of",
     R"({"objects": [{"name": "A", "components": [{"type": "Effect", "style": "glitter"}]}]})",
     "/objects/0/components/0/style",
     "expected one of burst (0), sparks (1), confetti (2), smoke (3), got \"glitter\""},
    {"flags neither a list nor an object",
     R"({"objects": [{"name": "A", "components": [{"type": "Animator", "flags": "Idle"}]}]})",
     "/objects/0/components/0/flags", "expected an object of named true/false flags"},
    {"dangling reference", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "target": "A/Nowhere"}]}]})",
     "/objects/0/components/0/target", "no object at path \"A/Nowhere\""},
    {"dangling reference in a list",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "list": ["A", "B"]}]}]})",
     "/objects/0/components/0/list/1", "no object at path \"B\""},
    {"reference to an object without that component",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "recorder": "A"}]}]})",
     "/objects/0/components/0/recorder", "has no Recorder"},
    {"missing required reference",
     R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Needy"}]}]}]})",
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
    {"override of a missing part",
     R"({"objects": [{"template": "unit", "overrides": {"Wing": {"Effect": {"count": 3}}}}]})",
     "/objects/0/overrides/Wing", "the template has no object at \"Wing\""},
    {"override of a wrong field",
     R"({"objects": [{"template": "unit", "overrides": {"Effect": {"Effect": {"cont": 3}}}}]})",
     "/objects/0/overrides/Effect/Effect/cont", "unknown field \"cont\" of Effect"},
    {"required reference a template leaves to the level", R"({"objects": [{"name": "A"}, {"template": "post"}]})",
     "/objects/1", "Needy on \"Post/Sign\" needs its field \"needed\" set"},
    {"effect that never shows", R"({"objects": [{"name": "A", "components": [{"type": "Effect", "lifetime": 0}]}]})",
     "/objects/0", "Effect on \"A\": lifetime must be above 0"},
    {"world image of a negative size",
     R"({"objects": [{"name": "A", "components": [{"type": "WorldImage", "sprite": "star", "size": [1, -2]}]}]})",
     "/objects/0", "WorldImage on \"A\": size must be at least 0"},
    {"two objects of one name at the top", R"({"objects": [{"name": "A"}, {"name": "A"},
        {"name": "L", "components": [{"type": "Linker", "target": "A"}]}]})",
     "/objects/2/components/0/target", "ambiguous: 2 objects named \"A\""},
    {"two children of one name",
     R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"name": "B"}, {"name": "B"}]},
        {"name": "L", "components": [{"type": "Linker", "list": ["A", "A/B"]}]}]})",
     "/objects/1/components/0/list/1", "ambiguous: 3 objects named \"B\""},
    {"a name repeated above a unique child", R"({"objects": [{"name": "A", "children": [{"name": "B"}]}, {"name": "A"},
        {"name": "L", "components": [{"type": "Linker", "recorder": "A/B"}]}]})",
     "/objects/2/components/0/recorder", "ambiguous: 2 objects named \"A\""},
    {"two children of one name below the component's object",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "target": "./B"}], "children": [{"name": "B"}, {"name": "B"}]}]})",
     "/objects/0/components/0/target", "ambiguous: 2 objects named \"B\""},
    {"override of a part whose name is repeated in the template",
     R"({"objects": [{"template": "twins", "overrides": {"Eye": {"Effect": {"count": 3}}}}]})",
     "/objects/0/overrides/Eye", "ambiguous: 2 objects named \"Eye\""},
    {"reference inside a template to a repeated name", R"({"objects": [{"template": "twins_ref"}]})",
     "/objects/0/template", "twins_ref.json: /object/components/0/target: ambiguous: 2 objects named \"Eye\""},
    {"track of one point repeated",
     R"({"objects": [{"name": "T", "components": [{"type": "TrackPath", "points": [[1, 0, 5], [1, 0, 5]]}]}]})",
     "/objects/0", "TrackPath on \"T\": the track is 0 units long; a track needs at least 1 unit"},
    {"track shorter than a unit", R"({"objects": [{"name": "W", "children": [{"name": "T",
        "components": [{"type": "TrackPath", "points": [[0, 0, 0], [0, 0, 0.5]]}]}]}]})",
     "/objects/0/children/0", "the track is 0.5 units long"},
    {"button bound to a missing operation",
     R"({"objects": [{"name": "R", "components": [{"type": "Recorder"}]},
                     {"name": "B", "components": [{"type": "UiButton", "target": "R", "operation": "Recorder.Pong"}]}]})",
     "/objects/1", "has no public operation \"Pong\""},

    // Templates that name themselves, directly or in a ring, fail at the field closing the ring.
    {"template naming itself", R"({"objects": [{"template": "loop"}]})", "/objects/0/template",
     "loop.json: /object/components/0/spawn: template cycle: loop -> loop"},
    {"two templates naming each other", R"({"objects": [{"template": "ring_a"}]})", "/objects/0/template",
     "ring_b.json: /object/components/0/spawn: template cycle: ring_a -> ring_b -> ring_a"},
    {"a ring reached from outside it",
     R"({"objects": [{"name": "S", "components": [{"type": "Spawner", "spawn": "ring_c"}]}]})",
     "/objects/0/components/0/spawn",
     "ring_a.json: /object/components/0/spawn: template cycle: ring_b -> ring_a -> ring_b"},
    {"template name leaving its folder", R"({"objects": [{"template": "../templates/unit"}]})", "/objects/0/template",
     "\"../templates/unit\" is not a template name (letters, digits, - and _ only)"},

    // Paths stay inside their file or clone, with one name between single slashes.
    {"override going above the clone", R"({"objects": [{"template": "unit", "overrides": {"..": {"active": false}}}]})",
     "/objects/0/overrides/..", "path \"..\" uses \"..\""},
    {"override going up from a part",
     R"({"objects": [{"template": "unit", "overrides": {"Effect/..": {"active": false}}}]})",
     "/objects/0/overrides/Effect~1..", "path \"Effect/..\" uses \"..\""},
    {"override with a dot", R"({"objects": [{"template": "unit", "overrides": {"./": {"active": false}}}]})",
     "/objects/0/overrides/.~1", "override paths start at the template's root"},
    {"override with a trailing slash",
     R"({"objects": [{"template": "unit", "overrides": {"Effect/": {"active": false}}}]})",
     "/objects/0/overrides/Effect~1", "path \"Effect/\" has an empty name"},
    {"override of a part repeated below the root",
     R"({"objects": [{"template": "nested_twins", "overrides": {"Head/Eye": {"Effect": {"count": 3}}}}]})",
     "/objects/0/overrides/Head~1Eye", "ambiguous: 2 objects named \"Eye\" (path \"Head/Eye\")"},
    {"reference going up",
     R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"type": "Linker", "target": "A/B/.."}]}]})",
     "/objects/0/components/0/target", "uses \"..\""},
    {"reference going up from its own object",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "target": "./.."}]}]})",
     "/objects/0/components/0/target", "path \"./..\" uses \"..\""},
    {"reference of nothing below its own object",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "target": "./"}]}]})",
     "/objects/0/components/0/target", "path \"./\" names no object"},
    {"empty reference", R"({"objects": [{"name": "A", "components": [{"type": "Linker", "target": ""}]}]})",
     "/objects/0/components/0/target", "path \"\" names no object (null means none)"},
    {"reference with a leading slash",
     R"({"objects": [{"name": "A", "components": [{"type": "Linker", "target": "/A"}]}]})",
     "/objects/0/components/0/target", "path \"/A\" has an empty name"},
    {"reference with a doubled slash",
     R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"type": "Linker", "target": "A//B"}]}]})",
     "/objects/0/components/0/target", "path \"A//B\" has an empty name"},
    {"reference with a dot inside",
     R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"type": "Linker", "target": "A/./B"}]}]})",
     "/objects/0/components/0/target", "\".\" may only start a path"},

    // Models are read when the level loads.
    {"model name leaving its folder",
     R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "model": "../../../tmp/evil"}]}]})",
     "/objects/0/components/0/model", "\"../../../tmp/evil\" is not a model name (letters, digits, - and _ only)"},
    {"missing model",
     R"({"objects": [{"name": "A", "components": [{"type": "SkinnedMeshRenderer", "model": "ghost"}]}]})",
     "/objects/0/components/0/model", "ghost.json: cannot open"},
    {"broken model", R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "model": "broken"}]}]})",
     "/objects/0/components/0/model", "broken.json: /parts/0/primitive: expected one of box"},
    {"renderer without a model",
     R"({"objects": [{"name": "A", "children": [{"name": "M", "components": [{"type": "MeshRenderer"}]}]}]})",
     "/objects/0/children/0", "MeshRenderer on \"A/M\": needs a model"},
    {"camera whose far plane is not beyond its near plane",
     R"({"objects": [{"name": "C", "components": [{"type": "Camera", "nearClip": 5, "farClip": 5}]}]})", "/objects/0",
     "Camera on \"C\": farClip must lie beyond nearClip"},
    {"rectangle of a negative size where its anchors meet",
     R"({"objects": [{"name": "R", "components": [{"type": "UiRect", "anchorMin": [0, 0.5], "anchorMax": [1, 0.5], "size": [-20, -1]}]}]})",
     "/objects/0", "UiRect on \"R\": size must be at least 0 where the anchors meet"},
    {"rectangle with crossed anchors",
     R"({"objects": [{"name": "R", "components": [{"type": "UiRect", "anchorMin": [0.8, 0], "anchorMax": [0.2, 1]}]}]})",
     "/objects/0", "anchorMin must not lie beyond anchorMax"},
};

// EngineTest is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second testing::Test base. Each row runs as a test of its own
// with a new fixture object, so a level or template loaded for one row cannot help or hurt the
// next through the fixture's engine.
class LevelErrorsTest : public EngineTest, public ::testing::WithParamInterface<BadLevel> {};

TEST_P(LevelErrorsTest, NamesFilePlaceAndReason) {
  const BadLevel& c = GetParam();
  // The path is kept because the message has to start with exactly this file name.
  std::string path = writeFile("bad.json", c.text);
  Result<> loaded = engine.loadLevelFile(path);
  // Fatal, because everything after it reads the message of an error.
  ASSERT_FALSE(loaded) << c.what;
  std::string err = loaded.message();
  // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
  // test.
  EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
  // The separators on both sides make this a match of the whole place. An error reported at
  // "/objects/0/components/0" would not pass for a row that expects "/objects/0", as a slash and
  // not ": " follows there.
  EXPECT_NE(err.find(std::string(": ") + c.place + ": "), std::string::npos) << err;
  EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  // Nothing of the bad level is left behind.
  EXPECT_TRUE(engine.roots().empty()) << err;
}

// Makes one test per row, named by the row's index, as in
// Table/LevelErrorsTest.NamesFilePlaceAndReason/3. A row put in the middle shifts the numbers of
// all rows after it, so filters that use an index must follow.
INSTANTIATE_TEST_SUITE_P(Table, LevelErrorsTest, ::testing::ValuesIn(kBadLevels));

// Counts, sizes and other numbers outside the range their field describes fail at their place.
struct OutOfRange {
  // The component's type name as a level file writes it; it is pasted between quotes.
  const char* component;
  const char* field;
  // Pasted into the level as raw JSON without quotes, which is why a row can give an array such as
  // [0.5, 1.5] as well as a number.
  const char* value;
  const char* place;  // below the field's own place ("" for the field itself)
  // Part of the reason only; file and place are not in it, since the test compares the error's
  // fields one by one.
  const char* reason;
};

// The rows cover both closed and open limits: a count may be 0 and fails at -1, whereas a field of
// view must be above 0 and so fails at 0 itself, and again at 180, past its top of 179. In the
// pivot row the first number is in range and the second is not, so the expected place ends in
// "/1", the index of the second.
const OutOfRange kOutOfRange[] = {
    {"Effect", "count", "200000000", "", "expected a number from 0 to 5000, got 200000000"},
    {"Effect", "count", "-1", "", "from 0 to 5000, got -1"},
    {"Effect", "size", "-0.5", "", "expected a number at least 0, got -0.5"},
    {"LineRenderer", "startWidth", "-1", "", "at least 0"},
    {"Camera", "fieldOfView", "0", "", "expected a number above 0 and at most 179, got 0"},
    {"Camera", "fieldOfView", "180", "", "above 0 and at most 179, got 180"},
    {"Camera", "nearClip", "0", "", "expected a number above 0, got 0"},
    {"Canvas", "referenceWidth", "0", "", "above 0"},
    {"UiText", "fontSize", "-2", "", "at least 0"},
    {"WorldText", "fontSize", "-0.1", "", "at least 0, got -0.1"},
    {"UiRect", "pivot", "[0.5, 1.5]", "/1", "expected a number from 0 to 1, got 1.5"},
    {"FloatingJoystick", "deadZone", "2", "", "from 0 to 1"},
    {"TrackPath", "roadWidth", "-7", "", "at least 0"},
    {"Light", "intensity", "-1", "", "at least 0"},
};

// A suite has a single parameter type, so this table needs a fixture class of its own beside
// LevelErrorsTest.
class OutOfRangeTest : public EngineTest, public ::testing::WithParamInterface<OutOfRange> {};

// Unlike the table of bad levels, this one loads from text and compares the place for equality, so
// an error reported at the component or the object instead of the field fails the row.
TEST_P(OutOfRangeTest, IsAnErrorAtItsPlace) {
  const OutOfRange& c = GetParam();
  // For the row Effect, count, -1 the pieces join to {"objects": [{"name": "A", "components":
  // [{"type": "Effect", "count": -1}]}]}. The closing piece ends the component, its list, the
  // object, the object list and the level, in that order, and has to match the brackets opened in
  // the first piece.
  Result<> loaded = loadLevelText(std::string(R"({"objects": [{"name": "A", "components": [{"type": ")") + c.component +
                                  "\", \"" + c.field + "\": " + c.value + "}]}]}");
  ASSERT_FALSE(loaded) << c.component << "." << c.field << " = " << c.value;
  // For the pivot row this is "/objects/0/components/0/" + "pivot" + "/1".
  EXPECT_EQ(loaded.error().place, std::string("/objects/0/components/0/") + c.field + c.place) << loaded.message();
  EXPECT_NE(loaded.error().reason.find(c.reason), std::string::npos) << loaded.message();
}

INSTANTIATE_TEST_SUITE_P(Table, OutOfRangeTest, ::testing::ValuesIn(kOutOfRange));

// The counterpart of the table above: values that stand exactly on a limit must load, so a check
// that turns "at most" into "below" is caught here. The negative size is allowed because the
// anchors lie apart on both axes, from 0 to 1; where they meet on an axis, a negative size is an
// error, as a row of the bad levels shows.
TEST_F(EngineTest, NumbersAtTheEndsOfTheirRangesLoad) {
  Result<> loaded = loadLevelText(R"({"objects": [{"name": "A", "components": [
      {"type": "Effect", "count": 5000, "size": 0, "speed": 0},
      {"type": "Camera", "fieldOfView": 179, "nearClip": 0.001, "farClip": 0.002},
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [1, 0], "size": [-20, -40]},
      {"type": "UiText", "fontSize": 0}, {"type": "FloatingJoystick", "deadZone": 1}]}]})");
  // Fatal, since the object is looked up and dereferenced next.
  ASSERT_TRUE(loaded) << loaded.message();
  // The level says 5000 in digits and the check uses the constant, so a changed kMaxCount shows up
  // here and not only in the wording of the range errors.
  EXPECT_EQ(engine.find("A")->getComponent<Effect>()->count, Effect::kMaxCount);
  EXPECT_EQ(engine.find("A")->getComponent<UiRect>()->size, Vec2(-20.f, -40.f)) << "stretched anchors may inset";
}

// Tests the limit from both sides, with the largest allowed list and with one position more. The
// messages are compared with 10001 and 10000 in digits, so a change of LineRenderer::kMaxPositions
// needs a change here too.
TEST_F(EngineTest, ALineHasABoundedNumberOfPositions) {
  // Writes a level with one line of n equal points, with a comma before each but the first: for n
  // = 2 the list is [0, 0, 0],[0, 0, 0]. Equal points do no harm here, as only their number is
  // tested.
  auto level = [](size_t n) {
    std::string points;
    for (size_t i = 0; i < n; ++i) points += std::string(i ? "," : "") + "[0, 0, 0]";
    return R"({"objects": [{"name": "L", "components": [{"type": "LineRenderer", "positions": [)" + points + "]}]}]}";
  };
  Result<> most = loadLevelText(level(LineRenderer::kMaxPositions));
  ASSERT_TRUE(most) << most.message();
  Result<> tooMany = loadLevelText(level(LineRenderer::kMaxPositions + 1));
  ASSERT_FALSE(tooMany);
  // The limit is reported at the object that holds the line, not at the "positions" field.
  EXPECT_EQ(tooMany.error().place, "/objects/0");
  EXPECT_NE(tooMany.error().reason.find("has 10001 positions; a line has at most 10000"), std::string::npos)
      << tooMany.message();
}

// A template may name a template that is already loaded, however it was reached: only one still
// being built makes a cycle.
TEST_F(EngineTest, TemplatesNamingLoadedTemplatesAreNoCycle) {
  // The order of the objects matters: "unit" is loaded by the first object, so it is already there
  // when "diamond" names it again through its part "Right", and "diamond" is itself complete when
  // the spawner of "S" names it.
  Result<> loaded = loadLevelText(R"({"objects": [{"template": "unit"}, {"template": "diamond"},
      {"name": "S", "components": [{"type": "Spawner", "spawn": "diamond"}]}]})");
  ASSERT_TRUE(loaded) << loaded.message();
  EXPECT_EQ(engine.find("Diamond/Right")->getComponent<Spawner>()->spawn.name, "unit");
  // Compares the root pointers, so the spawner must hold the very template the engine keeps and
  // not a second one built from the same file.
  EXPECT_EQ(engine.find("S")->getComponent<Spawner>()->spawn.root, engine.templates().at("diamond").root);
  // A cycle that failed left none of its templates behind.
  EXPECT_FALSE(loadLevelText(R"({"objects": [{"template": "ring_a"}]})"));
  // Each count is 0 or 1, so the sum is 0 only if both templates are absent. Checking ring_b as
  // well matters because the cycle is found inside it, while both are still being built.
  EXPECT_EQ(engine.templates().count("ring_a") + engine.templates().count("ring_b"), 0u);
}

// Model definitions are read once per engine and shared by every renderer that names them.
TEST_F(EngineTest, ModelsAreReadOnceAndShared) {
  // Fifty objects that all name one model. They also share the name "R", which is allowed as long
  // as no path has to choose between them; a repeated name becomes an error only when a reference
  // or an override goes through it.
  std::string objects;
  for (int i = 0; i < 50; ++i)
    objects += std::string(i ? "," : "") +
               R"({"name": "R", "components": [{"type": "SkinnedMeshRenderer", "model": "robot"}]})";
  ASSERT_TRUE(loadLevelText(R"({"objects": [)" + objects + "]}")) << "first level";
  // One entry for fifty renderers: the engine keeps definitions by model name.
  ASSERT_EQ(engine.models().size(), 1u);
  // Held by the test until its end, so the definition stays alive across the change of level.
  // Otherwise a model read again could land at the freed address and the comparisons below would
  // pass by accident.
  const std::shared_ptr<const ModelDef> robot = engine.models().at("robot");
  EXPECT_EQ(robot->findPart("head"), 1);
  // Compares pointers, not contents, so a renderer with an equal but separate definition fails.
  // Each object of this level has the component, so the result is used without a null check.
  engine.forEachObject([&](SceneObject& o) { EXPECT_EQ(o.getComponent<SkinnedMeshRenderer>()->model.def, robot); });
  // A second level and a cloned template use the same definition.
  Result<> again =
      loadLevelText(R"({"objects": [{"name": "M", "components": [{"type": "MeshRenderer", "model": "robot"}]}]})");
  ASSERT_TRUE(again) << again.message();
  // This renderer is of another type than the fifty before it, which shows that the sharing goes
  // by model name across both renderer types.
  EXPECT_EQ(engine.find("M")->getComponent<MeshRenderer>()->model.def, robot);
  EXPECT_EQ(engine.instantiate(*engine.find("M"), nullptr)->getComponent<MeshRenderer>()->model.def, robot);
  // One that could not be read is not kept: the level that names it fails every time.
  EXPECT_FALSE(
      loadLevelText(R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "model": "ghost"}]}]})"));
  EXPECT_EQ(engine.models().count("ghost"), 0u);
}

// Numbers that do not fit the field they are read into.
struct BadNumber {
  const char* field;   // a Linker field, or "layer" for the object's own layer
  const char* value;   // as written in the file
  const char* reason;  // part of the message
};

// Many rows would look valid if the number were cut to the field's width before it is checked:
// 4294967296 is 2^32 and would become 0, the rule Loop; 4294967302 is 2^32 + 6 and would become
// layer 6; 18446744073709551615 is 2^64 - 1 and would become -1. The whole-number rows step just
// past each end of a 32-bit int, and -3.5e38 lies just past the largest float, about 3.4e38.
const BadNumber kBadNumbers[] = {
    {"count", "3000000000", "expected a whole number from -2147483648 to 2147483647, got the whole number 3000000000"},
    {"count", "-2147483649", "from -2147483648 to 2147483647"},
    {"count", "18446744073709551615", "from -2147483648 to 2147483647"},
    {"count", "3e9", "from -2147483648 to 2147483647, got the number 3000000000.0"},
    {"count", "1e300", "from -2147483648 to 2147483647"},
    {"count", "0.5", "expected a whole number"},
    {"speed", "1e300", "within the range of a float"},
    {"speed", "-3.5e38", "within the range of a float"},
    {"offset", "[0, 1e39, 0]", "within the range of a float"},
    {"rule", "4294967296", "expected one of Loop (0), Reverse (1), Stop (2)"},
    {"rule", "0.5", "expected one of Loop (0)"},
    {"mask", "-1", "expected a layer mask (32 bits) from 0 to 4294967295, got the whole number -1"},
    {"mask", "4294967296", "from 0 to 4294967295"},
    {"mask", "1.5", "from 0 to 4294967295"},
    {"layer", "4294967302", "a number 0-31"},
    {"layer", "-1", "a number 0-31"},
    {"layer", "32", "a number 0-31"},  // the first one SceneObject::setLayer would assert on
    {"layer", "6.5", "a number 0-31"},
};

class BadNumbersTest : public EngineTest, public ::testing::WithParamInterface<BadNumber> {};

TEST_P(BadNumbersTest, AreErrorsAtTheirPlace) {
  const BadNumber& c = GetParam();
  // The layer belongs to the object and not to a component, so it needs both another text and
  // another expected place.
  bool layer = std::string(c.field) == "layer";
  // The count row with 0.5 becomes a Linker with "count": 0.5, and the layer row with 32 becomes
  // {"objects": [{"name": "A", "layer": 32}]}. The value goes in as written, so forms such as 3e9
  // reach the reader unchanged.
  std::string text = layer ? std::string(R"({"objects": [{"name": "A", "layer": )") + c.value + "}]}"
                           : std::string(R"({"objects": [{"name": "A", "components": [{"type": "Linker", ")") +
                                 c.field + "\": " + c.value + "}]}]}";
  std::string path = writeFile("numbers.json", text);
  Result<> loaded = engine.loadLevelFile(path);
  ASSERT_FALSE(loaded) << c.field << " = " << c.value;
  std::string place = layer ? "/objects/0/layer" : std::string("/objects/0/components/0/") + c.field;
  EXPECT_EQ(loaded.error().file, path);
  // Only the start of the place is compared, so an error inside the field also counts, such as one
  // at the second number of "offset", where 1e39 stands.
  EXPECT_EQ(loaded.error().place.rfind(place, 0), 0u) << loaded.message();
  EXPECT_NE(loaded.error().reason.find(c.reason), std::string::npos) << loaded.message();
}

INSTANTIATE_TEST_SUITE_P(Table, BadNumbersTest, ::testing::ValuesIn(kBadNumbers));

// The last values that still fit, against the table before it with the first ones that do not. The
// rule is written as 2.0 on purpose: a number with a decimal point is accepted for an enum when
// its value is whole, whereas 0.5 is refused.
TEST_F(EngineTest, NumbersAtTheEdgesOfTheirRangeLoad) {
  Result<> loaded = loadLevelText(R"({"objects": [{"name": "A", "layer": 31, "components": [{"type": "Linker",
      "count": -2147483648, "speed": -3.4e38, "rule": 2.0, "mask": 4294967295}]}]})");
  ASSERT_TRUE(loaded) << loaded.message();
  auto* l = engine.find("A")->getComponent<Linker>();
  EXPECT_EQ(l->count, std::numeric_limits<int>::min());
  EXPECT_EQ(l->speed, -3.4e38f);
  EXPECT_EQ(l->rule, EndOfPath::Stop);
  // A mask uses all 32 bits, so its largest value must arrive without being taken for a negative
  // number.
  EXPECT_EQ(l->mask.value, 0xFFFFFFFFu);
  EXPECT_EQ(engine.find("A")->layer(), 31);
}

// The project, input scripts and models read their numbers the same checked way.
TEST_F(EngineTest, TheOtherReadersRefuseNumbersThatDoNotFit) {
  struct Case {
    // Chooses the loader and also names the file that is written: "project", "script", or "model"
    // for the remaining case.
    const char* reader;
    const char* text;
    const char* message;  // part of it, from the place on
  };
  // Most rows fail at the value itself. The script's frame of 2^64 - 1 is the exception: it is
  // reported at the event, with the same message as an event that has no usable frame.
  const Case cases[] = {
      {"project", R"({"levels": ["a.json"], "layers": {"Robot": 4294967302}})",
       "/layers/Robot: expected a layer number from 0 to 31"},
      {"project", R"({"levels": ["a.json"], "layers": {"Robot": 32}})",
       "/layers/Robot: expected a layer number from 0 to 31"},
      {"project", R"({"levels": ["a.json"], "ignoreCollisions": [["Default", "Nowhere"]]})",
       "/ignoreCollisions/0/1: no layer named \"Nowhere\""},
      {"project", R"({"levels": ["a.json"], "materials": {"Hot": {"emission": 1e300}}})",
       "/materials/Hot/emission: expected a number within the range of a float"},
      {"script", R"({"events": [{"frame": 1, "mouseX": 1e300}]})", "/events/0/mouseX: expected a number within"},
      {"script", R"({"events": [{"frame": 1, "pointer": [3, -1e39]}]})",
       "/events/0/pointer/1: expected a number within"},
      {"script", R"({"events": [{"frame": 18446744073709551615}]})", "/events/0: an event needs a \"frame\""},
      {"model", R"({"name": "m", "parts": [{"name": "a", "primitive": "box", "scale": [1, 1e300, 1]}]})",
       "/parts/0/scale/1: expected a number within"},
  };
  for (const Case& c : cases) {
    std::string path = writeFile(std::string(c.reader) + ".json", c.text);
    std::string reader = c.reader;
    // New for each row, so nothing that a failed load has already filled in reaches the next one.
    Project project;
    InputScript script;
    // The loaders differ in what they return, so each branch reduces its result to the message,
    // which all three build as file, place and reason.
    std::string message = reader == "project"  ? loadProject(path, project).message()
                          : reader == "script" ? script.load(path).message()
                                               : loadModelFile(path).message();
    // The place must follow the path directly, so this checks the file, the full place and the
    // start of the reason in one comparison.
    EXPECT_EQ(message.rfind(path + ": " + c.message, 0), 0u) << c.text << "\n" << message;
  }
}

/// Counts the frames its routine has run, for telling that a level still plays.
class Ticker : public Component {
 public:
  // The name by which a level file asks for this component, as good.json does below.
  static constexpr const char* kTypeName = "Ticker";
  int ticks = 0;
  // Kept so that the test can ask whether the routine is still running, apart from whether the
  // count has moved.
  Routine tickCo;
  void onStart() override { tickCo = StartRoutine(Tick()); }
  // Adds one and then waits for the next frame, so the count grows by one per frame played. The
  // loop has no end of its own; if running() turns false, something outside has stopped it.
  Routine Tick() {
    while (true) {
      ++ticks;
      co_await waitNextFrame();
    }
  }
};

// A level that is wrong in any way is refused whole: the one that plays keeps its objects,
// components, running routines, index and file, and no object of the wrong one ever got a call.
class KeepsThePlayingLevel : public EngineTest {
 protected:
  // Puts a good level into play and records its state, which expectOldLevelIntact compares after
  // each failed load. The assertions are fatal because a test body is not run when SetUp has
  // failed fatally, and without a playing level no comparison would mean anything.
  void SetUp() override {
    EngineTest::SetUp();
    // Comes before the level is loaded, since good.json names Ticker and an unknown component type
    // is an error.
    ComponentRegistry::instance().ensure<Ticker>();
    // Loaded ahead, so that the count of objects (templates' included) is the old level's alone.
    Result<> unit = loadTemplate(engine, "unit");
    ASSERT_TRUE(unit) << unit.message();
    std::string good = writeFile("good.json", R"({"objects": [
        {"name": "Old", "components": [{"type": "Recorder", "label": "old"}, {"type": "Ticker"}],
         "children": [{"name": "Leaf"}]}]})");
    // Loaded through the level list and not straight from its file, so that there is a level index
    // to keep. Indices start at 0 and the new entry lands at 2, behind the two that the test
    // project already lists; with another number of levels there, the 2 here and in
    // expectOldLevelIntact and the 3 used further down must change together.
    engine.project().levels.push_back(good);
    Result<> loaded = engine.loadLevelNow(2);
    ASSERT_TRUE(loaded) << loaded.message();
    // Lets the routine start and settle before its count is taken as the baseline.
    run(2);
    old_ = engine.find("Old");
    ASSERT_NE(old_, nullptr);
    ticker_ = old_->getComponent<Ticker>();
    roots_ = engine.roots();
    objects_ = engine.objectCount();
    file_ = engine.levelFile();
    ticks_ = ticker_->ticks;
  }

  // Compares the playing level with the recorded state, by address where it can, so a level
  // rebuilt with equal contents would not pass. It also plays three frames and moves the tick
  // baseline along, so it can be called again after the next failed load.
  void expectOldLevelIntact(const std::string& why) {
    SCOPED_TRACE(why);
    EXPECT_EQ(engine.roots(), roots_);
    // Catches objects of the refused level that were built but never became roots.
    EXPECT_EQ(engine.objectCount(), objects_);
    EXPECT_EQ(engine.find("Old"), old_);
    EXPECT_NE(engine.find("Old/Leaf"), nullptr);
    EXPECT_EQ(old_->getComponent<Ticker>(), ticker_);
    EXPECT_EQ(engine.levelIndex(), 2);
    EXPECT_EQ(engine.levelFile(), file_);
    // Components of the wrong levels are labelled "new" and their calls are logged as "new:...",
    // so a single entry with that start means one was brought to life before the level had been
    // checked to its end.
    for (const std::string& call : callLog()) EXPECT_EQ(call.rfind("new:", 0), std::string::npos) << call;
    // A level that was taken down and put back would leave this entry, even if all else looked the
    // same.
    EXPECT_EQ(std::count(callLog().begin(), callLog().end(), "old:disable"), 0);
    // Its routine still runs, frame after frame.
    EXPECT_TRUE(ticker_->tickCo.running());
    run(3);
    // Exact on both sides: fewer ticks mean the routine was held up, more mean that it was started
    // twice.
    EXPECT_EQ(ticker_->ticks, ticks_ + 3);
    ticks_ = ticker_->ticks;
  }

  // This and ticker_ point into the playing level, so they may be used only as long as that level
  // has not been replaced.
  SceneObject* old_ = nullptr;
  Ticker* ticker_ = nullptr;
  std::vector<SceneObject*> roots_;
  size_t objects_ = 0;
  std::string file_;
  // The count expected so far. A test that plays frames outside expectOldLevelIntact has to add
  // them here itself.
  int ticks_ = 0;
};

// Like BadLevel, but its place is compared for equality. The dangling reference row is the subtle
// one: its own object is called "Old" and has no "Leaf", while the playing level does have
// "Old/Leaf". It must fail, because paths are resolved among the objects of the level being loaded
// and never in the one that plays.
struct BrokenLevel {
  const char* what;
  const char* text;
  const char* place;
  const char* reason;
};

// Each builds part of a level (with objects that would record their calls) before it fails.
const BrokenLevel kBrokenLevels[] = {
    {"unknown field", R"({"objects": [{"name": "New", "components": [{"type": "Recorder", "label": "new"}]},
        {"name": "Bad", "components": [{"type": "Linker", "sped": 2}]}]})",
     "/objects/1/components/0/sped", "unknown field \"sped\""},
    {"dangling reference", R"({"objects": [{"name": "Old", "components": [{"type": "Recorder", "label": "new"}]},
        {"name": "L", "components": [{"type": "Linker", "target": "Old/Leaf"}]}]})",
     "/objects/1/components/0/target", "no object at path \"Old/Leaf\""},
    {"template with a bad field", R"({"objects": [{"name": "New", "components": [{"type": "Recorder", "label": "new"}]},
        {"template": "unit"}, {"template": "broken_field"}]})",
     "/objects/2/template", "broken_field.json: /object/children/0/components/0/sped: unknown field"},
    {"missing required reference",
     R"({"objects": [{"template": "unit"}, {"name": "N", "components": [{"type": "Needy"}]}]})", "/objects/1",
     "needs its field \"needed\" set"},
    {"track too short", R"({"objects": [{"name": "New", "components": [{"type": "Recorder", "label": "new"},
        {"type": "TrackPath", "points": [[0, 0, 0], [0, 0, 0.25]]}]}]})",
     "/objects/0", "the track is 0.25 units long"},
};

TEST_F(KeepsThePlayingLevel, WhenALevelFileIsWrong) {
  // All rows run against one engine and one playing level, so the level has to survive them one
  // after another, and anything a failed load leaves behind shows up in the rows that follow.
  for (const BrokenLevel& c : kBrokenLevels) {
    std::string path = writeFile("broken.json", c.text);
    Result<> loaded = engine.loadLevelFile(path);
    ASSERT_FALSE(loaded) << c.what;
    // Pins the layout of the whole message, file, then place, then reason, which the other tests
    // rely on when they search in it.
    EXPECT_EQ(loaded.message(), path + ": " + loaded.error().place + ": " + loaded.error().reason);
    EXPECT_EQ(loaded.error().file, path) << c.what;
    EXPECT_EQ(loaded.error().place, c.place) << c.what << ": " << loaded.message();
    EXPECT_NE(loaded.error().reason.find(c.reason), std::string::npos) << c.what << ": " << loaded.message();
    expectOldLevelIntact(c.what);
  }
  // A template that failed left nothing behind; one that loaded stays for the next level.
  EXPECT_EQ(engine.templates().count("broken_field"), 0u);
  EXPECT_EQ(engine.templates().count("unit"), 1u);
}

TEST_F(KeepsThePlayingLevel, WhenALevelRequestedDuringPlayIsWrong) {
  // "New" is sound and comes first, so an object with a recorder precedes the error; the second
  // object fails on layer 32, as layers go from 0 to 31.
  engine.project().levels.push_back(writeFile("broken.json", R"({"objects": [
      {"name": "New", "components": [{"type": "Recorder", "label": "new"}]}, {"name": "Old", "layer": 32}]})"));
  // Only notes the request; the level is read during the frame played next. There is no caller
  // left to return a result to, so the error is kept until takeLevelLoadError collects it.
  engine.requestLevel(3);
  run(1);
  ++ticks_;  // the frame that asked for the level
  std::string error = engine.takeLevelLoadError().message();
  EXPECT_NE(error.find("broken.json: /objects/1/layer: expected a layer name"), std::string::npos) << error;
  EXPECT_TRUE(engine.takeLevelLoadError().ok()) << "told once";
  expectOldLevelIntact("requested during play");
}

TEST_F(KeepsThePlayingLevel, UntilAGoodLevelReplacesItAfterItsCallsAreDone) {
  Result<> loaded =
      loadLevelText(R"({"objects": [{"name": "New", "components": [{"type": "Recorder", "label": "new"}]}]})");
  ASSERT_TRUE(loaded) << loaded.message();
  EXPECT_EQ(engine.find("Old"), nullptr);
  // A level loaded from text has no entry in the level list, and the index shows this as -1.
  EXPECT_EQ(engine.levelIndex(), -1);
  // The old level is gone before the new one gets its first call.
  auto disabled = std::find(callLog().begin(), callLog().end(), "old:disable");
  auto created = std::find(callLog().begin(), callLog().end(), "new:create");
  // Both entries must exist before they are compared: if "new:create" were absent, its iterator
  // would be the end of the log and the order check would pass for nothing.
  ASSERT_NE(disabled, callLog().end());
  ASSERT_NE(created, callLog().end());
  // The log is in the order of the calls, so an earlier position means an earlier call.
  EXPECT_LT(disabled, created);
}

TEST_F(EngineTest, AMalformedFileLeavesTheCurrentLevelInPlace) {
  Result<> loaded = engine.loadLevelNow(1);
  ASSERT_TRUE(loaded) << loaded.message();
  // A lone opening brace fails in the JSON parser itself, before there is any level content to
  // check.
  EXPECT_FALSE(engine.loadLevelFile(writeFile("broken.json", "{")));
  EXPECT_NE(engine.find("Solo"), nullptr);
  // An index beyond the list is returned as an error like any other, not treated as a failed
  // assertion.
  Result<> missing = engine.loadLevelNow(7);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.message().find("level 7 is not in the level list"), std::string::npos) << missing.message();
}

TEST_F(EngineTest, ARequestedLevelThatFailsIsReportedNotCrashed) {
  // The list accepts a path to a file that does not exist; the error comes only when the level is
  // opened, in the frame played after the request.
  engine.project().levels.push_back("levels/missing.json");
  engine.requestLevel(2);
  run(1);
  std::string error = engine.takeLevelLoadError().message();
  EXPECT_NE(error.find("missing.json: cannot open the file"), std::string::npos) << error;
}

}  // namespace
}  // namespace bm::test
