/*
 * Moves component field values between JSON and memory and finds types by name. Each FieldTraits
 * load checks the JSON value it gets and either stores a result or reports through the
 * LoadContext, whose pointer says where in the document the bad value sits; the numeric loads
 * share a few checked readers. The dump functions go the other way, and copy lets object
 * references follow a clone. Range checks turn their limits into message text, and the registry
 * hands out the TypeInfo records by name.
 */
#include "platform/fields.h"

#include <cmath>
#include <cstdio>

#include "platform/object.h"
#include "platform/reading.h"

namespace bm {

SceneObject* objectOf(Component* c) { return c ? c->object() : nullptr; }

// Tests the components in the order the object holds them and returns the first match, or null
// when none matches. The object itself must not be null.
Component* findComponentByType(SceneObject* o, const std::function<bool(Component*)>& match) {
  for (auto& c : o->components())
    if (match(c.get())) return c.get();
  return nullptr;
}

// Callers count on this not returning: the code after a failed check goes on to use the value as
// if the check had passed, such as shifting by a layer number that must not be negative.
void LoadContext::fail(const std::string& reason) const { failAt(pointer, reason); }

namespace {
long long readWholeNumber(const json& j, long long lo, long long hi, const std::string& pointer,
                          const char* what = "a whole number") {
  return orFail(wholeNumberAt(j, lo, hi, pointer, what));
}
float readFloat(const json& j, const std::string& pointer) { return orFail(floatAt(j, pointer)); }
}  // namespace

// Fills n consecutive floats from out, so the vector callers pass the address of x and rely on the
// other members following it. The array length must match exactly. Elements are stored as they are
// read, so an error in the third leaves the first two already overwritten.
void loadFloats(float* out, int n, const json& j, LoadContext& c, const char* what) {
  if (!j.is_array() || j.size() != static_cast<size_t>(n))
    c.fail(std::string("expected ") + what + " (an array of " + std::to_string(n) + " numbers), got " +
           jsonTypeName(j));
  for (int i = 0; i < n; ++i) {
    // This check can name the expected kind of value in its message; errors from readFloat carry
    // the element's own pointer instead, such as the field's pointer followed by /2.
    if (!j[i].is_number())
      c.fail(std::string("expected ") + what + ": element " + std::to_string(i) + " is " + jsonTypeName(j[i]));
    out[i] = readFloat(j[i], c.pointer + "/" + std::to_string(i));
  }
}

void FieldTraits<int>::load(int& v, const json& j, LoadContext& c) {
  // The limits are those of int, so the narrowing cast cannot change the value.
  v = static_cast<int>(readWholeNumber(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), c.pointer));
}
void FieldTraits<float>::load(float& v, const json& j, LoadContext& c) { v = readFloat(j, c.pointer); }
void FieldTraits<Vec2>::load(Vec2& v, const json& j, LoadContext& c) { loadFloats(&v.x, 2, j, c, "a 2-vector"); }
void FieldTraits<Vec3>::load(Vec3& v, const json& j, LoadContext& c) { loadFloats(&v.x, 3, j, c, "a 3-vector"); }
void FieldTraits<Quat>::load(Quat& v, const json& j, LoadContext& c) {
  Vec3 e;
  // The angles go into a local first, so v keeps its old rotation when the array is wrong.
  loadFloats(&e.x, 3, j, c, "Euler angles in degrees");
  v = quatFromEuler(e);
}

// Accepts an array of three or four numbers, or a string of # followed by six or eight hex digits.
// Returns false for anything else and leaves out untouched, so the caller decides how to report
// it.
bool parseColor(const json& j, Vec4& out) {
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Starts at 1 so that an array of three numbers gives an opaque colour.
    float v[4] = {1.f, 1.f, 1.f, 1.f};
    for (size_t i = 0; i < j.size(); ++i) {
      std::optional<float> f = asFloat(j[i]);
      if (!f) return false;
      v[i] = *f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned parts[4] = {0, 0, 0, 255};
    // Seven characters give three pairs and nine give four; with three, alpha stays 255. For
    // example, #FF8000 becomes 255, 128, 0, 255, which is stored as about 1, 0.502, 0, 1.
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      unsigned v = 0;
      for (size_t k = 0; k < 2; ++k) {
        char ch = s[1 + i * 2 + k];
        int d = (ch >= '0' && ch <= '9')   ? ch - '0'
                : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                           : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned>(d);
      }
      parts[i] = v;
    }
    out = {parts[0] / 255.f, parts[1] / 255.f, parts[2] / 255.f, parts[3] / 255.f};
    return true;
  }
  return false;
}

