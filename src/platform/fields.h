#pragma once
// One description of each component type's fields and public operations.
//
//   class Mine : public Component {
//    public:
//     static constexpr const char* kTypeName = "Mine";
//     float radius = 3;
//     Ref<SceneObject> effect;
//     static void describe(FieldList<Mine>& f) {
//       f.field("radius", &Mine::radius).field("effect", &Mine::effect, kRequired);
//     }
//   };
//
// That description alone drives loading from level files (with validation and error places),
// cloning of templates (references into the cloned tree are remapped to the clone), the scene
// dump, and the checks for required references.
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/assets.h"
#include "platform/component.h"
#include "platform/flag_set.h"
#include "platform/handle.h"
#include "platform/json_file.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/routine.h"

namespace bm {

class SceneObject;

enum FieldFlags : unsigned {
  kRequired = 1u << 0,  // a reference the level must set
};

/// The values a number field accepts; each number of a vector field must lie in it. A level
/// value outside it fails the load at its place. Bounds are in the field's own units.
struct FieldRange {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool aboveMin = false;  // min itself is refused (a size or mass that must be above 0)
  bool contains(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
  /// "from 0 to 8", "at least 0", "above 0", "above 0 and at most 180".
  std::string text() const;
};
/// From `min` to `max`, both included.
constexpr FieldRange inRange(double min, double max) { return {min, max, false}; }
/// `min` or more.
constexpr FieldRange atLeast(double min) { return {min, std::numeric_limits<double>::infinity(), false}; }
/// More than `min`, up to `max` included.
constexpr FieldRange above(double min, double max = std::numeric_limits<double>::infinity()) {
  return {min, max, true};
}

/// What field loading needs from the loader.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// The object a path names, from the top of the file being loaded; "." is the loading
  /// component's own object and "./a/b" is relative to it. Fails the load when no object is
  /// there, or when a name on the way is carried by more than one object.
  virtual SceneObject* resolveObject(const std::string& path) = 0;
  virtual MaterialRef material(const std::string& name) = 0;
  /// Loads (once) and returns an object template by name; fails the load if missing, or if it
  /// is a template still being built (a cycle of templates naming each other).
  virtual Template objectTemplate(const std::string& name) = 0;
  /// Reads (once per engine) and returns a model by name; fails the load if it cannot be read.
  virtual std::shared_ptr<const ModelDef> model(const std::string& name) = 0;
  std::string pointer;  // JSON pointer of the value being read
  /// Fails the load at `pointer` (the reader that called the field's load reports it).
  [[noreturn]] void fail(const std::string& reason) const;
};

class DumpContext {
 public:
  virtual ~DumpContext() = default;
  /// How a reference to `o` reads in the dump.
  virtual std::string refOf(const SceneObject* o) const = 0;
};

/// Maps the objects and components of a cloned tree to their clones.
struct CloneMap {
  std::unordered_map<const EngineObject*, EngineObject*> map;
  template <class T>
  T* remap(T* p) const {
    if (!p) return nullptr;
    auto it = map.find(p);
    return it == map.end() ? p : static_cast<T*>(it->second);
  }
};

SceneObject* objectOf(Component* c);
Component* findComponentByType(SceneObject* o, const std::function<bool(Component*)>& match);

// ---- field traits: how one kind of value loads, dumps and clones --------------------------

template <class V, class Enable = void>
struct FieldTraits;  // no traits: the type cannot be a described field

template <class V>
struct EnumNames;  // specialise with `static const std::vector<std::pair<V, const char*>>& names()`

template <class V>
struct FieldTraitsBase {
  static void copy(V& dst, const V& src, const CloneMap&) { dst = src; }
  static bool empty(const V&) { return false; }
};

template <>
struct FieldTraits<bool> : FieldTraitsBase<bool> {
  static const char* kind() { return "bool"; }
  static void load(bool& v, const json& j, LoadContext& c) {
    if (!j.is_boolean()) c.fail("expected true or false, got " + jsonTypeName(j));
    v = j.get<bool>();
  }
  static json dump(const bool& v, const DumpContext&) { return v; }
};

template <>
struct FieldTraits<int> : FieldTraitsBase<int> {
  static const char* kind() { return "int"; }
  static void load(int& v, const json& j, LoadContext& c);
  static json dump(const int& v, const DumpContext&) { return v; }
};

template <>
struct FieldTraits<float> : FieldTraitsBase<float> {
  static const char* kind() { return "float"; }
  static void load(float& v, const json& j, LoadContext& c);
  static json dump(const float& v, const DumpContext&) { return v; }
};

template <>
struct FieldTraits<std::string> : FieldTraitsBase<std::string> {
  static const char* kind() { return "string"; }
  static void load(std::string& v, const json& j, LoadContext& c) {
    if (!j.is_string()) c.fail("expected a string, got " + jsonTypeName(j));
    v = j.get<std::string>();
  }
  static json dump(const std::string& v, const DumpContext&) { return v; }
};

template <>
struct FieldTraits<Vec2> : FieldTraitsBase<Vec2> {
  static const char* kind() { return "vector2"; }
  static void load(Vec2& v, const json& j, LoadContext& c);
  static json dump(const Vec2& v, const DumpContext&) { return json::array({v.x, v.y}); }
};

template <>
struct FieldTraits<Vec3> : FieldTraitsBase<Vec3> {
  static const char* kind() { return "vector3"; }
  static void load(Vec3& v, const json& j, LoadContext& c);
  static json dump(const Vec3& v, const DumpContext&) { return json::array({v.x, v.y, v.z}); }
};

/// Colours: [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
bool parseColor(const json& j, Vec4& out);
template <>
struct FieldTraits<Vec4> : FieldTraitsBase<Vec4> {
  static const char* kind() { return "color"; }
  static void load(Vec4& v, const json& j, LoadContext& c) {
    if (!parseColor(j, v))
      c.fail("expected a colour ([r, g, b, a] from 0 to 1, or \"#rrggbb\"), got " + jsonTypeName(j));
  }
  static json dump(const Vec4& v, const DumpContext&) { return json::array({v.x, v.y, v.z, v.w}); }
};

template <>
struct FieldTraits<Quat> : FieldTraitsBase<Quat> {
  static const char* kind() { return "rotation"; }
  static void load(Quat& v, const json& j, LoadContext& c);
  static json dump(const Quat& v, const DumpContext&) {
    Vec3 e = eulerFromQuat(v);
    return json::array({e.x, e.y, e.z});
  }
};

template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_enum_v<V>>> : FieldTraitsBase<V> {
  static const char* kind() { return "enum"; }
  static void load(V& v, const json& j, LoadContext& c) {
    std::optional<long long> number = asWholeNumber(j);
    for (auto& [value, name] : EnumNames<V>::names()) {
      if ((j.is_string() && j.get<std::string>() == name) || (number && *number == static_cast<long long>(value))) {
        v = value;
        return;
      }
    }
    std::string allowed;
    for (auto& [value, name] : EnumNames<V>::names())
      allowed +=
          (allowed.empty() ? "" : ", ") + std::string(name) + " (" + std::to_string(static_cast<int>(value)) + ")";
    c.fail("expected one of " + allowed + ", got " + j.dump());
  }
  static json dump(const V& v, const DumpContext&) {
    for (auto& [value, name] : EnumNames<V>::names())
      if (value == v) return name;
    return static_cast<int>(v);
  }
};

template <>
struct FieldTraits<LayerMask> : FieldTraitsBase<LayerMask> {
  static const char* kind() { return "layer mask"; }
  static void load(LayerMask& v, const json& j, LoadContext& c);
  static json dump(const LayerMask& v, const DumpContext&);
};

template <>
struct FieldTraits<Ref<SceneObject>> {
  static const char* kind() { return "object"; }
  static void load(Ref<SceneObject>& v, const json& j, LoadContext& c);
  static json dump(const Ref<SceneObject>& v, const DumpContext& d);
  static void copy(Ref<SceneObject>& dst, const Ref<SceneObject>& src, const CloneMap& m);
  static bool empty(const Ref<SceneObject>& v);
};

/// A reference to a component of type T: written as the path of its object; the first
/// component of that type on it is meant.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static const char* kind() { return "component"; }
  static void load(Ref<T>& v, const json& j, LoadContext& c) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string())
      c.fail(std::string("expected the path of an object with a ") + T::kTypeName + ", got " + jsonTypeName(j));
    SceneObject* o = c.resolveObject(j.get<std::string>());
    Component* found = findComponentByType(o, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
    if (!found) c.fail("object \"" + j.get<std::string>() + "\" has no " + T::kTypeName);
    v = static_cast<T*>(found);
  }
  static json dump(const Ref<T>& v, const DumpContext& d) {
    if (!v) return nullptr;
    return d.refOf(objectOf(v.get()));
  }
  static void copy(Ref<T>& dst, const Ref<T>& src, const CloneMap& m) { dst = m.remap(src.get()); }
  static bool empty(const Ref<T>& v) { return !v; }
};

