#pragma once
// Level and template files (JSON). See docs/level-format.md for the format.
//
// Every problem with a file is an Error ("<file>: <place>: <reason>", see result.h); nothing
// aborts.
#include <memory>
#include <string>

#include "platform/assets.h"
#include "platform/json_file.h"

namespace bm {

class Engine;

struct LevelData {
  std::string file;
  json root;
};

/// Reads and parses a level file (syntax only).
Result<LevelData> readLevelFile(const std::string& path);
/// Builds the level's objects into the engine's scene beside whatever is there, and checks
/// them. The caller holds creation calls (Engine::holdCreation) for the whole build, so the new
/// objects get no call until it releases them. On failure every object the build made is
/// removed again, and nothing else in the scene is touched.
Result<> buildLevel(Engine& engine, const LevelData& data);
/// Loads the named template (from the project's template folder) into the engine's store, once.
/// A template that fails leaves nothing behind: no prototypes and no entry in the store.
Result<> loadTemplate(Engine& engine, const std::string& name);
/// Reads a material description {"color": ..., "emission": ...} found at `pointer` of a level or
/// project file, or the error at its place (the caller names the file).
Result<MaterialRef> readMaterial(const std::string& name, const json& j, const std::string& pointer);
/// Reads the named model (from the project's model folder) into the engine's model store, once;
/// every later call for that name returns the same definition. A model that cannot be read is
/// not stored.
Result<std::shared_ptr<const ModelDef>> loadModel(Engine& engine, const std::string& name);

}  // namespace bm