// A number is taken as the raw 32 bits. A list sets one bit for each named layer: layers 2 and 5
// give 4 + 32 = 36. A repeated name changes nothing, and an empty list gives an empty mask.
void FieldTraits<LayerMask>::load(LayerMask& v, const json& j, LoadContext& c) {
  if (j.is_number()) {
    v.value = static_cast<uint32_t>(readWholeNumber(j, 0, 0xFFFFFFFFll, c.pointer, "a layer mask (32 bits)"));
    return;
  }
  if (!j.is_array()) c.fail("expected a list of layer names, got " + jsonTypeName(j));
  LayerMask m;
  std::string base = c.pointer;
  for (size_t i = 0; i < j.size(); ++i) {
    // Points at the element so that an error names the exact entry; the caller's pointer is put
    // back after the loop, because the context is shared with whatever is read next.
    c.pointer = base + "/" + std::to_string(i);
    if (!j[i].is_string()) c.fail("expected a layer name, got " + jsonTypeName(j[i]));
    int n = Layers::current().number(j[i].get<std::string>());
    if (n < 0) c.fail("no layer named \"" + j[i].get<std::string>() + "\" in the project's layer table");
    m.value |= 1u << n;
  }
  c.pointer = base;
  v = m;
}

json FieldTraits<LayerMask>::dump(const LayerMask& v, const DumpContext&) {
  json a = json::array();
  for (int i = 0; i < 32; ++i)
    if (v.contains(i)) {
      const std::string& n = Layers::current().name(i);
      if (n.empty()) {
        a.push_back(i);
      } else {
        a.push_back(n);
      }
    }
  return a;
}

void FieldTraits<Ref<SceneObject>>::load(Ref<SceneObject>& v, const json& j, LoadContext& c) {
  if (j.is_null()) {
    v = nullptr;
    return;
  }
  if (!j.is_string()) c.fail("expected the path of an object, got " + jsonTypeName(j));
  v = c.resolveObject(j.get<std::string>());
}

// Assigning src directly would leave a clone's reference into its own tree pointing at the
// original's object; the map swaps in the cloned one.
void FieldTraits<Ref<SceneObject>>::copy(Ref<SceneObject>& dst, const Ref<SceneObject>& src, const CloneMap& m) {
  dst = m.remap(src.get());
}

bool FieldTraits<Ref<SceneObject>>::empty(const Ref<SceneObject>& v) { return !v; }

json FieldTraits<Ref<SceneObject>>::dump(const Ref<SceneObject>& v, const DumpContext& d) {
  // Written as JSON null, which load reads back as an empty reference.
  if (!v) return nullptr;
  return d.refOf(v.get());
}

void FieldTraits<FlagSet>::load(FlagSet& v, const json& j, LoadContext& c) {
  std::vector<std::pair<std::string, bool>> out;
  if (j.is_array()) {  // a list of flag names, all false
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_string()) {
        // The pointer is extended only on the way to an error, so it needs no restoring when the
        // load succeeds.
        c.pointer += "/" + std::to_string(i);
        c.fail("expected a flag name, got " + jsonTypeName(j[i]));
      }
      out.emplace_back(j[i].get<std::string>(), false);
    }
  } else {
    if (!j.is_object()) c.fail("expected an object of named true/false flags, got " + jsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!it.value().is_boolean()) {
        c.pointer += "/" + it.key();
        c.fail("expected true or false, got " + jsonTypeName(it.value()));
      }
      out.emplace_back(it.key(), it.value().get<bool>());
    }
  }
  v = FlagSet(std::move(out));
}

json FieldTraits<FlagSet>::dump(const FlagSet& v, const DumpContext&) {
  json out = json::object();
  for (size_t i = 0; i < v.size(); ++i) out[v.name(i)] = v.value(i);
  return out;
}

namespace {
// Whole numbers read as such ("8", not "8.0"); others with a float's precision ("0.1", not
// "0.100000001").
std::string boundText(double v) {
  // The size limit comes first and keeps the cast within the range of long long; larger values and
  // infinities take the other branch.
  if (std::fabs(v) < 1e15 && v == std::floor(v)) return std::to_string(static_cast<long long>(v));
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", v);
  return text;
}
}  // namespace

std::string FieldRange::text() const {
  // Only the upper limit can be left out. With a minimum of 0 the results read "above 0", "at
  // least 0" or, with a maximum of 1, "from 0 to 1".
  const bool bounded = max != std::numeric_limits<double>::infinity();
  if (aboveMin) return "above " + boundText(min) + (bounded ? " and at most " + boundText(max) : "");
  if (!bounded) return "at least " + boundText(min);
  return "from " + boundText(min) + " to " + boundText(max);
}

void checkRange(double v, const FieldRange& r, LoadContext& c) {
  if (!r.contains(v)) c.fail("expected a number " + r.text() + ", got " + boundText(v));
}

// Linear search by exact name, null when there is none. The result points into this TypeInfo's own
// list, so it must not outlive that entry.
const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::operation(const std::string& n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::instance() {
  // Built on the first call, so code that runs during static initialisation can already use it,
  // whatever order the source files are initialised in.
  static ComponentRegistry r;
  return r;
}

const TypeInfo* ComponentRegistry::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> ComponentRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : byName_) out.push_back(t);
  return out;
}

}  // namespace bm