template <>
struct FieldTraits<MaterialRef> : FieldTraitsBase<MaterialRef> {
  static const char* kind() { return "material"; }
  static void load(MaterialRef& v, const json& j, LoadContext& c) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) c.fail("expected a material name, got " + jsonTypeName(j));
    v = c.material(j.get<std::string>());
    if (!v) c.fail("no material named \"" + j.get<std::string>() + "\"");
  }
  static json dump(const MaterialRef& v, const DumpContext&) { return v ? json(v->name) : json(nullptr); }
  static bool empty(const MaterialRef& v) { return !v; }
};

template <>
struct FieldTraits<Template> : FieldTraitsBase<Template> {
  static const char* kind() { return "template"; }
  static void load(Template& v, const json& j, LoadContext& c) {
    if (j.is_null()) {
      v = {};
      return;
    }
    if (!j.is_string()) c.fail("expected a template name, got " + jsonTypeName(j));
    v = c.objectTemplate(j.get<std::string>());
  }
  static json dump(const Template& v, const DumpContext&) { return v ? json(v.name) : json(nullptr); }
  static bool empty(const Template& v) { return !v; }
};

/// A model name; the model is read as the field loads, so a missing or broken model fails the
/// level. `null` or "" is no model.
template <>
struct FieldTraits<ModelRef> : FieldTraitsBase<ModelRef> {
  static const char* kind() { return "model"; }
  static void load(ModelRef& v, const json& j, LoadContext& c) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
      v = {};
      return;
    }
    if (!j.is_string()) c.fail("expected a model name, got " + jsonTypeName(j));
    v = {j.get<std::string>(), c.model(j.get<std::string>())};
  }
  static json dump(const ModelRef& v, const DumpContext&) { return v.name; }
  static bool empty(const ModelRef& v) { return !v; }
};

