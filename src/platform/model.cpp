/*
 * Turns model JSON into a checked ModelDef and blends procedural poses into one matrix per part.
 * Loading runs from text or a file through modelFromJson and readModel to readPart, which appends
 * parts in file order, so a part can refer to an earlier one by index. The pose code relies on
 * that order: evaluatePose walks the parts once and takes a parent's frame as already worked out.
 * advancePose moves the weights and death time kept in PoseState, and evaluatePose reads them
 * without changing them, so advance first if the matrices are to show the current flags.
 */
#include "platform/model.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <set>
#include <utility>

namespace bm {

namespace {

// Indexed by the enum value in both directions, so the order must match Primitive.
constexpr std::array<const char*, kPrimitiveCount> kPrimitiveNames = {"box",     "sphere", "cylinder",
                                                                      "capsule", "plane",  "quad"};
// Same order as Pose, since poseFlagName indexes it by the enum value.
constexpr std::array<const char*, kPoseCount> kPoseFlags = {"Idle", "Walk", "Shoot", "Die", "DieRight", "Dance"};

/// A 3-vector at `key` of `obj`, when it is there.
Result<> readVec3(const json& obj, const char* key, const std::string& at, Vec3& out) {
  auto it = obj.find(key);
  // An absent key leaves `out` as it was, so the field keeps its ModelPart default; a null value
  // is an error.
  if (it == obj.end()) return {};
  std::string ptr = at + "/" + key;
  if (!it->is_array() || it->size() != 3) return errorAt(ptr, "expected an array of 3 numbers");
  for (size_t i = 0; i < 3; ++i) {
    const json& v = (*it)[i];
    if (!v.is_number()) return errorAt(ptr + "/" + std::to_string(i), "expected a number");
    Result<float> f = floatAt(v, ptr + "/" + std::to_string(i));
    if (!f) return f.error();
    out[static_cast<int>(i)] = *f;
  }
  return {};
}

Result<> readPart(const json& p, const std::string& at, ModelDef& model) {
  static const std::set<std::string> kKeys = {"name",     "primitive", "parent", "position",
                                              "rotation", "offset",    "scale",  "slot"};
  if (!p.is_object()) return errorAt(at, "expected an object");
  // Unknown keys are errors, so a misspelt "offset" is reported instead of quietly leaving the
  // default.
  for (auto it = p.begin(); it != p.end(); ++it)
    if (!kKeys.count(it.key())) return errorAt(at + "/" + escapePointer(it.key()), "unknown key");

  ModelPart part;
  auto name = p.find("name");
  if (name == p.end()) return errorAt(at, "missing \"name\"");
  if (!name->is_string() || name->get<std::string>().empty())
    return errorAt(at + "/name", "expected a non-empty string");
  part.name = name->get<std::string>();
  // Names must be unique because parents and pose joints are both looked up by name.
  if (model.findPart(part.name) >= 0) return errorAt(at + "/name", "duplicate part name \"" + part.name + "\"");

  auto prim = p.find("primitive");
  if (prim == p.end()) return errorAt(at, "missing \"primitive\"");
  // A value that is not a string and a name that is not in the table both leave `kind` empty and
  // share one error.
  std::optional<Primitive> kind;
  if (prim->is_string()) kind = primitiveFromName(prim->get<std::string>());
  if (!kind) return errorAt(at + "/primitive", "expected one of box, sphere, cylinder, capsule, plane, quad");
  part.primitive = *kind;

  auto parent = p.find("parent");
  // A null parent means the same as none: the part hangs from the model root (-1).
  if (parent != p.end() && !parent->is_null()) {
    if (!parent->is_string()) return errorAt(at + "/parent", "expected a part name");
    // Searches the parts appended so far. The current part is not among them yet, so it cannot be
    // its own parent, and cycles cannot form.
    part.parent = model.findPart(parent->get<std::string>());
    if (part.parent < 0)
      return errorAt(at + "/parent", "no earlier part is named \"" + parent->get<std::string>() +
                                         "\" (parents must come before their children)");
  }

  for (auto [key, out] : {std::pair{"position", &part.position}, std::pair{"rotation", &part.rotation},
                          std::pair{"offset", &part.offset}, std::pair{"scale", &part.scale}})
    if (Result<> read = readVec3(p, key, at, *out); !read) return read;

  auto slot = p.find("slot");
  if (slot != p.end()) {
    // The range is checked as long long before narrowing to int, so a large number is rejected
    // rather than wrapped into range.
    if (!slot->is_number_integer() || slot->get<long long>() < 0 || slot->get<long long>() >= kMaxMaterialSlots)
      return errorAt(at + "/slot", "expected an integer from 0 to " + std::to_string(kMaxMaterialSlots - 1));
    part.slot = slot->get<int>();
  }
  // Appended last, so a part that fails a check does not enter the model.
  model.parts.push_back(std::move(part));
  return {};
}

}  // namespace

const char* primitiveName(Primitive p) { return kPrimitiveNames[static_cast<size_t>(p)]; }

std::optional<Primitive> primitiveFromName(std::string_view name) {
  for (size_t i = 0; i < kPrimitiveNames.size(); ++i)
    if (name == kPrimitiveNames[i]) return static_cast<Primitive>(i);
  return std::nullopt;
}

const char* poseFlagName(Pose p) { return kPoseFlags[static_cast<size_t>(p)]; }

int ModelDef::findPart(std::string_view partName) const {
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].name == partName) return static_cast<int>(i);
  return -1;
}

