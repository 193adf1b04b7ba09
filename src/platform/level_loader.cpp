/*
 * Builds a level's objects, and the prototypes of its templates, from parsed JSON, and reports a
 * mistake with its place in the file. A Loader works in passes: it creates the objects and queues
 * their component data, then reads the queued fields, so that a path may name an object that comes
 * later in the file. A level is then validated, and its activity is applied last. A field that
 * names a template starts a nested Loader linked to the one that asked, while finished templates
 * and models are shared through the engine's tables.
 */
#include "platform/level_loader.h"

#include <algorithm>
#include <functional>
#include <set>
#include <span>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/model.h"
#include "platform/reading.h"

namespace bm {
namespace {

/// Where names in a file are looked up: the objects at the top of the file.
struct Scope {
  // Filled while objects are created and searched only when fields are read, so queued entries may
  // point to it before it is complete. In a template it holds the root alone.
  std::vector<SceneObject*> tops;
};

/// The names of a path: names joined by single "/"s. Paths stay inside the file (or the
/// template) and name objects below where they start, so ".." is refused, and so are empty
/// names (a "/" at either end or doubled) and "." (`dotRule` says where one may stand). `shown`
/// is the path as written, for the message; failures are at `c.pointer`.
std::vector<std::string> pathNames(const std::string& path, const std::string& shown, const char* dotRule,
                                   const LoadContext& c) {
  if (path.empty()) c.fail("path \"" + shown + "\" names no object (null means none)");
  std::vector<std::string> names;
  size_t pos = 0;
  // The <= gives a path that ends in a slash one more turn: for "a/" the second turn starts at 2,
  // the path's size, finds an empty part and fails. For "a/b" pos is 4 after the second name and
  // the loop ends.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty())
      c.fail("path \"" + shown + "\" has an empty name (names are joined by single \"/\", none at either end)");
    if (part == "..")
      c.fail("path \"" + shown + "\" uses \"..\": a path names objects below where it starts, never above");
    if (part == ".") c.fail("path \"" + shown + "\" has a \".\" inside it: " + dotRule);
    names.push_back(std::move(part));
  }
  return names;
}

constexpr const char* kFieldDotRule = "\".\" may only start a path (\".\" or \"./Child\")";
constexpr const char* kOverrideDotRule =
    "override paths start at the template's root (\"\" for the root, \"Child/Part\" below it)";

/// Follows `names` from `start`, or from the scope's tops when `start` is null. Fails at
/// `c.pointer` when nothing is there (with `missing` as the reason) or when a name on the way
/// is carried by more than one object.
SceneObject* followPath(const Scope* scope, SceneObject* start, const std::vector<std::string>& names,
                        const std::string& path, const std::string& missing, const LoadContext& c) {
  // Static because the span below refers to a vector without owning it; an empty vector made on
  // the spot would be gone before the loop read it.
  static const std::vector<SceneObject*> kNone;
  SceneObject* at = start;
  for (const std::string& part : names) {
    const std::span<SceneObject* const> among =
        at ? std::span<SceneObject* const>(at->children()) : std::span<SceneObject* const>(scope ? scope->tops : kNone);
    SceneObject* match = nullptr;
    int count = 0;
    for (auto* o : among)
      if (o->name() == part) {
        match = o;
        ++count;
      }
    if (count == 0) c.fail(missing);
    if (count > 1)
      c.fail("ambiguous: " + std::to_string(count) + " objects named \"" + part + "\" (path \"" + path + "\")");
    at = match;
  }
  return at;
}

/// Places in the file kept as a tree: each one is its parent and the step from it. What is kept
/// for later (an object's place, a component's fields) costs one step, however deep it lies; the
/// JSON pointer is spelled out only while its value is read or for a message.
class Places {
 public:
  static constexpr size_t kTop = static_cast<size_t>(-1);  // the document itself
  // The index stays good as steps_ grows, which a pointer to a step would not. In an empty tree
  // add(kTop, "/objects/0") gives 0 and add(0, "/children/2") gives 1; pointer(1) climbs from 1 to
  // 0 to kTop and joins the steps in reverse as "/objects/0/children/2".
  size_t add(size_t parent, std::string step) {
    steps_.push_back({parent, std::move(step)});
    return steps_.size() - 1;
  }
  std::string pointer(size_t place) const {
    std::vector<const std::string*> path;
    for (size_t at = place; at != kTop; at = steps_[at].first) path.push_back(&steps_[at].second);
    std::string out;
    for (auto it = path.rbegin(); it != path.rend(); ++it) out += **it;
    return out;
  }

