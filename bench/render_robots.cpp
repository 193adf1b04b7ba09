// Renders a runner scene full of robots and reports frames per second, draw calls and
// triangles per frame. Needs a display (a virtual X server will do).
//
//   bench_render_robots [--robots N]... [--frames F] [--screenshot out.png]
//                       [--lod-distance D] [--far-distance D] [--no-lod] [--no-shadows] [--es] [--time T] [--close]
//                       [--still]
//                       [--shadow-size S] [--shadow-radius R] [--showcase]
//
// Robots stand in rows of 8, 0.6 apart, rows 2 apart, running away from a camera that
// follows behind and above them. Without --robots it measures 1,000 and 5,000.
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/model.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

using namespace bm;

namespace {

// CPU seconds used by every thread of this process (the rasteriser's included).
double cpuSeconds() {
  // Whole seconds and microseconds are added up separately, so user 2 s 600000 us plus system 1 s
  // 700000 us gives 3 + 1.3 = 4.3. Only the difference between two calls is of use to main.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Filled by main from the command line. The defaults stand for any option not given.
struct Options {
  // Each --robots adds one count, measured in the order given. Left empty, main fills in the two
  // default counts, and the last entry is also the one shown in the screenshot.
  std::vector<int> robots;
  int frames = 120;
  std::string screenshot;
  // Zero or less leaves the renderer's own shadow map size in place.
  int shadowSize = 0;
  // Used by the benchmark scene only, as buildShowcase sets a radius of its own.
  float shadowRadius = 22.f;
  // Zero or less switches this detail level off, and likewise for farDistance. --no-lod sets both
  // to 0.
  float lodDistance = 30.f;
  float farDistance = 90.f;
  bool shadows = true;
  bool gles = false;
  float time = 1.3f;      // scene clock of the first frame, seconds
  bool still = false;     // robots in their rest pose, not walking
  bool close = false;     // a close look at the front rows instead of the runner view
  bool showcase = false;  // every model, pose and sprite instead of the benchmark scene
};

// The ids that the renderer handed out at registration, -1 until then. The scene builders put them
// straight into the draw list, so loadModels must have succeeded first.
struct Models {
  int robot = -1, robotLow = -1, robotFar = -1, soldier = -1, tank = -1, gate = -1, tree = -1, rock = -1, mine = -1,
      barrier = -1, arch = -1;
  // The robot's definition is kept beside its id because posing needs it on the CPU: evaluatePose
  // works from it, and its part count sets the spacing of the shared poses.
  ModelDef robotDef;
};

// Registers the models one after another. The && chain stops at the first file that fails, which
// leaves the later ids at -1, so a false result means that m must not be drawn from.
bool loadModels(Renderer& r, Models& m) {
  // The id is written only after a successful load. Pass keep when the definition is needed after
  // registration too.
  auto load = [&](const char* name, int& id, ModelDef* keep = nullptr) {
    std::string path = std::string(BOTMARCH_CONTENT_DIR) + "/models/" + name + ".json";
    Result<ModelDef> res = loadModelFile(path);
    if (!res.ok()) {
      std::fprintf(stderr, "%s\n", res.message().c_str());
      return false;
    }
    id = r.registerModel(*res);
    if (keep) *keep = *res;
    return true;
  };
  return load("robot", m.robot, &m.robotDef) && load("robot_low", m.robotLow) && load("robot_far", m.robotFar) &&
         load("soldier", m.soldier) && load("tank", m.tank) && load("gate", m.gate) && load("tree", m.tree) &&
         load("rock", m.rock) && load("mine", m.mine) && load("barrier", m.barrier) && load("finish_arch", m.arch);
}

// Appends four vertices and two triangles. Every vertex gets the normal kUp whatever the corners
// are, so this suits level quads only.
void addQuad(MeshData& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec4 colour) {
  // Taken before the vertices go in, so that the indices point at this quad's own corners. On a
  // mesh that already holds one quad, base is 4 and the triangles are 4 5 6 and 4 6 7.
  auto base = static_cast<uint32_t>(mesh.vertices.size());
  for (const Vec3& p : {a, b, c, d}) mesh.vertices.push_back({p, kUp, colour});
  // a b c d run clockwise seen from above, so (b - a) x (c - a) points up.
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Flat quad on the ground from x0..x1, z0..z1, at height y.
void groundQuad(MeshData& m, float x0, float x1, float z0, float z1, float y, Vec4 colour) {
  // The corner order faces upwards only if x0 < x1 and z0 < z1. Swapping one pair turns the quad's
  // winding over, so that it faces down.
  addQuad(m, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, colour);
}

// Grass on both sides of the road (none under it, where nothing is ever seen), in bands of
// two greens.
MeshData buildGround(float length) {
  MeshData m;
  const float band = 12.f;
  // Whole bands are laid until length is passed, so the last may reach beyond it: for 420 the last
  // starts at 416 and ends at 428.
  for (float z = -40.f; z < length; z += band) {
    // floor keeps the bands alternating across z = 0. The bands starting at -4 and 8 give -1 and
    // 0, one light and one dark, whereas plain truncation would give 0 for both and join them in
    // one colour.
    bool light = static_cast<int>(std::floor(z / band)) & 1;
    Vec4 c = light ? Vec4(0.47f, 0.8f, 0.36f, 1.f) : Vec4(0.42f, 0.75f, 0.33f, 1.f);
    // The grass starts at 3.4 while the kerbs built in buildRoad reach out to 3.45, so the two
    // overlap by 0.05 and no gap shows between them.
    groundQuad(m, -120.f, -3.4f, z, z + band, 0.f, c);
    groundQuad(m, 3.4f, 120.f, z, z + band, 0.f, c);
  }
  return m;
}

MeshData buildRoad(float length) {
  // The layers lie at slightly different heights so that overlapping ones don't flicker against
  // each other in the depth test: grass 0, road 0.02, centre dashes 0.03, kerbs 0.04. Keep them
  // apart when adding another.
  MeshData m;
  const float half = 3.f;
  // In pieces, as a road along a track would be: lighting and fog are worked out per vertex.
  for (float z = -40.f; z < length; z += 10.f)
    groundQuad(m, -half, half, z, z + 10.f, 0.02f, {0.45f, 0.5f, 0.64f, 1.f});
  for (float z = -40.f; z < length; z += 2.f) {
    // Kerb blocks are 2 long and alternate by their index: z = -40 gives -20, even and white, and
    // z = -38 gives -19, odd and red.
    bool red = static_cast<int>(std::floor(z / 2.f)) & 1;
    Vec4 c = red ? Vec4(0.95f, 0.25f, 0.25f, 1.f) : Vec4(0.97f, 0.97f, 0.97f, 1.f);
    groundQuad(m, -half - 0.45f, -half, z, z + 2.f, 0.04f, c);
    groundQuad(m, half, half + 0.45f, z, z + 2.f, 0.04f, c);
  }
  // Dashes 3 long start every 6, which leaves gaps of the same length.
  for (float z = -40.f; z < length; z += 6.f)
    groundQuad(m, -0.08f, 0.08f, z, z + 3.f, 0.03f, {0.92f, 0.92f, 0.98f, 1.f});
  return m;
}

Mat4 placed(Vec3 pos, float yawDegrees = 0.f, float scale = 1.f) {
  // Read from right to left: scale, then turn, then move. The position is therefore neither scaled
  // nor turned.
  return glm::translate(Mat4(1.f), pos) * glm::mat4_cast(quatFromEuler({0.f, yawDegrees, 0.f})) *
         glm::scale(Mat4(1.f), Vec3(scale));
}

// Refills the whole list for one frame. The result depends on the arguments alone, so the same
// time and count give the same scene in the warm-up, the measurement and the screenshot.
void buildScene(draw::DrawList& list, const Models& m, int meshGround, int meshRoad, int robots, float time,
                const Options& opt) {
  // The list is reused from frame to frame, so the last frame's items must go first. The robots'
  // pose offsets below also count from the start of poseMatrices and would point at old poses if
  // it weren't empty.
  list.clearItems();
  list.viewport = {540.f, 960.f};
  list.camera.position = {0.f, 7.5f, -9.f};
  list.camera.rotation = lookRotation(Vec3(0.f, 0.f, 9.f) - list.camera.position);
  // Only the camera changes for the close view. The scene itself stays the same, so the two views
  // can be compared.
  if (opt.close) {
    list.camera.position = {3.2f, 2.4f, -2.8f};
    list.camera.rotation = lookRotation(Vec3(0.f, 0.5f, 2.f) - list.camera.position);
  }
  list.camera.fovY = 60.f;  // a 540 x 960 screen is a 0.5625 aspect
  list.camera.farPlane = 400.f;
  list.light.shadows = opt.shadows;
  list.light.shadowFocus = {0.f, 0.f, 10.f};
  list.light.shadowRadius = opt.shadowRadius;

  list.meshes.push_back({meshGround, Mat4(1.f), Vec4(1.f), false});
  list.meshes.push_back({meshRoad, Mat4(1.f), Vec4(1.f), false});

  // Shared walk poses: eight phases of the cycle, each robot picks one.
  const int parts = static_cast<int>(m.robotDef.parts.size());
  // A scratch buffer for one pose at a time, copied to the end of poseMatrices after each phase.
  std::vector<Mat4> pose;
  for (int p = 0; p < 8; ++p) {
    PoseState s;
    s.walking = true;
    s.phase = static_cast<float>(p) / 8.f / 1.6f;
    advancePose(s, {}, 1.f);
    // Pose p must start at matrix p * parts, which holds only while evaluatePose leaves exactly
    // one matrix per part in the buffer.
    evaluatePose(m.robotDef, s, time, pose);
    list.poseMatrices.insert(list.poseMatrices.end(), pose.begin(), pose.end());
  }

  const Vec4 body{0.2f, 0.56f, 1.f, 1.f}, accent{1.f, 0.84f, 0.2f, 1.f};
  for (int i = 0; i < robots; ++i) {
    // Robot 13 is in row 1, slot 5, and stands at x = 0.6 * 5 - 2.1 = 0.9, z = 2. Slots 0 to 7
    // span -2.1 to 2.1, centred on the road. A count that isn't a multiple of 8 leaves the last
    // row short at its high-x end.
    int row = i / 8, slot = i % 8;
    draw::ModelInstance inst;
    inst.model = m.robot;
    inst.world = placed({0.6f * static_cast<float>(slot) - 2.1f, 0.f, 2.f * static_cast<float>(row)});
    inst.colours = {body, accent, Vec4(1.f), Vec4(1.f)};
    // The pose is an index into poseMatrices, with -1 for the rest pose. Robot 13 gets (3 + 25) %
    // 8 = 4, so its matrices start at 4 * parts. As 5 and 8 share no factor, the eight robots of a
    // row all get different phases, and the 3 shifts the pattern from row to row.
    inst.pose = opt.still ? -1 : ((row * 3 + slot * 5) % 8) * parts;
    // With a distance of 0 the low model isn't set at all, and the instance keeps its defaults.
    if (opt.lodDistance > 0.f) {
      inst.lodModel = m.robotLow;
      inst.lodDistance = opt.lodDistance;
    }
    if (opt.farDistance > 0.f) {
      inst.farModel = m.robotFar;
      inst.farDistance = opt.farDistance;
    }
    list.models.push_back(inst);
  }

  // Roadside props.
  for (int k = 0; k < 40; ++k) {
    // One prop every 7 along the road, from z = -6 to z = 267, on alternating sides.
    float z = -6.f + static_cast<float>(k) * 7.f;
    float side = (k & 1) ? 1.f : -1.f;
    // Scatters the props between 6.5 and 10.5 from the centre line without a random source, so
    // every run draws the same scene. For k = 3, 111 % 5 = 1 puts the prop at x = 7.5.
    float x = side * (6.5f + static_cast<float>((k * 37) % 5));
    draw::ModelInstance tree;
    // Every third prop is a rock: k = 2, 5, 8 and so on.
    tree.model = (k % 3 == 2) ? m.rock : m.tree;
    tree.world = placed({x, 0.f, z}, static_cast<float>(k * 47), 0.9f + 0.1f * static_cast<float>(k % 4));
    tree.colours = {tree.model == m.rock ? Vec4(0.62f, 0.64f, 0.7f, 1.f) : Vec4(0.3f, 0.78f, 0.32f, 1.f),
                    Vec4(0.55f, 0.36f, 0.22f, 1.f), Vec4(1.f), Vec4(1.f)};
    list.models.push_back(tree);
  }

  // A pair of gates ahead, one good (blue) and one bad (red), with their signs.
  for (int g = 0; g < 2; ++g) {
    draw::ModelInstance gate;
    gate.model = m.gate;
    gate.world = placed({g == 0 ? -1.35f : 1.35f, 0.f, 26.f});
    // The alpha of 0.55 makes the panels see-through, so the scene also covers blended drawing.
    Vec4 panel = g == 0 ? Vec4(0.25f, 0.6f, 1.f, 0.55f) : Vec4(1.f, 0.3f, 0.3f, 0.55f);
    gate.colours = {Vec4(0.95f, 0.95f, 1.f, 1.f), panel, Vec4(1.f), Vec4(1.f)};
    list.models.push_back(gate);
    draw::WorldText label;
    // The sign stands 0.1 nearer to the camera than its gate at z = 26, so the panel doesn't cover
    // it.
    label.position = {g == 0 ? -1.35f : 1.35f, 1.5f, 25.9f};
    label.text = g == 0 ? "x2" : "-15";
    label.size = 1.1f;
    // The size is then in world units, and the sign shrinks with distance as the gate does.
    label.sizeInPixels = false;
    label.colour = g == 0 ? Vec4(1.f) : Vec4(1.f, 0.95f, 0.6f, 1.f);
    label.outline = 0.08f;
    label.outlineColour = {0.1f, 0.15f, 0.35f, 1.f};
    list.texts.push_back(label);
  }

  // An enemy group: a soldier shooting, a tank, a mine and a barrier further on.
  draw::ModelInstance soldier;
  soldier.model = m.soldier;
  soldier.world = placed({4.2f, 0.f, 14.f}, -110.f);
  soldier.colours = {Vec4(0.35f, 0.45f, 0.25f, 1.f), Vec4(0.98f, 0.78f, 0.62f, 1.f), Vec4(0.2f, 0.2f, 0.22f, 1.f),
                     Vec4(1.f)};
  list.models.push_back(soldier);
  list.lines.push_back({{Vec3(3.5f, 1.1f, 14.2f), Vec3(1.5f, 1.f, 14.f)}, 0.08f, 0.08f, {1.f, 0.9f, 0.3f, 1.f}});
  draw::ModelInstance tank;
  tank.model = m.tank;
  tank.world = placed({-5.f, 0.f, 40.f}, 150.f);
  tank.colours = {Vec4(0.42f, 0.55f, 0.28f, 1.f), Vec4(0.22f, 0.24f, 0.2f, 1.f), Vec4(1.f), Vec4(1.f)};
  list.models.push_back(tank);
  draw::ModelInstance mine;
  mine.model = m.mine;
  mine.world = placed({-1.f, 0.f, 19.f});
  mine.colours = {Vec4(0.25f, 0.25f, 0.3f, 1.f), Vec4(1.f, 0.2f, 0.15f, 1.f), Vec4(1.f), Vec4(1.f)};
  list.models.push_back(mine);
  draw::ModelInstance barrier;
  barrier.model = m.barrier;
  barrier.world = placed({0.f, 0.f, 52.f});
  barrier.colours = {Vec4(0.95f, 0.55f, 0.2f, 1.f), Vec4(0.98f, 0.8f, 0.3f, 1.f), Vec4(1.f), Vec4(1.f)};
  list.models.push_back(barrier);
  draw::ModelInstance arch;
  arch.model = m.arch;
  arch.world = placed({0.f, 0.f, 70.f});
  arch.colours = {Vec4(0.15f, 0.15f, 0.18f, 1.f), Vec4(1.f), Vec4(0.95f, 0.3f, 0.35f, 1.f), Vec4(1.f)};
  list.models.push_back(arch);

  draw::ParticleBurst burst;
  burst.origin = {2.4f, 0.4f, 17.f};
  // The burst ages with the scene clock, while the fixed seed below keeps it the same from run to
  // run.
  burst.age = time;
  burst.seed = 7;
  burst.count = 30;
  list.particles.push_back(burst);

  // The army's count above its front row.
  draw::WorldText count;
  count.position = {0.f, 2.2f, 0.5f};
  count.text = std::to_string(robots);
  count.size = 46.f;
  count.outline = 0.09f;
  count.outlineColour = {0.08f, 0.2f, 0.45f, 1.f};
  list.texts.push_back(count);

  // Screen UI: level banner, the robot count pill and a hint.
  list.ui.push_back(draw::UiRect{{150.f, 24.f}, {240.f, 56.f}, {0.08f, 0.12f, 0.3f, 0.55f}, 28.f});
  list.ui.push_back(draw::UiText{"LEVEL 3", {270.f, 52.f}, 34.f, {1.f, 1.f, 1.f, 1.f}, draw::Align::Centre, 0.f, {}});
  list.ui.push_back(draw::UiRect{{18.f, 100.f}, {150.f, 50.f}, {1.f, 1.f, 1.f, 0.9f}, 25.f});
  list.ui.push_back(draw::UiImage{"robot_icon", {28.f, 105.f}, {40.f, 40.f}, body});
  list.ui.push_back(
      draw::UiText{std::to_string(robots), {156.f, 125.f}, 30.f, {0.1f, 0.2f, 0.4f, 1.f}, draw::Align::Right, 0.f, {}});
  list.ui.push_back(draw::UiImage{"star", {480.f, 106.f}, {40.f, 40.f}, {1.f, 0.8f, 0.15f, 1.f}});
  list.ui.push_back(draw::UiText{"Drag to steer",
                                 {270.f, 900.f},
                                 28.f,
                                 {1.f, 1.f, 1.f, 0.9f},
                                 draw::Align::Centre,
                                 0.07f,
                                 {0.1f, 0.15f, 0.3f, 0.8f}});
}

// Every model, each pose of the robot and soldier, and every sprite, for looking at.
void buildShowcase(draw::DrawList& list, const Models& m, const ModelDef& soldierDef, int meshGround, int meshRoad,
                   float time) {
  // Builds a still scene, drawn once. The camera stands at positive z and looks towards negative
  // z, the opposite way from the runner view, which is why some models below are turned by 180
  // degrees.
  list.clearItems();
  list.viewport = {540.f, 960.f};
  list.camera.position = {0.f, 3.4f, 11.5f};
  list.camera.rotation = lookRotation(Vec3(0.f, 0.9f, -1.f) - list.camera.position);
  list.light.direction = {0.35f, -1.f, -0.5f};  // from behind the camera, to light the fronts
  list.light.shadowFocus = {0.f, 0.f, 0.f};
  list.light.shadowRadius = 12.f;
  list.meshes.push_back({meshGround, Mat4(1.f), Vec4(1.f), false});
  list.meshes.push_back({meshRoad, Mat4(1.f), Vec4(1.f), false});

  const Vec4 body{0.2f, 0.56f, 1.f, 1.f}, accent{1.f, 0.84f, 0.2f, 1.f};
  struct Shown {
    const char* flag;
    const char* label;
  };
  const Shown poses[] = {{"", "rest"},       {"Idle", "Idle"}, {"Walk", "Walk"},        {"Shoot", "Shoot"},
                         {"Dance", "Dance"}, {"Die", "Die"},   {"DieRight", "DieRight"}};
  std::vector<Mat4> pose;
  // Runs the pose for one second in 60 small steps, so that it has time to move from rest into
  // what the flag asks for. It then appends the matrices and returns where they start, for use as
  // an instance's pose.
  auto posed = [&](const ModelDef& def, const char* flag, float phase) {
    PoseState s;
    s.phase = phase;
    FlagSet flags;
    // An entry with an empty flag sets nothing, which gives the rest pose.
    if (*flag) flags.set(flag, true);
    for (int k = 0; k < 60; ++k) advancePose(s, flags, 1.f / 60.f);
    evaluatePose(def, s, time, pose);
    // Must be read before the insert. It comes from the real size rather than from a multiple of
    // the part count, as robots and soldiers with different part counts share this list.
    int at = static_cast<int>(list.poseMatrices.size());
    list.poseMatrices.insert(list.poseMatrices.end(), pose.begin(), pose.end());
    return at;
  };
  // The 7 must match the number of entries in poses. The robots stand from x = -2.1 to 2.1, each
  // starting 0.1 further on in phase.
  for (int i = 0; i < 7; ++i) {
    float x = -2.1f + 0.7f * static_cast<float>(i);
    draw::ModelInstance r;
    r.model = m.robot;
    r.world = placed({x, 0.f, 2.5f});
    r.colours = {body, accent, Vec4(1.f), Vec4(1.f)};
    r.pose = posed(m.robotDef, poses[i].flag, 0.1f * static_cast<float>(i));
    list.models.push_back(r);
    list.texts.push_back({{x, 1.25f, 2.5f}, poses[i].label, 15.f, true, Vec4(1.f), 0.1f, {0.1f, 0.15f, 0.3f, 1.f}});
  }
  const char* soldierFlags[] = {"", "Walk", "Shoot", "Die", "Dance"};
  // The 5 must match the entries in soldierFlags. The soldiers stand from x = -2.4 to 2.4, behind
  // the robots.
  for (int i = 0; i < 5; ++i) {
    draw::ModelInstance sol;
    sol.model = m.soldier;
    sol.world = placed({-2.4f + 1.2f * static_cast<float>(i), 0.f, -1.f});
    sol.colours = {Vec4(0.35f, 0.45f, 0.25f, 1.f), Vec4(0.98f, 0.78f, 0.62f, 1.f), Vec4(0.2f, 0.2f, 0.22f, 1.f),
                   Vec4(1.f)};
    sol.pose = posed(soldierDef, soldierFlags[i], 0.f);
    list.models.push_back(sol);
  }
  // For models shown without a pose: pose and detail levels keep their defaults.
  auto add = [&](int model, Vec3 pos, float yaw, std::array<Vec4, 4> colours) {
    draw::ModelInstance inst;
    inst.model = model;
    inst.world = placed(pos, yaw);
    inst.colours = colours;
    list.models.push_back(inst);
  };
  add(m.tank, {-4.2f, 0.f, -5.f}, 20.f,
      {Vec4(0.42f, 0.55f, 0.28f, 1.f), Vec4(0.22f, 0.24f, 0.2f, 1.f), Vec4(1.f), Vec4(1.f)});
  add(m.mine, {2.2f, 0.f, 4.2f}, 0.f,
      {Vec4(0.25f, 0.25f, 0.3f, 1.f), Vec4(1.f, 0.2f, 0.15f, 1.f), Vec4(1.f), Vec4(1.f)});
  add(m.barrier, {0.5f, 0.f, -4.f}, 0.f,
      {Vec4(0.95f, 0.55f, 0.2f, 1.f), Vec4(0.98f, 0.8f, 0.3f, 1.f), Vec4(1.f), Vec4(1.f)});
  add(m.gate, {-1.35f, 0.f, -8.f}, 180.f,
      {Vec4(0.95f, 0.95f, 1.f, 1.f), Vec4(0.25f, 0.6f, 1.f, 0.55f), Vec4(1.f), Vec4(1.f)});
  add(m.gate, {1.35f, 0.f, -8.f}, 180.f,
      {Vec4(0.95f, 0.95f, 1.f, 1.f), Vec4(1.f, 0.3f, 0.3f, 0.55f), Vec4(1.f), Vec4(1.f)});
  add(m.tree, {5.5f, 0.f, -3.f}, 0.f,
      {Vec4(0.3f, 0.78f, 0.32f, 1.f), Vec4(0.55f, 0.36f, 0.22f, 1.f), Vec4(1.f), Vec4(1.f)});
  add(m.rock, {-3.f, 0.f, 0.5f}, 0.f, {Vec4(0.62f, 0.64f, 0.7f, 1.f), Vec4(1.f), Vec4(1.f), Vec4(1.f)});
  add(m.arch, {0.f, 0.f, -12.f}, 180.f,
      {Vec4(0.15f, 0.15f, 0.18f, 1.f), Vec4(1.f), Vec4(0.95f, 0.3f, 0.35f, 1.f), Vec4(1.f)});
  list.texts.push_back({{-1.35f, 1.4f, -8.1f}, "x2", 1.1f, false, Vec4(1.f), 0.08f, {0.1f, 0.15f, 0.35f, 1.f}});
  list.texts.push_back(
      {{1.35f, 1.4f, -8.1f}, "-5", 1.1f, false, Vec4(1.f, 0.95f, 0.6f, 1.f), 0.08f, {0.35f, 0.1f, 0.1f, 1.f}});
  // Joins the two figures that have the Shoot flag: the soldier at index 2 and the robot at index
  // 3 both stand at x = 0.
  list.lines.push_back({{Vec3(0.f, 0.95f, -0.6f), Vec3(0.f, 0.6f, 2.4f)}, 0.06f, 0.06f, {1.f, 0.9f, 0.3f, 1.f}});
  draw::ParticleBurst burst;
  burst.origin = {-2.9f, 0.3f, 5.2f};
  // A fixed age, so the burst looks the same whatever --time says.
  burst.age = 0.25f;
  list.particles.push_back(burst);

  // Sprites in a strip, text at a few sizes.
  const char* sprites[] = {"circle", "ring",  "rounded", "robot_icon", "skull", "arrow",   "star",  "plus",
                           "minus",  "times", "divide",  "bolt",       "mine",  "soldier", "block", "check"};
  list.ui.push_back(draw::UiRect{{10.f, 770.f}, {520.f, 130.f}, {0.05f, 0.08f, 0.2f, 0.6f}, 18.f});
  // Two rows of eight, and the 16 must match the entries in sprites. The last one, i = 15, starts
  // at (456, 840) and ends at (510, 894), just inside the panel, so a third row would need a
  // taller one.
  for (int i = 0; i < 16; ++i) {
    float x = 22.f + 62.f * static_cast<float>(i % 8), y = 778.f + 62.f * static_cast<float>(i / 8);
    list.ui.push_back(draw::UiImage{sprites[i], {x, y}, {54.f, 54.f}, Vec4(1.f, 0.85f, 0.3f, 1.f)});
  }
  list.ui.push_back(
      draw::UiText{"Small 14 px text, still crisp", {270.f, 920.f}, 14.f, Vec4(1.f), draw::Align::Centre, 0.f, {}});
  list.ui.push_back(draw::UiText{
      "YOU WIN!", {270.f, 70.f}, 64.f, {1.f, 0.85f, 0.2f, 1.f}, draw::Align::Centre, 0.1f, {0.45f, 0.2f, 0.f, 1.f}});
  list.ui.push_back(draw::UiText{
      "right-aligned 22 px", {525.f, 130.f}, 22.f, Vec4(1.f), draw::Align::Right, 0.08f, {0.f, 0.f, 0.f, 0.7f}});
  list.ui.push_back(draw::UiText{
      "half-faded 22 px", {15.f, 130.f}, 22.f, {1.f, 1.f, 1.f, 0.5f}, draw::Align::Left, 0.08f, {0.f, 0.f, 0.f, 0.7f}});
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the word after the option and moves i past it, so that the loop doesn't read the value
    // as an option itself. It ends the program if there is none.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    // Options take effect from left to right, so a --lod-distance after --no-lod turns that level
    // on again. atoi and atof read text that isn't a number as 0.
    if (a == "--robots")
      opt.robots.push_back(std::atoi(next()));
    else if (a == "--frames")
      opt.frames = std::max(1, std::atoi(next()));
    else if (a == "--screenshot")
      opt.screenshot = next();
    else if (a == "--lod-distance")
      opt.lodDistance = static_cast<float>(std::atof(next()));
    else if (a == "--far-distance")
      opt.farDistance = static_cast<float>(std::atof(next()));
    else if (a == "--no-lod")
      opt.lodDistance = opt.farDistance = 0.f;
    else if (a == "--no-shadows")
      opt.shadows = false;
    else if (a == "--es")
      opt.gles = true;
    else if (a == "--close")
      opt.close = true;
    else if (a == "--still")
      opt.still = true;
    else if (a == "--showcase")
      opt.showcase = true;
    else if (a == "--shadow-size")
      opt.shadowSize = std::atoi(next());
    else if (a == "--shadow-radius")
      opt.shadowRadius = static_cast<float>(std::atof(next()));
    else if (a == "--time")
      opt.time = static_cast<float>(std::atof(next()));
    else {
      // A bad command line ends with status 2, failures later on with 1.
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (opt.robots.empty()) opt.robots = {1000, 5000};

  // Declared before the renderer so that it is destroyed after it: the renderer is set up on this
  // window and must not outlive it.
  Window window;
  if (Result<> opened = window.open(540, 960, false, "botmarch render bench", opt.gles); !opened) {
    std::fprintf(stderr, "bench_render_robots: %s\n", opened.message().c_str());
    return 1;
  }
  Renderer renderer;
  // The size is set before init, so that it is known when the renderer sets itself up.
  if (opt.shadowSize > 0) renderer.setShadowMapSize(opt.shadowSize);
  if (Result<> ready = renderer.init(window); !ready) {
    std::fprintf(stderr, "bench_render_robots: %s\n", ready.message().c_str());
    return 1;
  }
  Models models;
  if (!loadModels(renderer, models)) return 1;
  // Models keeps only the robot's definition, so the soldier's is read again here for the
  // showcase, which poses soldiers too.
  Result<ModelDef> soldierDef = loadModelFile(std::string(BOTMARCH_CONTENT_DIR) + "/models/soldier.json");
  // The view ends at 400 m, beyond which fog hides everything.
  const float length = 420.f;
  int ground = renderer.registerMesh(buildGround(length));
  int road = renderer.registerMesh(buildRoad(length));

  std::printf("context %s on %s, window %dx%d, vsync %s, anti-aliasing %s\n", window.gles() ? "GLES" : "GL core",
              window.driver().c_str(), window.width(), window.height(), window.vsync() ? "on" : "off",
              renderer.antiAliasingName().c_str());
  draw::DrawList list;
  std::vector<InputEvent> events;
  // The showcase replaces the measurement: one frame is drawn and written to a file, and --robots
  // and --frames have no effect.
  if (opt.showcase) {
    buildShowcase(list, models, *soldierDef, ground, road, opt.time);
    renderer.draw(list);
    Result<> written = renderer.writePng(opt.screenshot.empty() ? "showcase.png" : opt.screenshot);
    if (!written) std::fprintf(stderr, "bench_render_robots: %s\n", written.message().c_str());
    return written ? 0 : 1;
  }
  for (int n : opt.robots) {
    // Warm up (shader variants, buffer growth, the rasteriser's threads), then measure.
    for (int f = 0; f < 60; ++f) {
      // The clock moves by a fixed 1/60 s per frame rather than by real time, so a slow machine
      // draws the same sequence of scenes as a fast one.
      buildScene(list, models, ground, road, n, opt.time + static_cast<float>(f) / 60.f, opt);
      renderer.draw(list);
      window.swap();
    }
    double drawSeconds = 0.0;
    const double start = Window::now(), cpuStart = cpuSeconds();
    for (int f = 0; f < opt.frames; ++f) {
      // Polling is part of each measured frame, but what it returns isn't used. Clearing keeps the
      // list from growing.
      events.clear();
      window.poll(events);
      buildScene(list, models, ground, road, n, opt.time + static_cast<float>(f) / 60.f, opt);
      // Only draw() is timed here. Building the list, polling and swapping count towards the
      // elapsed time but not towards this figure.
      double t0 = Window::now();
      renderer.draw(list);
      drawSeconds += Window::now() - t0;
      window.swap();
    }
    const double elapsed = Window::now() - start, cpu = cpuSeconds() - cpuStart;
    const RenderStats& s = renderer.stats();
    // For example, 120 frames in 2 s are 60 fps and 16.67 ms a frame. CPU time adds up over
    // threads, so 3 s of it gives 25 ms, more than the frame itself took. --frames is held to at
    // least 1, so the divisions are never by zero.
    std::printf(
        "robots %5d: %6.1f fps (%5.2f ms a frame, draw() %5.2f ms, CPU %5.2f ms in all threads), "
        "%d draw calls, %lld triangles, %d models in view (%d low detail), %d instances, %d in "
        "the shadow pass\n",
        n, opt.frames / elapsed, 1000.0 * elapsed / opt.frames, 1000.0 * drawSeconds / opt.frames,
        1000.0 * cpu / opt.frames, s.drawCalls, static_cast<long long>(s.triangles), s.modelsDrawn, s.modelsLowDetail,
        s.instances, s.shadowInstances);
    // Shows each count's result as soon as it is ready, even when the output goes to a pipe or a
    // file.
    std::fflush(stdout);
  }
  if (!opt.screenshot.empty()) {
    // Drawn afresh at the starting time, so the picture doesn't depend on how many frames were
    // measured. It is written before any further swap.
    buildScene(list, models, ground, road, opt.robots.back(), opt.time, opt);
    renderer.draw(list);
    // Started after draw(), so the time printed covers writePng alone.
    const double t0 = Window::now();
    if (Result<> written = renderer.writePng(opt.screenshot); !written) {
      std::fprintf(stderr, "bench_render_robots: %s\n", written.message().c_str());
      return 1;
    }
    std::printf("wrote %s in %.3f s\n", opt.screenshot.c_str(), Window::now() - t0);
  }
  return 0;
}
