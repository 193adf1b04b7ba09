/*
 * Turns the scene into one frame's draw list. build() empties the list, copies the camera, walks
 * the drawables in hierarchy order and hands each to the code for its kind, which appends items;
 * canvases are held back, sorted and added last. Models and road meshes are registered with the
 * renderer when first met and their ids kept, so the renderer has to be initialised before the
 * first build(). Pose states last across frames, one per animator slot, while poseCache_ holds
 * indices into the current list and starts empty each frame. buttonAt() stands apart and searches
 * the live scene for the button under a pixel.
 */
#include "platform/render/scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/input.h"

namespace bm {
namespace {

Vec3 rgb(const Vec4& c) { return Vec3(c.x, c.y, c.z); }
/// How light a colour looks, 0 (black) to 1 (white).
float luminance(const Vec4& c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// Distances from the camera at which models switch to their cheaper versions.
constexpr float kLowDetailDistance = 30.f;
constexpr float kFarDistance = 90.f;
// A posed model that moves over the ground faster than this (units per second) walks.
constexpr float kWalkSpeed = 0.5f;

// The search starts at the object itself and climbs, so the nearest Animator wins over one further
// up. On null, addRenderer leaves the instance's pose untouched.
Animator* animatorFor(SceneObject* o) {
  for (SceneObject* a = o; a; a = a->parent())
    if (auto* an = a->getComponent<Animator>()) return an;
  return nullptr;
}

}  // namespace

// A type's place in the table is the number its entries carry in Entry::kind, and kinds_ turns
// that number back into a Kind. The two differ because two types share Kind::Renderer: Light is at
// place 7, while Kind::Light is 6.
std::vector<const TypeInfo*> SceneView::drawableTypes(std::vector<Kind>& kinds) {
  auto& r = ComponentRegistry::instance();
  const std::pair<const TypeInfo*, Kind> table[] = {
      {&r.ensure<MeshRenderer>(), Kind::Renderer}, {&r.ensure<SkinnedMeshRenderer>(), Kind::Renderer},
      {&r.ensure<LineRenderer>(), Kind::Line},     {&r.ensure<Effect>(), Kind::Effect},
      {&r.ensure<WorldImage>(), Kind::Image},      {&r.ensure<WorldText>(), Kind::Text},
      {&r.ensure<TrackPath>(), Kind::Track},       {&r.ensure<Light>(), Kind::Light},
      {&r.ensure<Canvas>(), Kind::Canvas}};
  std::vector<const TypeInfo*> types;
  for (const auto& [type, kind] : table) {
    types.push_back(type);
    kinds.push_back(kind);
  }
  return types;
}

// Initialising drawables_ fills kinds_ as a side effect. Members are made in the order the class
// declares them, so kinds_ must stay declared before drawables_; otherwise it would be filled
// before it was constructed.
SceneView::SceneView(Renderer& renderer, const Project& project)
    : renderer_(renderer), modelDir_(project.resolve(project.modelDir)), drawables_(drawableTypes(kinds_)) {}

void SceneView::addImage(WorldImage& im, draw::DrawList& out) {
  if (im.sprite.empty()) return;  // nothing to show yet
  if (!renderer_.hasSprite(im.sprite)) {
    // insert() reports true only for a name not yet in the set, so a missing sprite costs one line
    // of output, not one a frame. A second object with the same missing name stays silent.
    if (unknownSprites_.insert(im.sprite).second)
      std::fprintf(stderr, "botmarch: WorldImage on \"%s\": unknown sprite \"%s\" (drawn as nothing)\n",
                   im.object()->path().c_str(), im.sprite.c_str());
    return;
  }
  draw::WorldImage w;
  w.sprite = im.sprite;
  w.position = im.object()->position();
  w.size = im.worldSize();
  w.colour = im.color;
  w.faceCamera = im.faceCamera;
  w.rotation = im.object()->rotation();
  out.images.push_back(std::move(w));
}

// Entries are found by name alone: the definition behind the reference is read the first time the
// name is met, and later references with that name get the stored entry.
const SceneView::ModelEntry* SceneView::model(const ModelRef& ref) {
  if (!ref) return nullptr;  // no model: the level loader refuses that, game code may leave it so
  auto it = models_.find(ref.name);
  if (it != models_.end()) return it->second.id >= 0 ? &it->second : nullptr;
  return &addModel(ref.name, *ref.def);
}

const SceneView::ModelEntry* SceneView::variant(const std::string& name) {
  auto it = models_.find(name);
  if (it != models_.end()) return it->second.id >= 0 ? &it->second : nullptr;
  // Variants are optional: one that is there but cannot be read is told once and not drawn.
  Result<ModelDef> r = loadModelFile(modelDir_ + "/" + name + ".json");
  if (!r.ok()) {
    std::fprintf(stderr, "botmarch: %s\n", r.message().c_str());
    // The empty entry has id -1, which marks the name as failed: later lookups return null without
    // reading the file or warning again.
    models_[name] = ModelEntry{};
    return nullptr;
  }
  return &addModel(name, *r);
}

// Registers the model, then looks for its cheaper variants, which come back through here by way of
// variant(). The suffix test ends that recursion: "robot" looks for "robot_low" and "robot_far",
// but "robot_low" looks for nothing further.
const SceneView::ModelEntry& SceneView::addModel(const std::string& name, const ModelDef& def) {
  ModelEntry e;
  e.def = def;
  e.id = renderer_.registerModel(e.def);
  // Distant robots use the low-detail model when there is one.
  bool isVariant = name.size() > 4 && (name.ends_with("_low") || name.ends_with("_far"));
  // The file is looked for first because variant() prints a message for each failed load, and
  // having no variant is normal.
  if (!isVariant && std::filesystem::exists(modelDir_ + "/" + name + "_low.json"))
    if (const ModelEntry* low = variant(name + "_low")) e.lod = low->id;
  if (!isVariant && std::filesystem::exists(modelDir_ + "/" + name + "_far.json"))
    if (const ModelEntry* far = variant(name + "_far")) e.far = far->id;
  // A std::map keeps its entries in place when others are added, so the references and pointers
  // handed out here stay good while more models are registered.
  auto& slot = models_[name];
  slot = std::move(e);
  return slot;
}

void SceneView::addRenderer(MeshRenderer& r, Animator* an, draw::DrawList& out, float dt) {
  const ModelEntry* m = model(r.model);
  if (!m) return;
  draw::ModelInstance inst;
  inst.model = m->id;
  inst.world = r.object()->localToWorld();
  // Every slot gets a colour: a slot past the end of the materials, or with a null material, is
  // white. With two materials, slots 0 and 1 take theirs and the rest are white; materials from
  // kMaxSlots on are ignored.
  for (size_t i = 0; i < draw::kMaxSlots; ++i)
    inst.colours[i] = i < r.materials.size() && r.materials[i] ? r.materials[i]->color : Vec4(1.f);
  inst.castShadow = r.castShadows;
  inst.lodModel = m->lod;
  inst.lodDistance = m->lod >= 0 ? kLowDetailDistance : 0.f;
  inst.farModel = m->far;
  inst.farDistance = m->far >= 0 ? kFarDistance : 0.f;
  if (an) {
    PoseSlot& ps = poses_[an->slot()];
    // Another generation means that a different animator now holds this slot. It starts from a
    // fresh state, or it would inherit the former one's weights and death time.
    if (ps.generation != an->generation()) {
      ps = PoseSlot{};
      ps.generation = an->generation();
    }
    // Walking is not a flag of its own: a posed model walks while it moves over the ground.
    Vec3 at = r.object()->position();
    // The first sighting has no earlier position to compare with, and a dt of zero (a paused game)
    // would divide by zero. In both cases the walking flag keeps its value.
    if (ps.seen && dt > 0.f) {
      // Height is left out, so rising or falling on the spot is not walking. With dt 0.02, a step
      // of 0.02 units is 1 unit per second and walks; a step of 0.005 is 0.25 and stands.
      Vec2 step(at.x - ps.lastPosition.x, at.z - ps.lastPosition.z);
      ps.state.walking = glm::length(step) / dt > kWalkSpeed;
    }
    // Stored even when dt is zero, so that a move made during a pause is not taken for a huge step
    // in the next running frame.
    ps.lastPosition = at;
    ps.seen = true;
    // The animator's speed scales the pose's clock alone; the walking test above uses the plain
    // dt.
    advancePose(ps.state, an->flags, dt * an->speed);
    // Instances whose pose rounds to the same state share one set of part matrices.
    std::array<int, kPoseCount> w{};
    // Weights are rounded to sixteenths and the death time to thirtieths of a second: weights 0.5
    // and 0.52 both become 8, death times 0.4 and 0.41 both 12. The first instance with a given
    // key supplies the matrices for the others, so coarser steps share more but make poses jump
    // visibly.
    for (int i = 0; i < kPoseCount; ++i) w[i] = static_cast<int>(std::lround(ps.state.weight[i] * 16.f));
    int death = static_cast<int>(std::lround(ps.state.deathTime * 30.f));
    auto key = std::make_tuple(m->id, w, death, ps.state.walking ? 1 : 0);
    auto found = poseCache_.find(key);
    if (found != poseCache_.end()) {
      inst.pose = found->second;
    } else {
      std::vector<Mat4> parts;
      // The time is the global one, the same for every instance. A clock per robot would have to
      // be part of the key, and few poses would then be shared.
      evaluatePose(m->def, ps.state, static_cast<float>(Time::time()), parts);
      // The pose is the index of its first matrix in the shared array. If the first pose of a
      // frame gives ten matrices, its index is 0 and the next new pose gets 10.
      inst.pose = static_cast<int>(out.poseMatrices.size());
      out.poseMatrices.insert(out.poseMatrices.end(), parts.begin(), parts.end());
      poseCache_[key] = inst.pose;
    }
    // Dying robots keep their rest-pose low-detail model from hiding the fall.
    if (ps.state.deathTime > 0.f) inst.lodModel = inst.farModel = -1;
  }
  out.models.push_back(inst);
}

// The mesh is built once per track component, named by slot and generation, and each later frame
// adds just an instance of it. Path, width and colours are read at that one time.
void SceneView::addRoad(TrackPath& t, draw::DrawList& out) {
  auto key = std::make_pair(t.slot(), t.generation());
  auto it = roads_.find(key);
  if (it == roads_.end()) {
    const PathData& p = t.path();
    MeshData mesh;
    float len = p.length();
    // About one section per unit of length, and at least two: a path of 37.8 gives 37 sections of
    // about 1.02 units, one of 0.5 gives two.
    int steps = std::max(2, static_cast<int>(len / 1.f));
    float half = t.roadWidth * 0.5f;
    // Road, then a white edge line on each side, as three strips.
    struct Strip {
      float from, to, lift;
      Vec4 colour;
    };
    // Offsets run sideways from the path's centre line, lifts along its up direction. A road 6
    // wide covers -3 to 3, with edge lines from -3.35 to -3 and from 3 to 3.35.
    const Strip strips[] = {{-half, half, 0.02f, t.roadColor},
                            {-half - 0.35f, -half, 0.03f, t.edgeColor},
                            {half, half + 0.35f, 0.03f, t.edgeColor}};
    for (const Strip& s : strips) {
      // Indices count through the whole mesh, so each strip has to start from the number of
      // vertices already there.
      uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
      // One row more than there are sections, since each section needs a row at both ends.
      for (int i = 0; i <= steps; ++i) {
        float d = len * static_cast<float>(i) / static_cast<float>(steps);
        Vec3 c = p.pointAtDistance(d, EndOfPath::Stop);
        Quat q = p.rotationAtDistance(d, EndOfPath::Stop);
        Vec3 right = q * kRight;
        Vec3 up = q * kUp;
        mesh.vertices.push_back({c + right * s.from + up * s.lift, up, s.colour});
        mesh.vertices.push_back({c + right * s.to + up * s.lift, up, s.colour});
      }
      for (int i = 0; i < steps; ++i) {
        // Each row holds two vertices, so section i uses a and a + 1 from its own row and a + 2
        // and a + 3 from the next. With two sections a strip has six vertices, and the second
        // strip's first section starts at 6.
        uint32_t a = base + static_cast<uint32_t>(i) * 2;
        // Wound so that the face points up (+y).
        mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
      }
    }
    it = roads_.emplace(key, renderer_.registerMesh(mesh)).first;
  }
  draw::MeshInstance inst;
  inst.mesh = it->second;
  out.meshes.push_back(inst);
}

// Adds an object's own items before its children's, so children cover their parent and later
// siblings cover earlier ones. An inactive object ends the descent for everything below it. Image
// and text need a UiRect on the same object.
void SceneView::addUi(SceneObject& o, draw::DrawList& out, float scale) {
  if (!o.activeInHierarchy()) return;
  if (&o == backdrop_) out.ui.push_back(draw::UiRect{{0.f, 0.f}, out.viewport, backdropColour_});
  if (auto* rect = o.getComponent<UiRect>()) {
    ScreenRect r = rect->screenRect();
    if (auto* img = o.getComponent<UiImage>(); img && img->enabled()) {
      // Panels and rounded buttons are drawn as rounded rectangles, sharp at any size.
      if (img->sprite.empty() || img->sprite == "panel") {
        out.ui.push_back(draw::UiRect{r.min, r.size(), img->color, 18.f * scale});
      } else if (img->sprite == "rounded") {
        // The corner radius is 0.3 of the shorter side, capped at 32 canvas units. At scale 1 a
        // 200 by 80 button gets 24, and a 400 by 200 one gets 32 instead of 60.
        out.ui.push_back(
            draw::UiRect{r.min, r.size(), img->color, std::min(std::min(r.size().x, r.size().y) * 0.3f, 32.f * scale)});
      } else {
        out.ui.push_back(draw::UiImage{img->sprite, r.min, r.size(), img->color});
      }
    }
    if (auto* text = o.getComponent<UiText>(); text && text->enabled()) {
      draw::UiText t;
      t.text = text->text;
      t.size = text->fontSize * scale;
      t.colour = text->color;
      t.align = text->alignment == TextAlign::Left    ? draw::Align::Left
                : text->alignment == TextAlign::Right ? draw::Align::Right
                                                      : draw::Align::Centre;
      // x is the edge the text is aligned to, or the middle for centred text, so it must be chosen
      // by the same alignment as t.align.
      t.position = {text->alignment == TextAlign::Left    ? r.min.x
                    : text->alignment == TextAlign::Right ? r.max.x
                                                          : r.center().x,
                    r.center().y};
      // A dark outline only round light text: round dark text it showed as a grey halo. Light
      // text takes a firm outline and a soft shadow under it, so that it reads over snow too.
      if (luminance(t.colour) > 0.4f) {
        t.outline = 0.1f;
        t.outlineColour = {0.f, 0.f, 0.f, 0.7f};  // the renderer fades it with the text
        // Copied after the outline is set, so it has the same shape, and pushed before the text,
        // so it lies beneath. At 50 pixels it is offset by 3. Its opacity follows the text's, so
        // both fade together.
        draw::UiText shadow = t;
        shadow.position.y += t.size * 0.06f;
        shadow.colour = {0.f, 0.f, 0.f, 0.35f * t.colour.w};
        shadow.outlineColour = {0.f, 0.f, 0.f, 0.35f};
        out.ui.push_back(std::move(shadow));
      }
      out.ui.push_back(t);
    }
  }
  if (auto* js = o.getComponent<FloatingJoystick>(); js && js->enabled() && joystickTouch_) {
    const InputState& in = Input::state();
    float radius = js->radius * scale;
    Vec2 c = in.pointerDownPosition;
    // The base stays where the pointer went down and the knob follows it sideways alone. With a
    // radius of 100, a pointer 150 to the right puts the knob at 100.
    Vec2 knob = c + Vec2(std::clamp(in.pointerPosition.x - c.x, -radius, radius), 0.f);
    out.ui.push_back(draw::UiImage{"circle", c - Vec2(radius * 1.25f), Vec2(radius * 2.5f), {0.f, 0.f, 0.f, 0.18f}});
    out.ui.push_back(draw::UiImage{"ring", c - Vec2(radius * 1.25f), Vec2(radius * 2.5f), {1.f, 1.f, 1.f, 0.6f}});
    out.ui.push_back(draw::UiImage{"circle", knob - Vec2(radius * 0.55f), Vec2(radius * 1.1f), {1.f, 1.f, 1.f, 0.9f}});
  }
  for (auto* ch : o.children()) addUi(*ch, out, scale);
}

void SceneView::addCanvas(Canvas& c, draw::DrawList& out) { addUi(*c.object(), out, c.scale()); }

void SceneView::build(Engine& engine, draw::DrawList& out, float dt) {
  out.clearItems();
  // The cached values index one frame's matrices; kept longer, they would point at other poses in
  // the new list.
  poseCache_.clear();
  out.viewport = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  if (Camera* cam = Camera::main()) {
    out.camera.position = cam->object()->position();
    out.camera.rotation = cam->object()->rotation();
    out.camera.fovY = cam->fieldOfView;
    out.camera.nearPlane = cam->nearClip;
    out.camera.farPlane = cam->farClip;
    out.sky.clear = cam->clearColor;
  }
  bool lit = false;
  std::vector<Canvas*> canvases;
  const std::vector<HierarchyOrder::Entry>& drawables = drawables_.of(engine);
  if (animatorsOf_ != drawables_.rebuilds()) {
    animatorsOf_ = drawables_.rebuilds();
    // One place per drawable, null for those that are not renderers, so the loop below can use the
    // same index for both arrays.
    animators_.assign(drawables.size(), nullptr);
    for (size_t i = 0; i < drawables.size(); ++i)
      if (kinds_[drawables[i].kind] == Kind::Renderer) animators_[i] = animatorFor(drawables[i].component->object());
  }
  for (size_t i = 0; i < drawables.size(); ++i) {
    Component* c = drawables[i].component;
    SceneObject& o = *c->object();
    // Skipped objects do not reach addRenderer, so a hidden robot's pose stands still until it is
    // shown again.
    if (!o.activeInHierarchy() || !c->enabled()) continue;
    switch (kinds_[drawables[i].kind]) {
      case Kind::Renderer:
        addRenderer(static_cast<MeshRenderer&>(*c), animators_[i], out, dt);
        break;
      case Kind::Line: {
        auto* l = static_cast<LineRenderer*>(c);
        if (l->positions.size() < 2) break;
        draw::Line line;
        for (auto& p : l->positions) line.points.push_back(l->useWorldSpace ? p : o.transformPoint(p));
        line.startWidth = l->startWidth;
        line.endWidth = l->endWidth;
        line.colour = l->color;
        out.lines.push_back(std::move(line));
        break;
      }
      case Kind::Effect: {
        auto* e = static_cast<Effect*>(c);
        std::optional<float> age = e->burstAge(Time::time());
        if (!age) break;  // a burst that played once and is over
        draw::ParticleBurst b;
        b.origin = o.position();
        b.colour = e->color;
        b.age = *age;
        // The seed depends on the slot alone, so it is the same in every frame of a burst and just
        // the age changes. The multiplier is odd, so different slots give different seeds.
        b.seed = e->slot() * 2654435761u + 1u;
        b.count = e->count;
        b.speed = e->speed;
        b.size = e->size;
        b.lifetime = e->lifetime;
        out.particles.push_back(b);
        break;
      }
      case Kind::Image:
        addImage(static_cast<WorldImage&>(*c), out);
        break;
      case Kind::Text: {
        auto* t = static_cast<WorldText*>(c);
        draw::WorldText w;
        w.position = o.position();
        w.text = t->text;
        w.size = t->fontSize;
        w.sizeInPixels = false;
        w.colour = t->color;
        w.outline = t->outline ? 0.08f : 0.f;
        w.faceCamera = t->faceCamera;
        w.rotation = o.rotation();
        out.texts.push_back(std::move(w));
        break;
      }
      case Kind::Track:
        addRoad(static_cast<TrackPath&>(*c), out);
        break;
      case Kind::Light: {
        // The first active, enabled light in hierarchy order lights the scene; later ones are
        // ignored. Intensity scales its colour but not the ambient part.
        if (lit) break;
        auto* li = static_cast<Light*>(c);
        lit = true;
        out.light.direction = o.forward();
        out.light.colour = rgb(li->color) * li->intensity;
        out.light.ambient = rgb(li->ambient);
        out.light.shadows = li->shadows;
        break;
      }
      case Kind::Canvas:
        canvases.push_back(static_cast<Canvas*>(c));
        break;
    }
  }
  // Shadows cover the area the camera looks at.
  Vec3 fwd = out.camera.rotation * kForward;
  // A point 14 units ahead of the camera, then dropped to height 0. A camera looking straight down
  // gets the ground point right below it.
  out.light.shadowFocus = out.camera.position + fwd * 14.f;
  out.light.shadowFocus.y = 0.f;
  // Higher sort orders come later and so on top. The sort must be stable, so that canvases with
  // equal orders keep their hierarchy order from frame to frame.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (Canvas* c : canvases) addCanvas(*c, out);
}

// The walk goes on to its end, each match replacing the one before. Disabled and non-interactable
// buttons are passed over, so a press on one can reach another button at the same pixel.
UiButton* SceneView::buttonAt(Engine& engine, const Vec2& pixel) const {
  UiButton* hit = nullptr;  // the last one drawn is on top
  engine.forEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    auto* b = o.getComponent<UiButton>();
    auto* r = o.getComponent<UiRect>();
    if (b && r && b->enabled() && b->interactable && r->screenRect().contains(pixel)) hit = b;
  });
  return hit;
}

}  // namespace bm