// Counts up to the highest slot, gaps included: parts using slots 0 and 3 give 4.
int ModelDef::slotCount() const {
  int n = 0;
  for (const ModelPart& p : parts) n = std::max(n, p.slot + 1);
  return n;
}

namespace {
// Errors from here carry a place but no file name; modelFromJson adds that.
Result<ModelDef> readModel(const json& doc) {
  ModelDef model;
  if (!doc.is_object()) return errorAt("", "expected an object");
  static const std::set<std::string> kKeys = {"name", "description", "slots", "parts"};
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!kKeys.count(it.key())) return errorAt("/" + escapePointer(it.key()), "unknown key");

  auto name = doc.find("name");
  if (name == doc.end() || !name->is_string() || name->get<std::string>().empty())
    return errorAt("/name", "expected the model's name as a non-empty string");
  model.name = name->get<std::string>();

  // "slots" only names the slots for the reader of the file; it is checked, not used.
  auto slots = doc.find("slots");
  if (slots != doc.end() && (!slots->is_array() || slots->size() > static_cast<size_t>(kMaxMaterialSlots)))
    return errorAt("/slots", "expected an array of at most " + std::to_string(kMaxMaterialSlots) + " slot names");

  auto parts = doc.find("parts");
  if (parts == doc.end() || !parts->is_array() || parts->empty())
    return errorAt("/parts", "expected a non-empty array of parts");
  for (size_t i = 0; i < parts->size(); ++i)
    if (Result<> part = readPart((*parts)[i], "/parts/" + std::to_string(i), model); !part) return part.error();
  return model;
}

// A failed read is passed on unchanged, as the reader was already given the source name; errors
// from readModel get it here.
Result<ModelDef> modelFromJson(const Result<json>& doc, const std::string& source) {
  if (!doc) return doc.error();
  Result<ModelDef> model = readModel(*doc);
  if (!model) return inFile(model.error(), source);
  return model;
}
}  // namespace

Result<ModelDef> parseModel(std::string_view jsonText, const std::string& source) {
  return modelFromJson(parseJsonText(jsonText, source), source);
}

Result<ModelDef> loadModelFile(const std::string& path) { return modelFromJson(readJsonFile(path), path); }

// ---------------------------------------------------------------------------------------------
// Poses

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kFallTime = 0.45f;  // seconds a dying unit takes to hit the ground

// Named joints that the poses move, and the whole model (root).
enum Joint { kBody, kHead, kArmL, kArmR, kLegL, kLegR, kJointCount };
constexpr std::array<const char*, kJointCount> kJointNames = {"body", "head", "armL", "armR", "legL", "legR"};

// One pose's contribution, or the weighted sum of several. All zeros is the neutral pose.
struct PoseFrame {
  Vec3 rootMove{0.f};
  Vec3 rootTurn{0.f};                     // Euler degrees
  std::array<Vec3, kJointCount> joint{};  // Euler degrees added to each joint's rotation
};