 private:
  std::vector<std::pair<size_t, std::string>> steps_;
};

class Loader;
Result<> loadTemplateFor(Engine& engine, const std::string& name, const Loader* outer);

// The fields of one component, or one component's overrides, waiting until all objects of the file
// exist. The JSON, the scope and the component are only pointed to, so they must live until the
// entry is read.
struct PendingFields {
  Component* component;
  const json* data;
  size_t place;
  const Scope* scope;
  std::string file;
  bool isOverride;
};

// The state of reading one file. Failures are reported at pointer, so it has to be set before each
// step that may fail, and the code after a fail relies on fail not returning.
class Loader : public LoadContext {
 public:
  Loader(Engine& e, std::string file) : engine_(e), file_(std::move(file)) {}

  // "." is the object that holds the component being read, "./Child" goes down from it, and other
  // paths start at the file's top objects. "./" alone is refused, since nothing is left for
  // pathNames after the cut.
  SceneObject* resolveObject(const std::string& path) override {
    std::string missing = "no object at path \"" + path + "\"";
    if (path == ".") {
      if (!self_) fail(missing);
      return self_;
    }
    if (path.rfind("./", 0) == 0) {
      std::vector<std::string> names = pathNames(path.substr(2), path, kFieldDotRule, *this);
      if (!self_) fail(missing);
      return followPath(nullptr, self_, names, path, missing, *this);
    }
    return followPath(scope_, nullptr, pathNames(path, path, kFieldDotRule, *this), path, missing, *this);
  }

  // The file's own materials hide the project's materials of the same name. An unknown name gives
  // null rather than a failure, which leaves the answer to the caller.
  MaterialRef material(const std::string& name) override {
    auto it = localMaterials_.find(name);
    if (it != localMaterials_.end()) return it->second;
    auto& pm = engine_.project().materials;
    auto jt = pm.find(name);
    return jt == pm.end() ? nullptr : jt->second;
  }

  Template objectTemplate(const std::string& name) override {
    if (!engine_.templates().count(name)) {
      // A template that a loader up this chain is still building would be built again inside
      // itself, without end: that is a cycle, whether a template names itself or a few name
      // each other in a ring. A fully loaded template is simply used.
      std::vector<std::string> building;
      // Inserting at the front puts the outermost template first. When A is loading B and B asks
      // for A, building is {A, B}, the search finds A and the message reads "A -> B -> A". A
      // level's loader has no template name and is left out.
      for (const Loader* l = this; l; l = l->outer_)
        if (!l->templateName_.empty()) building.insert(building.begin(), l->templateName_);
      auto first = std::find(building.begin(), building.end(), name);
      if (first != building.end()) {
        std::string cycle;
        for (auto it = first; it != building.end(); ++it) cycle += *it + " -> ";
        fail("template cycle: " + cycle + name + " (a template cannot name itself, directly or through others)");
      }
    }
    Result<> loaded = loadTemplateFor(engine_, name, this);
    // The whole inner message becomes the reason here, so the reader sees both what is wrong with
    // the template and which place in this file asked for it.
    if (!loaded) fail(loaded.message());
    return engine_.templates().at(name);
  }

  std::shared_ptr<const ModelDef> model(const std::string& name) override {
    Result<std::shared_ptr<const ModelDef>> read = loadModel(engine_, name);
    if (!read) fail(read.message());
    return *read;
  }

  void readMaterials(const json& root) {
    if (!root.contains("materials")) return;
    pointer = "/materials";
    const json& m = root["materials"];
    if (!m.is_object()) fail("expected an object of named materials, got " + jsonTypeName(m));
    for (auto it = m.begin(); it != m.end(); ++it) {
      pointer = "/materials/" + escapePointer(it.key());
      localMaterials_[it.key()] = orFail(readMaterial(it.key(), it.value(), pointer));
    }
  }

