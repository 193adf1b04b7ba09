#pragma once
// Models built from primitive parts, and their procedural poses. Pure data: no GL here, so the
// loader and the poses run (and are tested) headless; the renderer draws the matrices that
// evaluatePose gives.
//
// Units are metres, angles are degrees, times are seconds. Model space: +x right, +y up,
// +z forward (the way the model faces); the model stands on y = 0.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/flag_set.h"
#include "platform/json_file.h"
#include "platform/math.h"

namespace bm {

/// The primitive meshes. Each is centred on its part's origin before scaling:
///  - Box: 1 x 1 x 1 cube.
///  - Sphere: diameter 1.
///  - Cylinder: diameter 1, height 1 along y.
///  - Capsule: diameter 1, height 2 along y (two half-spheres on a cylinder of height 1).
///  - Plane: 1 x 1 square in the x-z plane, seen from above (+y).
///  - Quad: 1 x 1 square in the x-y plane, seen from the front of the model (from -z looking +z).
enum class Primitive { Box, Sphere, Cylinder, Capsule, Plane, Quad };
constexpr int kPrimitiveCount = 6;

/// Lower-case name as written in model files ("box", "sphere", ...).
const char* primitiveName(Primitive p);
std::optional<Primitive> primitiveFromName(std::string_view name);

/// Number of material slots a model may use (slot indices 0 .. kMaxMaterialSlots - 1).
constexpr int kMaxMaterialSlots = 4;

struct ModelPart {
  std::string name;  // unique within its model
  Primitive primitive = Primitive::Box;
  int parent = -1;     // index of an earlier part, or -1 for the model root
  Vec3 position{0.f};  // joint position in the parent's frame
  Vec3 rotation{0.f};  // joint rotation in Euler degrees (see platform/math.h)
  Vec3 offset{0.f};    // where the mesh sits relative to its joint, before scaling
  Vec3 scale{1.f};     // mesh size; it does not carry over to children
  int slot = 0;        // material slot, 0 .. kMaxMaterialSlots - 1
};

struct ModelDef {
  std::string name;
  std::vector<ModelPart> parts;  // parents always come before their children

  /// Index of the part with that name, or -1.
  int findPart(std::string_view partName) const;
  /// One more than the highest slot any part uses (0 for a model without parts).
  int slotCount() const;
};

/// Reads a model from JSON text; `source` names it in error messages, which give the place in
/// it: a JSON pointer ("robot.json: /parts/3/primitive: ...") for a bad value, a line and column
/// for broken JSON syntax. Never throws.
Result<ModelDef> parseModel(std::string_view jsonText, const std::string& source);
/// Reads a model file (content/models/<name>.json). Never throws.
Result<ModelDef> loadModelFile(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Procedural poses

/// The poses a model can blend between. Neutral is what is left when every weight is 0.
enum class Pose { Idle, Walk, Shoot, Die, DieRight, Dance };
constexpr int kPoseCount = 6;

/// The animation flag that drives a pose: "Idle", "Walk", "Shoot", "Die", "DieRight", "Dance".
const char* poseFlagName(Pose p);

/// Seconds a pose takes to blend fully in or out.
constexpr float kPoseBlendTime = 0.15f;

/// Per-unit pose state, advanced by advancePose once per frame.
struct PoseState {
  std::array<float, kPoseCount> weight{};  // blend weight of each pose, 0 .. 1
  /// Set by the caller for a unit that marches without a "Walk" flag (the army's robots):
  /// it drives the walk cycle exactly as the flag does.
  bool walking = false;
  /// Seconds added to the time of the cycles, so that units side by side do not swing in step.
  float phase = 0.f;
  /// Seconds since a "Die" or "DieRight" flag came on; the fall plays out over this time.
  float deathTime = 0.f;

  float operator[](Pose p) const { return weight[static_cast<size_t>(p)]; }
};

/// Moves the weights towards the poses the flags ask for, by dt / kPoseBlendTime at most.
/// "Die" (or else "DieRight") overrides every other pose; "Dance" overrides walking, shooting
/// and idling; walking and shooting mix (legs walk, arms aim). Flags missing from the set are
/// false. With no flag set (and `walking` false) the model settles in its neutral pose.
void advancePose(PoseState& state, const FlagSet& flags, float dt);

/// Model-space matrix of every part (resized to the model's part count): the mesh of part i is
/// drawn with world * partWorld[i]. `time` is the clock of the cycles (breathing, walk, dance),
/// in seconds. Poses act on parts named "body", "head", "armL", "armR", "legL", "legR" and on
/// the model as a whole (bob, fall, bounce); other parts only follow their parents.
void evaluatePose(const ModelDef& model, const PoseState& state, float time, std::vector<Mat4>& partWorld);

}  // namespace bm