/// Routine handles are run-time state: never in level data; the dump tells set or empty.
template <>
struct FieldTraits<Routine> {
  static const char* kind() { return "routine"; }
  static void load(Routine&, const json&, LoadContext& c) { c.fail("routine handles cannot be set in level data"); }
  static json dump(const Routine& v, const DumpContext&) {
    if (!v) return "empty";
    return v.running() ? "running" : (v.finished() ? "ended" : "set");
  }
  static void copy(Routine& dst, const Routine&, const CloneMap&) { dst = Routine{}; }
  static bool empty(const Routine& v) { return !v; }
};

/// Lists (std::vector) and first-in-first-out queues (std::deque): a JSON list, oldest first.
template <class Seq, class E>
struct SequenceTraits {
  static const char* kind() {
    static const std::string k =
        std::string(std::is_same_v<Seq, std::deque<E>> ? "queue of " : "list of ") + FieldTraits<E>::kind();
    return k.c_str();
  }
  static void load(Seq& v, const json& j, LoadContext& c) {
    if (!j.is_array()) c.fail("expected a list, got " + jsonTypeName(j));
    Seq out(j.size());
    std::string base = c.pointer;
    for (size_t i = 0; i < j.size(); ++i) {
      c.pointer = base + "/" + std::to_string(i);
      FieldTraits<E>::load(out[i], j[i], c);
    }
    c.pointer = base;
    v = std::move(out);
  }
  static json dump(const Seq& v, const DumpContext& d) {
    json a = json::array();
    for (const auto& e : v) a.push_back(FieldTraits<E>::dump(e, d));
    return a;
  }
  static void copy(Seq& dst, const Seq& src, const CloneMap& m) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldTraits<E>::copy(dst[i], src[i], m);
  }
  static bool empty(const Seq& v) { return v.empty(); }
};

