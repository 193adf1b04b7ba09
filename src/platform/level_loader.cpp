#include "platform/level_loader.h"

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/engine.h"
#include "platform/fields.h"

namespace bm {
namespace {

std::string escapePointer(const std::string& key) {
  std::string out;
  for (char ch : key) {
    if (ch == '~') {
      out += "~0";
    } else if (ch == '/') {
      out += "~1";
    } else {
      out += ch;
    }
  }
  return out;
}

/// Where names in a file are looked up: the objects at the top of the file.
struct Scope {
  std::vector<SceneObject*> tops;
  SceneObject* find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    SceneObject* found = nullptr;
    int matches = 0;
    for (auto* t : tops) {
      if (t->name() != head) continue;
      SceneObject* f = slash == std::string::npos ? t : t->find(path.substr(slash + 1));
      if (f) {
        found = f;
        ++matches;
      }
    }
    return matches == 1 ? found : nullptr;
  }
};

struct PendingFields {
  Component* component;
  const json* data;
  std::string pointer;
  const Scope* scope;
  std::string file;
  bool isOverride;
};

class Loader : public LoadContext {
 public:
  Loader(Engine& e, std::string file) : engine_(e), file_(std::move(file)) {}

  SceneObject* resolveObject(const std::string& path) override {
    if (path == ".") return self_;
    if (path.rfind("./", 0) == 0) return self_ ? self_->find(path.substr(2)) : nullptr;
    return scope_ ? scope_->find(path) : nullptr;
  }

  MaterialRef material(const std::string& name) override {
    auto it = localMaterials_.find(name);
    if (it != localMaterials_.end()) return it->second;
    auto& pm = engine_.project().materials;
    auto jt = pm.find(name);
    return jt == pm.end() ? nullptr : jt->second;
  }

  Template objectTemplate(const std::string& name) override {
    std::string error;
    if (!loadTemplate(engine_, name, &error)) fail(error);
    return engine_.templates().at(name);
  }

  void readMaterials(const json& root) {
    if (!root.contains("materials")) return;
    pointer = "/materials";
    const json& m = root["materials"];
    if (!m.is_object()) fail("expected an object of named materials, got " + jsonTypeName(m));
    for (auto it = m.begin(); it != m.end(); ++it) {
      pointer = "/materials/" + escapePointer(it.key());
      localMaterials_[it.key()] = readMaterial(it.key(), it.value(), *this);
    }
  }

  static MaterialRef readMaterial(const std::string& name, const json& j, LoadContext& c) {
    std::string where, reason;
    MaterialRef m = parseMaterial(name, j, where, reason);
    if (!m) {
      c.pointer += where;
      c.fail(reason);
    }
    return m;
  }