float weightOf(const PoseState& s, Pose p) { return s.weight[static_cast<size_t>(p)]; }

}  // namespace

void advancePose(PoseState& state, const FlagSet& flags, float dt) {
  auto flag = [&](Pose p) { return flags.get(poseFlagName(p)); };
  std::array<float, kPoseCount> target{};
  auto set = [&](Pose p) { target[static_cast<size_t>(p)] = 1.f; };
  if (flag(Pose::Die)) {
    set(Pose::Die);
  } else if (flag(Pose::DieRight)) {
    set(Pose::DieRight);
  } else if (flag(Pose::Dance)) {
    set(Pose::Dance);
  } else {
    // These three are independent and can be on together, unlike the branches above.
    if (flag(Pose::Walk) || state.walking) set(Pose::Walk);
    if (flag(Pose::Shoot)) set(Pose::Shoot);
    if (flag(Pose::Idle)) set(Pose::Idle);
  }
  // Taken from the targets, not the weights, so the clock starts with the flag and returns to 0 as
  // soon as neither death flag is set.
  bool dying = target[static_cast<size_t>(Pose::Die)] > 0.f || target[static_cast<size_t>(Pose::DieRight)] > 0.f;
  state.deathTime = dying ? state.deathTime + std::max(dt, 0.f) : 0.f;

  // A dt of 0.03 gives a step of 0.2, so a full blend takes five such frames. A negative dt counts
  // as 0; a negative step would push the weights away from their targets.
  float step = std::max(dt, 0.f) / kPoseBlendTime;
  for (size_t i = 0; i < kPoseCount; ++i) {
    float& w = state.weight[i];
    w = moveTowards(w, target[i], step);
  }
}

