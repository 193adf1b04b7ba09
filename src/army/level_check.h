#pragma once
// LevelCheck: the rules of the game that a level can break and still load. The loader refuses
// what cannot be built (wrong fields, missing references, a division gate by 0); these checks
// look at the built level the way the army will meet it: gates in pairs, gate values that do
// something, a track the army can run in a listed level's playing time, and hazards, strays and
// enemies where the army can reach them.
//
// Each rule is one entry of the table in level_check.cpp; a rule adds problems, each with the
// place of the object it is about (the JSON pointer of the level file's object that made it)
// and a reason worded for a level designer.
#include <string>
#include <vector>

#include "platform/json_file.h"

namespace bm {

class Engine;

struct LevelCheckSettings {
  /// The level is in the project's level list: it must also play for a sensible time.
  bool listed = false;
};

/// Seconds a listed level should take the army from its start to the finish.
constexpr float kMinPlaySeconds = 30.f, kMaxPlaySeconds = 60.f;

/// Checks the level loaded into `engine`, built from `level` (the file's JSON, for the places).
/// Each problem is an Error of the engine's level file; its place is a JSON pointer
/// ("/objects/7/children/0"), or "" for the level as a whole, and its reason names the
/// component and object ('IncreaserDecreaser on "Gates/Wall 1/Left": ...').
std::vector<Error> checkLevel(Engine& engine, const json& level, const LevelCheckSettings& settings);

}  // namespace bm