  /// Creates the object tree of `j` under `parent`; prototypes when building a template.
  SceneObject* createObject(const json& j, SceneObject* parent, const std::string& ptr, const Scope* scope) {
    pointer = ptr;
    if (!j.is_object()) fail("expected an object description, got " + jsonTypeName(j));
    static const std::set<std::string> known = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                                "components", "children", "template", "overrides", "keepOnLoad"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!known.count(it.key())) {
        pointer = ptr + "/" + escapePointer(it.key());
        fail("unknown key \"" + it.key() +
             "\" (an object has name, tag, layer, active, position, rotation, scale, components, children, template, overrides, keepOnLoad)");
      }
    }
    SceneObject* o = nullptr;
    if (j.contains("template")) {
      pointer = ptr + "/template";
      if (!j["template"].is_string()) fail("expected a template name, got " + jsonTypeName(j["template"]));
      if (building_) fail("a template file cannot use other templates");
      Template t = objectTemplate(j["template"].get<std::string>());
      o = engine_.instantiate(*t.root, parent);
      if (j.contains("name")) o->setName(readString(j, "name", ptr));
    } else {
      if (!j.contains("name")) fail("an object needs a \"name\"");
      std::string name = readString(j, "name", ptr);
      o = building_ ? engine_.createPrototype(name, parent) : engine_.createObject(name, parent);
      if (!building_) o->setActive(false);  // activity is applied after the fields are read
    }
    if (j.contains("overrides") && !j.contains("template")) {
      pointer = ptr + "/overrides";
      fail("\"overrides\" only applies to an object made from a template");
    }
    origin_[o] = ptr;
    if (j.contains("tag")) {
      std::string tag = readString(j, "tag", ptr);
      if (!Layers::current().hasTag(tag)) fail("unknown tag \"" + tag + "\" (the project file lists the tags)");
      o->setTag(tag);
    }
    if (j.contains("layer")) {
      pointer = ptr + "/layer";
      const json& l = j["layer"];
      int n = -1;
      if (l.is_string()) n = Layers::current().number(l.get<std::string>());
      if (l.is_number_integer()) n = l.get<int>();
      if (n < 0 || n > 31) fail("expected a layer name from the project's layer table or a number 0-31, got " + jsonTypeName(l));
      o->setLayer(n);
    }
    Vec3 v;
    if (readVec(j, "position", ptr, v)) o->setLocalPosition(v);
    if (readVec(j, "rotation", ptr, v)) o->setLocalRotation(quatFromEuler(v));
    if (readVec(j, "scale", ptr, v)) o->setLocalScale(v);
    bool active = o->activeSelf();
    if (!j.contains("template")) active = true;
    if (j.contains("active")) {
      pointer = ptr + "/active";
      if (!j["active"].is_boolean()) fail("expected true or false, got " + jsonTypeName(j["active"]));
      active = j["active"].get<bool>();
    }
    activity_.emplace_back(o, active);
    if (j.contains("keepOnLoad")) {
      pointer = ptr + "/keepOnLoad";
      if (!j["keepOnLoad"].is_boolean()) fail("expected true or false, got " + jsonTypeName(j["keepOnLoad"]));
      if (parent) fail("only a top-level object can be kept across level loads");
      if (j["keepOnLoad"].get<bool>()) keep_.push_back(o);
    }
    if (j.contains("components")) {
      const json& comps = j["components"];
      pointer = ptr + "/components";
      if (!comps.is_array()) fail("expected a list of components, got " + jsonTypeName(comps));
      for (size_t i = 0; i < comps.size(); ++i) {
        std::string cptr = ptr + "/components/" + std::to_string(i);
        pointer = cptr;
        const json& c = comps[i];
        if (!c.is_object()) fail("expected a component {\"type\": ...}, got " + jsonTypeName(c));
        if (!c.contains("type") || !c["type"].is_string()) fail("a component needs a \"type\" string");
        const TypeInfo* t = ComponentRegistry::instance().find(c["type"].get<std::string>());
        if (!t) {
          pointer = cptr + "/type";
          fail("unknown component type \"" + c["type"].get<std::string>() + "\"");
        }
        Component* comp = o->addComponent(*t);
        pending_.push_back({comp, &c, cptr, scope, file_, false});
      }
    }
    if (j.contains("children")) {
      const json& ch = j["children"];
      pointer = ptr + "/children";
      if (!ch.is_array()) fail("expected a list of objects, got " + jsonTypeName(ch));
      for (size_t i = 0; i < ch.size(); ++i) createObject(ch[i], o, ptr + "/children/" + std::to_string(i), scope);
    }
    if (j.contains("overrides")) readOverrides(j["overrides"], o, ptr + "/overrides", scope);
    return o;
  }

  void readOverrides(const json& ov, SceneObject* instance, const std::string& ptr, const Scope* scope) {
    pointer = ptr;
    if (!ov.is_object()) fail("expected an object {\"<path in the template>\": {\"<Component>\": {fields}}}, got " + jsonTypeName(ov));
    for (auto it = ov.begin(); it != ov.end(); ++it) {
      std::string optr = ptr + "/" + escapePointer(it.key());
      pointer = optr;
      SceneObject* target = (it.key().empty() || it.key() == ".") ? instance : instance->find(it.key());
      if (!target) fail("the template has no object at \"" + it.key() + "\"");
      if (!it.value().is_object()) fail("expected an object of component types, got " + jsonTypeName(it.value()));
      for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
        std::string cptr = optr + "/" + escapePointer(ct.key());
        pointer = cptr;
        if (ct.key() == "active") {
          if (!ct.value().is_boolean()) fail("expected true or false, got " + jsonTypeName(ct.value()));
          activity_.emplace_back(target, ct.value().get<bool>());
          continue;
        }
        Component* comp = nullptr;
        for (auto& c : target->components())
          if (c->typeName() == ct.key()) {
            comp = c.get();
            break;
          }
        if (!comp) fail("object \"" + it.key() + "\" of the template has no " + ct.key() + " component");
        if (!ct.value().is_object()) fail("expected an object of fields, got " + jsonTypeName(ct.value()));
        pending_.push_back({comp, &ct.value(), cptr, scope, file_, true});
      }
    }
  }

  void readFields(const PendingFields& p) {
    scope_ = p.scope;
    self_ = p.component->object();
    const TypeInfo& t = p.component->type();
    for (auto it = p.data->begin(); it != p.data->end(); ++it) {
      pointer = p.pointer + "/" + escapePointer(it.key());
      if (!p.isOverride && it.key() == "type") continue;
      if (it.key() == "enabled") {
        if (!it.value().is_boolean()) fail("expected true or false, got " + jsonTypeName(it.value()));
        enabled_.emplace_back(p.component, it.value().get<bool>());
        continue;
      }
      const FieldInfo* f = t.field(it.key());
      if (!f) {
        std::string names;
        for (auto& fi : t.fields) names += (names.empty() ? "" : ", ") + fi.name;
        fail("unknown field \"" + it.key() + "\" of " + t.name + (names.empty() ? " (it has no fields)" : " (its fields: " + names + ")"));
      }
      f->load(*p.component, it.value(), *this);
    }
    scope_ = nullptr;
    self_ = nullptr;
  }

  void readAllFields() {
    for (size_t i = 0; i < pending_.size(); ++i) readFields(pending_[i]);
    pending_.clear();
  }

  void applyActivity() {
    for (auto& [c, on] : enabled_) c->setEnabled(on);
    for (auto& [o, on] : activity_) o->setActive(on);
    enabled_.clear();
    activity_.clear();
  }

  /// Required references and component checks, for every component of the given trees.
  void validate(const std::vector<SceneObject*>& tops) {
    std::function<void(SceneObject*, const std::string&)> walk = [&](SceneObject* o, const std::string& inherited) {
      auto it = origin_.find(o);
      std::string where = it != origin_.end() ? it->second : inherited;
      for (auto& c : o->components()) {
        for (auto& f : c->type().fields) {
          if ((f.flags & kRequired) && f.empty(*c)) {
            pointer = where;
            fail(c->typeName() + " on \"" + o->path() + "\" needs its field \"" + f.name + "\" set");
          }
        }
        if (c->type().validate) {
          std::string problem = c->type().validate(*c);
          if (!problem.empty()) {
            pointer = where;
            fail(c->typeName() + " on \"" + o->path() + "\": " + problem);
          }
        }
      }
      for (auto* ch : o->children()) walk(ch, where);
    };
    for (auto* t : tops) walk(t, "");
  }

  std::string readString(const json& j, const char* key, const std::string& ptr) {
    pointer = ptr + "/" + key;
    if (!j[key].is_string()) fail("expected a string, got " + jsonTypeName(j[key]));
    return j[key].get<std::string>();
  }

  bool readVec(const json& j, const char* key, const std::string& ptr, Vec3& out) {
    if (!j.contains(key)) return false;
    pointer = ptr + "/" + key;
    loadFloats<3>(&out.x, j[key], *this, key == std::string("rotation") ? "Euler angles in degrees" : "a 3-vector");
    return true;
  }

  Engine& engine_;
  std::string file_;
  bool building_ = false;  // building a template's prototypes
  const Scope* scope_ = nullptr;
  SceneObject* self_ = nullptr;
  std::map<std::string, MaterialRef> localMaterials_;
  std::vector<PendingFields> pending_;
  std::vector<std::pair<SceneObject*, bool>> activity_;
  std::vector<std::pair<Component*, bool>> enabled_;
  std::vector<SceneObject*> keep_;
  std::map<const SceneObject*, std::string> origin_;
};