void evaluatePose(const ModelDef& model, const PoseState& state, float time, std::vector<Mat4>& partWorld) {
  const float t = time + state.phase;
  PoseFrame f;
  // Adds a pose scaled by its weight. Weights are not normalised, so Walk and Shoot can both count
  // in full.
  auto add = [&](float w, const PoseFrame& p) {
    if (w <= 0.f) return;
    f.rootMove += p.rootMove * w;
    f.rootTurn += p.rootTurn * w;
    for (int j = 0; j < kJointCount; ++j) f.joint[j] += p.joint[j] * w;
  };

  // Read before the walk, which scales its arm swing by 1 - shoot: at 0.25 the 38 degree swing
  // shrinks to 28.5.
  const float shoot = weightOf(state, Pose::Shoot);
  if (float w = weightOf(state, Pose::Idle); w > 0.f) {
    float s = std::sin(kTwoPi * 0.5f * t);  // slow breathing
    PoseFrame p;
    // Adding 1 keeps the rise between 0 and 0.012, so breathing does not push the model below the
    // ground.
    p.rootMove.y = 0.006f * (s + 1.f);
    p.joint[kBody].x = 1.5f * s;
    p.joint[kHead].x = -3.f * s;
    p.joint[kHead].y = 4.f * std::sin(kTwoPi * 0.23f * t);
    p.joint[kArmL].z = -(4.f + 2.f * s);
    p.joint[kArmR].z = 4.f + 2.f * s;
    add(w, p);
  }
  if (float w = weightOf(state, Pose::Walk); w > 0.f) {
    float c = std::sin(kTwoPi * 1.6f * t);  // about three steps a second
    PoseFrame p;
    // The absolute value gives two bobs per leg cycle, highest as the legs pass each other and
    // lowest at full stride.
    p.rootMove.y = 0.035f * std::fabs(std::cos(kTwoPi * 1.6f * t));
    p.joint[kBody].x = 6.f;  // lean into the run
    p.joint[kBody].y = 5.f * c;
    p.joint[kHead].x = -4.f;
    p.joint[kLegL].x = 32.f * c;
    p.joint[kLegR].x = -32.f * c;
    // Arms swing against the legs, unless they are busy aiming.
    p.joint[kArmL].x = -38.f * c * (1.f - shoot);
    p.joint[kArmR].x = 38.f * c * (1.f - shoot);
    add(w, p);
  }
  if (shoot > 0.f) {
    PoseFrame p;
    // Negative pitch swings a hanging arm forward; -90 would hold it level.
    p.joint[kArmL].x = -80.f;
    p.joint[kArmL].y = 18.f;
    p.joint[kArmR].x = -88.f;
    p.joint[kHead].x = 4.f;
    add(shoot, p);
  }
  // Falls: the model turns about its feet and is lifted by half the body's thickness so that
  // it lies on the ground instead of sinking into it.
  const int bodyIndex = model.findPart("body");
  // Halfway through the fall time (0.225 s) this is 0.25, a tilt of 22.5 degrees at full weight.
  // The clamp holds it at 1 afterwards, so the unit stays down.
  const float fall = [&] {
    float u = clamp01(state.deathTime / kFallTime);
    return u * u;  // accelerate like a falling stick
  }();
  if (float w = weightOf(state, Pose::Die); w > 0.f) {
    // Lying on its back, the model has the body's depth (z) upright, so a depth of 0.4 lifts it by
    // 0.2.
    float lift = bodyIndex >= 0 ? 0.5f * std::fabs(model.parts[bodyIndex].scale.z) : 0.1f;
    PoseFrame p;
    p.rootTurn.x = -90.f * fall;
    p.rootMove.y = lift * fall;
    p.joint[kArmL].x = -50.f * fall;
    p.joint[kArmR].x = -50.f * fall;
    p.joint[kLegL].x = -15.f * fall;
    p.joint[kHead].x = 15.f * fall;
    add(w, p);
  }
  if (float w = weightOf(state, Pose::DieRight); w > 0.f) {
    // Here the model tips towards +x, so the body's width (x) is what ends up vertical.
    float lift = bodyIndex >= 0 ? 0.5f * std::fabs(model.parts[bodyIndex].scale.x) : 0.1f;
    PoseFrame p;
    p.rootTurn.z = -90.f * fall;
    p.rootMove.y = lift * fall;
    p.joint[kArmL].z = -40.f * fall;
    p.joint[kArmR].z = 20.f * fall;
    p.joint[kHead].z = -10.f * fall;
    add(w, p);
  }
  if (float w = weightOf(state, Pose::Dance); w > 0.f) {
    float d = std::sin(kTwoPi * 1.2f * t);
    PoseFrame p;
    p.rootMove.y = 0.09f * std::fabs(std::sin(kTwoPi * 1.2f * t));
    p.rootTurn.z = 6.f * d;
    // The yaw runs at half the rate of the sway, so the dance repeats after two sways.
    p.rootTurn.y = 12.f * std::sin(kTwoPi * 0.6f * t);
    p.joint[kArmL].z = -140.f + 25.f * d;
    p.joint[kArmR].z = 140.f + 25.f * d;
    p.joint[kHead].z = 10.f * d;
    p.joint[kLegL].x = 12.f * d;
    p.joint[kLegR].x = -12.f * d;
    add(w, p);
  }

  // Which joint, if any, each part is.
  const size_t n = model.parts.size();
  partWorld.resize(n);
  std::vector<Mat4> frames(n);
  // Turns about the model origin first, then moves, so the lift stays vertical however far the
  // model has tipped.
  const Mat4 root = glm::translate(Mat4(1.f), f.rootMove) * glm::mat4_cast(quatFromEuler(f.rootTurn));
  for (size_t i = 0; i < n; ++i) {
    const ModelPart& part = model.parts[i];
    Vec3 extra{0.f};
    for (int j = 0; j < kJointCount; ++j)
      if (part.name == kJointNames[j]) extra = f.joint[j];
    Mat4 local = glm::translate(Mat4(1.f), part.position) * glm::mat4_cast(quatFromEuler(part.rotation));
    // Multiplied on the right, so the pose turns the part about its joint, in the axes left by its
    // own rotation. Children inherit it through `frames`.
    if (extra != Vec3(0.f)) local = local * glm::mat4_cast(quatFromEuler(extra));
    frames[i] = part.parent >= 0 ? frames[static_cast<size_t>(part.parent)] * local : local;
    // Offset and scale go into the mesh matrix but not into `frames`, so children do not inherit
    // them. The offset is applied outside the scale and keeps its length in metres.
    partWorld[i] = root * glm::scale(glm::translate(frames[i], part.offset), part.scale);
  }
}

}  // namespace bm