  /// Creates the object tree of `j` (at `place`) under `parent`; prototypes when building a
  /// template. The recursion is as deep as the file's nesting, which the reader bounds.
  SceneObject* createObject(const json& j, SceneObject* parent, size_t place, const Scope* scope) {
    SceneObject* o = readObject(j, parent, place, scope);
    if (j.contains("children")) {
      const json& ch = j["children"];
      pointer = places_.pointer(place) + "/children";
      if (!ch.is_array()) fail("expected a list of objects, got " + jsonTypeName(ch));
      for (size_t i = 0; i < ch.size(); ++i)
        createObject(ch[i], o, places_.add(place, "/children/" + std::to_string(i)), scope);
    }
    // Comes after readObject has queued the object's own components. The queue is read in order,
    // so an override of a component that the same object also lists is read last.
    if (j.contains("overrides")) readOverrides(j["overrides"], o, places_.add(place, "/overrides"), scope);
    return o;
  }

  /// The object of `j` itself, without its children and overrides; its pointer lives only as
  /// long as this call, so that an object's children do not each hold a copy of it.
  SceneObject* readObject(const json& j, SceneObject* parent, size_t place, const Scope* scope) {
    const std::string ptr = places_.pointer(place);
    pointer = ptr;
    if (!j.is_object()) fail("expected an object description, got " + jsonTypeName(j));
    static const std::set<std::string> known = {"name",     "tag",      "layer",     "active",
                                                "position", "rotation", "scale",     "components",
                                                "children", "template", "overrides", "keepOnLoad"};
    // Other keys are refused, so a misspelt one is reported and not ignored. A new key has to be
    // added to known and to the message below.
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!known.count(it.key())) {
        pointer = ptr + "/" + escapePointer(it.key());
        fail("unknown key \"" + it.key() +
             "\" (an object has name, tag, layer, active, position, rotation, scale, components, children, template, "
             "overrides, keepOnLoad)");
      }
    }
    SceneObject* o = nullptr;
    if (j.contains("template")) {
      pointer = ptr + "/template";
      if (!j["template"].is_string()) fail("expected a template name, got " + jsonTypeName(j["template"]));
      // Templates can therefore refer to each other only through component fields, which go
      // through the cycle check in objectTemplate. It also means that a template's load puts just
      // its root prototype in made_.
      if (building_) fail("a template file cannot use other templates");
      Template t = objectTemplate(j["template"].get<std::string>());
      o = engine_.instantiate(*t.root, parent);
      if (!parent) made_.push_back(o);
      if (j.contains("name")) o->setName(readString(j, "name", ptr));
    } else {
      if (!j.contains("name")) fail("an object needs a \"name\"");
      std::string name = readString(j, "name", ptr);
      o = building_ ? engine_.createPrototype(name, parent) : engine_.createObject(name, parent);
      if (!building_) o->setActive(false);  // activity is applied after the fields are read
      if (!parent) made_.push_back(o);      // removed again if the load fails
    }
    if (j.contains("overrides") && !j.contains("template")) {
      pointer = ptr + "/overrides";
      fail("\"overrides\" only applies to an object made from a template");
    }
    origin_[o] = place;
    if (j.contains("tag")) {
      std::string tag = readString(j, "tag", ptr);
      if (!Layers::current().hasTag(tag)) fail("unknown tag \"" + tag + "\" (the project file lists the tags)");
      o->setTag(tag);
    }
    if (j.contains("layer")) {
      pointer = ptr + "/layer";
      const json& l = j["layer"];
      // Stays -1 for an unknown layer name, for 2.5 and for a value that is neither a string nor a
      // number, so the one range check below catches them all. 3.0 counts as layer 3.
      long long n = -1;
      if (l.is_string()) n = Layers::current().number(l.get<std::string>());
      if (std::optional<long long> w = asWholeNumber(l)) n = *w;
      if (n < 0 || n > 31)
        fail("expected a layer name from the project's layer table or a number 0-31, got " + jsonTypeName(l));
      o->setLayer(static_cast<int>(n));
    }
    // One variable serves three keys: readVec returns true only after filling it, so no setter
    // gets a value left over from the key before. An absent key leaves the object's current value,
    // which an instance has from its template.
    Vec3 v;
    if (readVec(j, "position", ptr, v)) o->setLocalPosition(v);
    if (readVec(j, "rotation", ptr, v)) o->setLocalRotation(quatFromEuler(v));
    if (readVec(j, "scale", ptr, v)) o->setLocalScale(v);
    // An instance keeps the state it came with unless the file says otherwise, while an object
    // described in full defaults to active. The state is only noted here and set after the fields
    // are read.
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
        size_t cplace = places_.add(place, "/components/" + std::to_string(i));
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
        // The component exists from here on, so an override can find it, but its fields are only
        // queued. The entry points at the JSON element itself, so the document must stay in place
        // until readAllFields is done.
        Component* comp = o->addComponent(*t);
        pending_.push_back({comp, &c, cplace, scope, file_, false});
      }
    }
    return o;
  }

  void readOverrides(const json& ov, SceneObject* instance, size_t place, const Scope* scope) {
    const std::string ptr = places_.pointer(place);
    pointer = ptr;
    if (!ov.is_object())
      fail("expected an object {\"<path in the template>\": {\"<Component>\": {fields}}}, got " + jsonTypeName(ov));
    for (auto it = ov.begin(); it != ov.end(); ++it) {
      size_t oplace = places_.add(place, "/" + escapePointer(it.key()));
      std::string optr = ptr + "/" + escapePointer(it.key());
      pointer = optr;
      SceneObject* target = instance;
      if (!it.key().empty())
        target = followPath(nullptr, instance, pathNames(it.key(), it.key(), kOverrideDotRule, *this), it.key(),
                            "the template has no object at \"" + it.key() + "\"", *this);
      if (!it.value().is_object()) fail("expected an object of component types, got " + jsonTypeName(it.value()));
      for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
        pointer = optr + "/" + escapePointer(ct.key());
        // This is the object's own state, so it is taken before the component lookup. The pair
        // lands behind the one readObject noted: with false on the instance and true here under
        // "", the object is set to false, then to true, and ends active.
        if (ct.key() == "active") {
          if (!ct.value().is_boolean()) fail("expected true or false, got " + jsonTypeName(ct.value()));
          activity_.emplace_back(target, ct.value().get<bool>());
          continue;
        }
        Component* comp = nullptr;
        // The search stops at the first match, so with several components of one type only the
        // first can be overridden.
        for (auto& c : target->components())
          if (c->typeName() == ct.key()) {
            comp = c.get();
            break;
          }
        if (!comp) fail("object \"" + it.key() + "\" of the template has no " + ct.key() + " component");
        if (!ct.value().is_object()) fail("expected an object of fields, got " + jsonTypeName(ct.value()));
        pending_.push_back({comp, &ct.value(), places_.add(oplace, "/" + escapePointer(ct.key())), scope, file_, true});
      }
    }
  }

  // Sets what resolveObject depends on: the scope for paths from the top and the component's
  // object for paths that start with ".". Each field's load function gets this loader as its
  // context, through which it can ask for objects, materials, templates and models. Both are
  // cleared afterwards, so they never point past the entry being read.
  void readFields(const PendingFields& p) {
    scope_ = p.scope;
    self_ = p.component->object();
    const TypeInfo& t = p.component->type();
    const std::string base = places_.pointer(p.place);
    for (auto it = p.data->begin(); it != p.data->end(); ++it) {
      pointer = base + "/" + escapePointer(it.key());
      // In an override the component type is the key that led here, so a "type" inside it is
      // looked up as a field name like the rest.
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
        fail("unknown field \"" + it.key() + "\" of " + t.name +
             (names.empty() ? " (it has no fields)" : " (its fields: " + names + ")"));
      }
      f->load(*p.component, it.value(), *this);
    }
    scope_ = nullptr;
    self_ = nullptr;
  }

  void readAllFields() {
    for (size_t i = 0; i < pending_.size(); ++i) readFields(pending_[i]);
    // The entries must not be kept: they point at a Scope that lives only inside the lambda that
    // runs the load.
    pending_.clear();
  }

  // Components get their enabled state first, so they already have it when their object's activity
  // is set. Both lists are applied in the order they were filled, and for an object listed twice
  // the last entry counts.
  void applyActivity() {
    for (auto& [c, on] : enabled_) c->setEnabled(on);
    for (auto& [o, on] : activity_) o->setActive(on);
    enabled_.clear();
    activity_.clear();
  }

  /// Required references and component checks, for every component of the given trees.
  void validate(const std::vector<SceneObject*>& tops) {
    // An object made from a template has no place of its own below the instance's.
    std::function<void(SceneObject*, size_t)> walk = [&](SceneObject* o, size_t inherited) {
      auto it = origin_.find(o);
      // A child that came with the template instance at "/objects/3" has no entry in origin_, so
      // its problem is shown at "/objects/3"; the object path in the message tells which child it
      // is.
      size_t where = it != origin_.end() ? it->second : inherited;
      for (auto& c : o->components()) {
        for (auto& f : c->type().fields) {
          // Runs after all fields and overrides are read, so a required field that the template
          // leaves unset can be filled by the instance. Loading a template does not run this check
          // on its prototypes.
          if ((f.flags & kRequired) && f.empty(*c)) {
            pointer = places_.pointer(where);
            fail(c->typeName() + " on \"" + o->path() + "\" needs its field \"" + f.name + "\" set");
          }
        }
        if (c->type().validate) {
          if (Result<> valid = c->type().validate(*c); !valid) {
            pointer = places_.pointer(where);
            fail(c->typeName() + " on \"" + o->path() + "\": " + valid.error().reason);
          }
        }
      }
      for (auto* ch : o->children()) walk(ch, where);
    };
    for (auto* t : tops) walk(t, Places::kTop);
  }

  // The key must be present, because a const json object may not be indexed with a missing key.
  // Callers test with contains first.
  std::string readString(const json& j, const char* key, const std::string& ptr) {
    pointer = ptr + "/" + key;
    if (!j[key].is_string()) fail("expected a string, got " + jsonTypeName(j[key]));
    return j[key].get<std::string>();
  }

  bool readVec(const json& j, const char* key, const std::string& ptr, Vec3& out) {
    if (!j.contains(key)) return false;
    pointer = ptr + "/" + key;
    loadFloats(&out.x, 3, j[key], *this, key == std::string("rotation") ? "Euler angles in degrees" : "a 3-vector");
    return true;
  }

  Engine& engine_;
  std::string file_;
  bool building_ = false;          // building a template's prototypes
  std::string templateName_;       // the template being built, if any
  const Loader* outer_ = nullptr;  // the loader whose field or object asked for this template
  const Scope* scope_ = nullptr;
  SceneObject* self_ = nullptr;
  std::map<std::string, MaterialRef> localMaterials_;
  std::vector<PendingFields> pending_;
  std::vector<std::pair<SceneObject*, bool>> activity_;
  std::vector<std::pair<Component*, bool>> enabled_;
  std::vector<SceneObject*> keep_;
  Places places_;
  std::map<const SceneObject*, size_t> origin_;  // the place of each object the file describes
  std::vector<SceneObject*> made_;               // top objects made so far (a template's root prototype)
};

}  // namespace