std::string place(const std::string& pointer) { return pointer.empty() ? "/" : pointer; }

}  // namespace

MaterialRef parseMaterial(const std::string& name, const json& j, std::string& where, std::string& reason) {
  where.clear();
  if (!j.is_object()) {
    reason = "expected a material object {\"color\": ...}, got " + jsonTypeName(j);
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  m->name = name;
  for (auto it = j.begin(); it != j.end(); ++it) {
    where = "/" + escapePointer(it.key());
    if (it.key() == "color") {
      if (!parseColor(it.value(), m->color)) {
        reason = "expected a colour ([r, g, b, a] from 0 to 1, or \"#rrggbb\"), got " + jsonTypeName(it.value());
        return nullptr;
      }
    } else if (it.key() == "emission") {
      if (!it.value().is_number()) {
        reason = "expected a number, got " + jsonTypeName(it.value());
        return nullptr;
      }
      m->emission = it.value().get<float>();
    } else {
      reason = "unknown material property \"" + it.key() + "\" (known: color, emission)";
      return nullptr;
    }
  }
  where.clear();
  return m;
}

bool readJsonFile(const std::string& path, json& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open the file";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  try {
    out = json::parse(text);
  } catch (const json::parse_error& e) {
    size_t byte = e.byte == 0 ? 0 : e.byte - 1;
    int line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    auto pos = what.find("syntax error");
    if (pos != std::string::npos) what = what.substr(pos);
    if (error) *error = path + ": line " + std::to_string(line) + ", column " + std::to_string(col) + ": malformed JSON: " + what;
    return false;
  }
  return true;
}

