/*
 * Turns a project's JSON file into a Project. loadProject parses the file and passes the document
 * to readProject, which checks every top-level key while filling a new Project and a separate
 * layer table. Settings that refer to layer names, and the materials, are handled after that walk,
 * so the order of keys in the file does not matter. The first error ends the load, and the
 * caller's object is written only after everything has passed.
 */
#include "platform/project.h"

#include "platform/fields.h"
#include "platform/layers.h"
#include "platform/level_loader.h"

namespace bm {

// Joins by plain text: with contentDir "game", "levels/a.json" becomes "game/levels/a.json". An
// empty or absolute path comes back unchanged.
std::string Project::resolve(const std::string& relative) const {
  if (relative.empty() || relative[0] == '/' || contentDir.empty()) return relative;
  return contentDir + "/" + relative;
}

namespace {
/// Reads the project from its parsed file; the layer table and tags go to `table`.
Result<Project> readProject(const std::string& path, const json& root, Layers& table) {
  Project p;
  p.file = path;
  // "data/game.json" gives the folder "data"; a bare "game.json" gives ".".
  auto slash = path.find_last_of('/');
  p.contentDir = slash == std::string::npos ? "." : path.substr(0, slash);
  // Place in the document of the value being checked. It is set before each check, so that an
  // error points at the exact entry.
  std::string ptr;
  if (!root.is_object()) return errorAt(ptr, "expected a project object, got " + jsonTypeName(root));
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& k = it.key();
    const json& v = it.value();
    ptr = "/" + escapePointer(k);
    if (k == "levels") {
      if (!v.is_array() || v.empty()) return errorAt(ptr, "expected a non-empty list of level files");
      for (size_t i = 0; i < v.size(); ++i) {
        ptr = "/levels/" + std::to_string(i);
        if (!v[i].is_string()) return errorAt(ptr, "expected a level file path, got " + jsonTypeName(v[i]));
        p.levels.push_back(v[i].get<std::string>());
      }
    } else if (k == "templates" || k == "models") {
      if (!v.is_string()) return errorAt(ptr, "expected a folder, got " + jsonTypeName(v));
      (k == "templates" ? p.templateDir : p.modelDir) = v.get<std::string>();
    } else if (k == "layers") {
      if (!v.is_object()) return errorAt(ptr, "expected an object of layer names and numbers");
      for (auto l = v.begin(); l != v.end(); ++l) {
        ptr = "/layers/" + escapePointer(l.key());
        Result<long long> number = wholeNumberAt(l.value(), 0, 31, ptr, "a layer number");
        if (!number) return number.error();
        const int n = static_cast<int>(*number);
        // One number cannot carry two names: with "A" and "B" both at 3, whichever is met second
        // fails. Layer 0 is exempt and may be renamed.
        if (!table.name(n).empty() && table.name(n) != l.key() && n != 0)
          return errorAt(ptr, "layer " + std::to_string(n) + " is already named \"" + table.name(n) + "\"");
        table.set(n, l.key());
      }
    } else if (k == "tags") {
      if (!v.is_array()) return errorAt(ptr, "expected a list of tags");
      for (size_t i = 0; i < v.size(); ++i) {
        ptr = "/tags/" + std::to_string(i);
        if (!v[i].is_string()) return errorAt(ptr, "expected a tag, got " + jsonTypeName(v[i]));
        // A repeated tag is dropped, not refused; the first occurrence sets its position.
        if (!table.hasTag(v[i].get<std::string>())) table.tags.push_back(v[i].get<std::string>());
      }
    } else if (k == "ignoreCollisions") {
      // Pairs of layers that never collide nor notify each other.
      if (!v.is_array()) return errorAt(ptr, "expected a list of [layer, layer] pairs");
      for (size_t i = 0; i < v.size(); ++i) {
        ptr = "/ignoreCollisions/" + std::to_string(i);
        const json& pr = v[i];
        if (!pr.is_array() || pr.size() != 2 || !pr[0].is_string() || !pr[1].is_string())
          return errorAt(ptr, "expected a pair of layer names");
      }  // names are resolved once every layer is known
    } else if (k == "materials") {
      if (!v.is_object()) return errorAt(ptr, "expected an object of named materials");
    } else {
      // A misspelt key stops the load instead of being silently ignored.
      return errorAt(ptr,
                     "unknown key \"" + k +
                         "\" (a project has levels, templates, models, layers, tags, ignoreCollisions, materials)");
    }
  }
  // Reached when the key is absent; an empty list has already failed in the loop.
  if (p.levels.empty()) {
    ptr = "/levels";
    return errorAt(ptr, "the project needs a list of level files");
  }
  // The string conversions below rely on the loop having checked that each entry is a pair of
  // strings.
  if (root.contains("ignoreCollisions")) {
    const json& v = root["ignoreCollisions"];
    for (size_t i = 0; i < v.size(); ++i) {
      for (int s = 0; s < 2; ++s) {
        // "/ignoreCollisions/2/1" is the second name of the third pair.
        ptr = "/ignoreCollisions/" + std::to_string(i) + "/" + std::to_string(s);
        if (table.number(v[i][s].get<std::string>()) < 0)
          return errorAt(ptr, "no layer named \"" + v[i][s].get<std::string>() + "\"");
      }
      table.setCollides(table.number(v[i][0].get<std::string>()), table.number(v[i][1].get<std::string>()), false);
    }
  }
  if (root.contains("materials")) {
    const json& v = root["materials"];
    for (auto it = v.begin(); it != v.end(); ++it) {
      Result<MaterialRef> material = readMaterial(it.key(), it.value(), "/materials/" + escapePointer(it.key()));
      if (!material) return material.error();
      p.materials[it.key()] = std::move(*material);
    }
  }
  return p;
}
}  // namespace

Result<> loadProject(const std::string& path, Project& out) {
  Result<json> read = readJsonFile(path);
  if (!read) return read.error();
  Layers table;
  Result<Project> project = readProject(path, *read, table);
  // Errors from readProject know only the place inside the document, so the path is added here.
  if (!project) return inFile(project.error(), path);
  out = std::move(*project);
  // Must follow the move above, which overwrites out.layers with the table readProject left
  // unfilled in its Project.
  out.layers = std::move(table);
  return {};
}

}  // namespace bm
