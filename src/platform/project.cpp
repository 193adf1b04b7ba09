#include "platform/project.h"

#include "platform/fields.h"
#include "platform/layers.h"
#include "platform/level_loader.h"

namespace bm {

std::string Project::resolve(const std::string& relative) const {
  if (relative.empty() || relative[0] == '/' || contentDir.empty()) return relative;
  return contentDir + "/" + relative;
}

bool loadProject(const std::string& path, Project& out, std::string* error) {
  json root;
  if (!readJsonFile(path, root, error)) return false;
  Project p;
  p.file = path;
  auto slash = path.find_last_of('/');
  p.contentDir = slash == std::string::npos ? "." : path.substr(0, slash);
  Layers table;
  std::string ptr;
  auto fail = [&](const std::string& reason) {
    if (error) *error = path + ": " + (ptr.empty() ? "/" : ptr) + ": " + reason;
    return false;
  };
  if (!root.is_object()) return fail("expected a project object, got " + jsonTypeName(root));
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& k = it.key();
    const json& v = it.value();
    ptr = "/" + k;
    if (k == "levels") {
      if (!v.is_array() || v.empty()) return fail("expected a non-empty list of level files");
      for (size_t i = 0; i < v.size(); ++i) {
        ptr = "/levels/" + std::to_string(i);
        if (!v[i].is_string()) return fail("expected a level file path, got " + jsonTypeName(v[i]));
        p.levels.push_back(v[i].get<std::string>());
      }
    } else if (k == "templates" || k == "models") {
      if (!v.is_string()) return fail("expected a folder, got " + jsonTypeName(v));
      (k == "templates" ? p.templateDir : p.modelDir) = v.get<std::string>();
    } else if (k == "layers") {
      if (!v.is_object()) return fail("expected an object of layer names and numbers");
      for (auto l = v.begin(); l != v.end(); ++l) {
        ptr = "/layers/" + l.key();
        if (!l.value().is_number_integer() || l.value().get<int>() < 0 || l.value().get<int>() > 31)
          return fail("expected a layer number from 0 to 31, got " + jsonTypeName(l.value()));
        int n = l.value().get<int>();
        if (!table.name(n).empty() && table.name(n) != l.key() && n != 0)
          return fail("layer " + std::to_string(n) + " is already named \"" + table.name(n) + "\"");
        table.set(n, l.key());
      }
    } else if (k == "tags") {
      if (!v.is_array()) return fail("expected a list of tags");
      for (size_t i = 0; i < v.size(); ++i) {
        ptr = "/tags/" + std::to_string(i);
        if (!v[i].is_string()) return fail("expected a tag, got " + jsonTypeName(v[i]));
        if (!table.hasTag(v[i].get<std::string>())) table.tags.push_back(v[i].get<std::string>());
      }
    } else if (k == "ignoreCollisions") {
      // Pairs of layers that never collide nor notify each other.
      if (!v.is_array()) return fail("expected a list of [layer, layer] pairs");
      for (size_t i = 0; i < v.size(); ++i) {
        ptr = "/ignoreCollisions/" + std::to_string(i);
        const json& pr = v[i];
        if (!pr.is_array() || pr.size() != 2 || !pr[0].is_string() || !pr[1].is_string())
          return fail("expected a pair of layer names");
      }  // names are resolved once every layer is known
    } else if (k == "materials") {
      if (!v.is_object()) return fail("expected an object of named materials");
    } else {
      return fail("unknown key \"" + k + "\" (a project has levels, templates, models, layers, tags, ignoreCollisions, materials)");
    }
  }
  if (p.levels.empty()) {
    ptr = "/levels";
    return fail("the project needs a list of level files");
  }
  if (root.contains("ignoreCollisions")) {
    const json& v = root["ignoreCollisions"];
    for (size_t i = 0; i < v.size(); ++i) {
      for (int s = 0; s < 2; ++s) {
        ptr = "/ignoreCollisions/" + std::to_string(i) + "/" + std::to_string(s);
        if (table.number(v[i][s].get<std::string>()) < 0)
          return fail("no layer named \"" + v[i][s].get<std::string>() + "\"");
      }
      table.setCollides(table.number(v[i][0].get<std::string>()), table.number(v[i][1].get<std::string>()), false);
    }
  }
  if (root.contains("materials")) {
    const json& v = root["materials"];
    for (auto it = v.begin(); it != v.end(); ++it) {
      ptr = "/materials/" + it.key();
      std::string where, reason;
      MaterialRef mat = parseMaterial(it.key(), it.value(), where, reason);
      if (!mat) {
        ptr += where;
        return fail(reason);
      }
      p.materials[it.key()] = mat;
    }
  }
  Layers::current() = table;
  out = std::move(p);
  return true;
}

}  // namespace bm