bool readLevelFile(const std::string& path, LevelData& out, std::string* error) {
  out.file = path;
  return readJsonFile(path, out.root, error);
}

bool loadTemplate(Engine& engine, const std::string& name, std::string* error) {
  if (engine.templates().count(name)) return true;
  bool safeName = !name.empty() && name.find("..") == std::string::npos && name.find('/') == std::string::npos &&
                  name.find('\\') == std::string::npos;
  if (!safeName) {
    if (error) *error = "\"" + name + "\" is not a template name (letters, digits, - and _ only)";
    return false;
  }
  std::string file = engine.project().resolve(engine.project().templateDir + "/" + name + ".json");
  json root;
  if (!readJsonFile(file, root, error)) return false;
  Loader loader(engine, file);
  loader.building_ = true;
  try {
    if (!root.is_object()) throw LoadFailure("", "expected a template {\"object\": {...}}, got " + jsonTypeName(root));
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "object" && it.key() != "materials")
        throw LoadFailure("/" + escapePointer(it.key()), "unknown key \"" + it.key() + "\" (a template has object, materials)");
    if (!root.contains("object")) throw LoadFailure("", "a template needs an \"object\"");
    loader.readMaterials(root);
    Scope scope;
    SceneObject* top = loader.createObject(root["object"], nullptr, "/object", &scope);
    scope.tops.push_back(top);
    loader.readAllFields();
    for (auto& [o, on] : loader.activity_) o->setActive(on);
    for (auto& [c, on] : loader.enabled_) c->setEnabled(on);
    engine.templates()[name] = Template{name, top};
  } catch (const LoadFailure& f) {
    if (error) *error = file + ": " + place(f.pointer) + ": " + f.what();
    return false;
  }
  return true;
}

bool buildLevel(Engine& engine, const LevelData& data, std::string* error) {
  Loader loader(engine, data.file);
  std::vector<SceneObject*> tops;
  engine.holdCreation();
  try {
    const json& root = data.root;
    if (!root.is_object()) throw LoadFailure("", "expected a level {\"objects\": [...]}, got " + jsonTypeName(root));
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "objects" && it.key() != "materials" && it.key() != "name")
        throw LoadFailure("/" + escapePointer(it.key()), "unknown key \"" + it.key() + "\" (a level has name, materials, objects)");
    if (!root.contains("objects") || !root["objects"].is_array())
      throw LoadFailure("/objects", "a level needs a list \"objects\"");
    loader.readMaterials(root);
    Scope scope;
    const json& objs = root["objects"];
    for (size_t i = 0; i < objs.size(); ++i) {
      SceneObject* o = loader.createObject(objs[i], nullptr, "/objects/" + std::to_string(i), &scope);
      tops.push_back(o);
      scope.tops.push_back(o);
    }
    loader.readAllFields();
    loader.validate(tops);
    for (auto* k : loader.keep_) engine.keepOnLoad(k);
    loader.applyActivity();
  } catch (const LoadFailure& f) {
    if (error) *error = data.file + ": " + place(f.pointer) + ": " + f.what();
    engine.unloadScene();  // drops the half-built level before it gets any call
    engine.releaseCreation();
    return false;
  }
  engine.releaseCreation();
  return true;
}

}  // namespace bm