// Properties not given keep the defaults of Material, so an empty object is accepted. Errors are
// returned with their place but without a file, which the caller has to add.
Result<MaterialRef> readMaterial(const std::string& name, const json& j, const std::string& pointer) {
  if (!j.is_object()) return errorAt(pointer, "expected a material object {\"color\": ...}, got " + jsonTypeName(j));
  auto m = std::make_shared<Material>();
  m->name = name;
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string where = pointer + "/" + escapePointer(it.key());
    if (it.key() == "color") {
      if (!parseColor(it.value(), m->color))
        return errorAt(where,
                       "expected a colour ([r, g, b, a] from 0 to 1, or \"#rrggbb\"), got " + jsonTypeName(it.value()));
    } else if (it.key() == "emission") {
      Result<float> emission = floatAt(it.value(), where);
      if (!emission) return emission.error();
      m->emission = *emission;
    } else {
      return errorAt(where, "unknown material property \"" + it.key() + "\" (known: color, emission)");
    }
  }
  return MaterialRef(m);
}

// Only reads and parses; buildLevel checks the content. The path goes along because the messages
// there name the file.
Result<LevelData> readLevelFile(const std::string& path) {
  Result<json> root = readJsonFile(path);
  if (!root) return root.error();
  return LevelData{path, std::move(*root)};
}

