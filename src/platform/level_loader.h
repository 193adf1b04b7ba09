#pragma once
// Level and template files (JSON). See docs/level-format.md for the format.
//
// Every problem with a file is reported as "<file>: <place>: <reason>", the place being a JSON
// pointer into the file (or line and column for malformed JSON); nothing aborts.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace bm {

class Engine;
struct Template;

struct LevelData {
  std::string file;
  nlohmann::json root;
};

/// Reads and parses a level file (syntax only).
bool readLevelFile(const std::string& path, LevelData& out, std::string* error);
/// Builds the level's objects into the engine's scene, with their creation calls. On failure the
/// partly built level is removed again.
bool buildLevel(Engine& engine, const LevelData& data, std::string* error);
/// Loads the named template (from the project's template folder) into the engine's store, once.
bool loadTemplate(Engine& engine, const std::string& name, std::string* error);

/// Reads a material description {"color": ..., "emission": ...}. On a mistake returns null and
/// sets `where` (the JSON pointer below `j`, "" for `j` itself) and `reason`.
std::shared_ptr<struct Material> parseMaterial(const std::string& name, const nlohmann::json& j, std::string& where,
                                               std::string& reason);

/// Reads a JSON file; on a syntax error gives "file: line L, column C: reason".
bool readJsonFile(const std::string& path, nlohmann::json& out, std::string* error);

}  // namespace bm