template <class E>
struct FieldTraits<std::vector<E>> : SequenceTraits<std::vector<E>, E> {};
template <class E>
struct FieldTraits<std::deque<E>> : SequenceTraits<std::deque<E>, E> {};

/// As a list of materials; a copy shares its original's list.
template <>
struct FieldTraits<MaterialList> : FieldTraitsBase<MaterialList> {
  using Names = FieldTraits<std::vector<MaterialRef>>;
  static const char* kind() { return Names::kind(); }
  static void load(MaterialList& v, const json& j, LoadContext& c) {
    std::vector<MaterialRef> list;
    Names::load(list, j, c);
    v = std::move(list);
  }
  static json dump(const MaterialList& v, const DumpContext& d) { return Names::dump(v.all(), d); }
  static bool empty(const MaterialList& v) { return v.empty(); }
};

/// Written as an object of named true/false flags, or as a list of names (all false); dumped
/// as the object, in the order of the names. A copy shares the names of its original.
template <>
struct FieldTraits<FlagSet> : FieldTraitsBase<FlagSet> {
  static const char* kind() { return "flags"; }
  static void load(FlagSet& v, const json& j, LoadContext& c);
  static json dump(const FlagSet& v, const DumpContext&);
};

/// Fails the load at `c.pointer` (for a vector, at its element) unless every number of `v`
/// lies in `r`. Only numbers and vectors of numbers have a range.
void checkRange(double v, const FieldRange& r, LoadContext& c);
template <class V>
void checkRange(const V& v, const FieldRange& r, LoadContext& c) {
  if constexpr (std::is_arithmetic_v<V>) {
    checkRange(static_cast<double>(v), r, c);
  } else {
    static_assert(std::is_same_v<V, Vec2> || std::is_same_v<V, Vec3>, "a range applies to numbers and vectors");
    std::string base = c.pointer;
    for (int i = 0; i < V::length(); ++i) {
      c.pointer = base + "/" + std::to_string(i);
      checkRange(static_cast<double>(v[i]), r, c);
    }
    c.pointer = base;
  }
}

// ---- type descriptions ----------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::string kind;
  unsigned flags = 0;
  std::optional<FieldRange> range;  // the values a number field accepts
  std::function<void(Component&, const json&, LoadContext&)> load;
  std::function<json(const Component&, const DumpContext&)> dump;
  std::function<void(Component& dst, const Component& src, const CloneMap&)> copy;
  std::function<bool(const Component&)> empty;
};

struct OperationInfo {
  std::string name;
  std::function<void(Component&)> call;
};

struct TypeInfo {
  std::string name;
  unsigned hooks = 0;
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  /// Checks after loading that the fields alone cannot express: success, or an error with the
  /// reason alone (the loader adds the file, the place and the component).
  std::function<Result<>(const Component&)> validate;
  const FieldInfo* field(const std::string& n) const;
  const OperationInfo* operation(const std::string& n) const;
};