namespace {

// outer is the loader that asked, or null for a direct call; objectTemplate follows this chain to
// find cycles. A template already in the table is done without opening its file.
Result<> loadTemplateFor(Engine& engine, const std::string& name, const Loader* outer) {
  if (engine.templates().count(name)) return {};
  if (!isAssetName(name))
    return Error{engine.project().resolve(engine.project().templateDir), "", notAssetName(name, "template")};
  std::string file = engine.project().resolve(engine.project().templateDir + "/" + name + ".json");
  Result<json> read = readJsonFile(file);
  if (!read) return read.error();
  // The loader queues pointers into this document, so read has to stay alive and unchanged until
  // the lambda has finished.
  const json& root = *read;
  Loader loader(engine, file);
  loader.building_ = true;
  loader.templateName_ = name;
  loader.outer_ = outer;
  Result<> loaded = readingFile(file, [&] {
    if (!root.is_object()) failAt("", "expected a template {\"object\": {...}}, got " + jsonTypeName(root));
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "object" && it.key() != "materials")
        failAt("/" + escapePointer(it.key()), "unknown key \"" + it.key() + "\" (a template has object, materials)");
    if (!root.contains("object")) failAt("", "a template needs an \"object\"");
    loader.readMaterials(root);
    Scope scope;
    SceneObject* top =
        loader.createObject(root["object"], nullptr, loader.places_.add(Places::kTop, "/object"), &scope);
    scope.tops.push_back(top);
    loader.readAllFields();
    for (auto& [o, on] : loader.activity_) o->setActive(on);
    for (auto& [c, on] : loader.enabled_) c->setEnabled(on);
  });
  if (!loaded) {
    engine.discardUnborn(loader.made_);
    return loaded;
  }
  // Entered only after a full success. objectTemplate takes an entry in this table to mean a
  // finished template, and a failed load leaves none, so the next request reads the file again.
  engine.templates()[name] = Template{name, loader.made_.front()};
  return {};
}

}  // namespace

Result<> loadTemplate(Engine& engine, const std::string& name) { return loadTemplateFor(engine, name, nullptr); }

// A model is read once and shared: a second request for the name returns the same ModelDef.
// Failures are not remembered, so a later request tries the file again.
Result<std::shared_ptr<const ModelDef>> loadModel(Engine& engine, const std::string& name) {
  auto known = engine.models().find(name);
  if (known != engine.models().end()) return known->second;
  const Project& project = engine.project();
  if (!isAssetName(name)) return Error{project.resolve(project.modelDir), "", notAssetName(name, "model")};
  Result<ModelDef> read = loadModelFile(project.resolve(project.modelDir + "/" + name + ".json"));
  if (!read) return read.error();
  auto def = std::make_shared<const ModelDef>(std::move(*read));
  engine.models()[name] = def;
  return std::shared_ptr<const ModelDef>(def);
}

// Templates and models loaded on the way stay in the engine's tables even when the level fails;
// only the level's own objects are discarded. The loader points into data, which must not change
// during the call.
Result<> buildLevel(Engine& engine, const LevelData& data) {
  Loader loader(engine, data.file);
  Result<> built = readingFile(data.file, [&] {
    const json& root = data.root;
    if (!root.is_object()) failAt("", "expected a level {\"objects\": [...]}, got " + jsonTypeName(root));
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "objects" && it.key() != "materials" && it.key() != "name")
        failAt("/" + escapePointer(it.key()),
               "unknown key \"" + it.key() + "\" (a level has name, materials, objects)");
    if (!root.contains("objects") || !root["objects"].is_array())
      failAt("/objects", "a level needs a list \"objects\"");
    if (root.contains("name") && !root["name"].is_string())
      failAt("/name", "expected the level's name as a string, got " + jsonTypeName(root["name"]));
    loader.readMaterials(root);
    Scope scope;
    const json& objs = root["objects"];
    for (size_t i = 0; i < objs.size(); ++i)
      scope.tops.push_back(loader.createObject(
          objs[i], nullptr, loader.places_.add(Places::kTop, "/objects/" + std::to_string(i)), &scope));
    // The order matters: fields need all the objects, the checks need all the fields, and nothing
    // is marked as kept or given its final activity before the checks have passed.
    loader.readAllFields();
    loader.validate(scope.tops);
    for (auto* k : loader.keep_) engine.keepOnLoad(k);
    loader.applyActivity();
  });
  // The half-built level has had no call yet (creation is held), so it goes without any.
  if (!built) engine.discardUnborn(loader.made_);
  return built;
}

}  // namespace bm