template <class C>
class FieldList {
 public:
  explicit FieldList(TypeInfo& t) : t_(t) {}

  template <class V, class Owner>
  FieldList& field(const char* name, V Owner::*member, unsigned flags = 0) {
    return add(name, member, flags, std::nullopt);
  }
  /// A number (or vector) field whose level values must lie in `range`.
  template <class V, class Owner>
  FieldList& field(const char* name, V Owner::*member, FieldRange range, unsigned flags = 0) {
    static_assert(std::is_arithmetic_v<V> || std::is_same_v<V, Vec2> || std::is_same_v<V, Vec3>,
                  "a range applies to numbers and vectors");
    return add(name, member, flags, range);
  }

  /// A public operation callable by name (UI buttons, level bindings, input scripts).
  template <class Owner>
  FieldList& operation(const char* name, void (Owner::*fn)()) {
    t_.operations.push_back({name, [fn](Component& c) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  /// An operation that returns a routine: calling it by name starts the routine on the component.
  template <class Owner>
  FieldList& operation(const char* name, Routine (Owner::*fn)()) {
    t_.operations.push_back({name, [fn](Component& c) { c.StartRoutine((static_cast<C&>(c).*fn)()); }});
    return *this;
  }

  /// A check run when a level has loaded: success, or refusal(the reason the component is wrong).
  FieldList& validate(Result<> (C::*fn)() const) {
    t_.validate = [fn](const Component& c) { return (static_cast<const C&>(c).*fn)(); };
    return *this;
  }

 private:
  template <class V, class Owner>
  FieldList& add(const char* name, V Owner::*member, unsigned flags, std::optional<FieldRange> range) {
    static_assert(std::is_base_of_v<Owner, C>);
    FieldInfo f;
    f.name = name;
    f.kind = FieldTraits<V>::kind();
    f.flags = flags;
    f.range = range;
    f.load = [member, range](Component& c, const json& j, LoadContext& ctx) {
      V& v = static_cast<C&>(c).*member;
      FieldTraits<V>::load(v, j, ctx);
      if constexpr (std::is_arithmetic_v<V> || std::is_same_v<V, Vec2> || std::is_same_v<V, Vec3>) {
        if (range) checkRange(v, *range, ctx);
      } else {
        (void)range;  // kinds without a range (the static_assert in field() keeps them so)
      }
    };
    f.dump = [member](const Component& c, const DumpContext& d) {
      return FieldTraits<V>::dump(static_cast<const C&>(c).*member, d);
    };
    f.copy = [member](Component& dst, const Component& src, const CloneMap& m) {
      FieldTraits<V>::copy(static_cast<C&>(dst).*member, static_cast<const C&>(src).*member, m);
    };
    f.empty = [member](const Component& c) { return FieldTraits<V>::empty(static_cast<const C&>(c).*member); };
    t_.fields.push_back(std::move(f));
    return *this;
  }

  TypeInfo& t_;
};

template <class T>
concept Described = requires(FieldList<T>& f) {
  T::describe(f);
};

class ComponentRegistry {
 public:
  static ComponentRegistry& instance();

  template <class T>
  const TypeInfo& ensure() {
    auto it = byType_.find(std::type_index(typeid(T)));
    if (it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = T::kTypeName;
    info->hooks = Component::hooksOf<T>();
    info->make = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (Described<T>) {
      FieldList<T> list(*info);
      T::describe(list);
    }
    const TypeInfo* raw = info.get();
    byType_[std::type_index(typeid(T))] = raw;
    byName_[raw->name] = raw;
    owned_.push_back(std::move(info));
    return *raw;
  }
  const TypeInfo* find(const std::string& name) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::unordered_map<std::type_index, const TypeInfo*> byType_;
  std::map<std::string, const TypeInfo*> byName_;
  std::vector<std::unique_ptr<TypeInfo>> owned_;
};

}  // namespace bm
