/*
 * Builds, checks and runs an arithmetic gate, from loading until it has faded out. Creation picks
 * the icon and text colour and fills a hidden stock of robots; the start then writes the sign and
 * number. When the army enters the gate's trigger, PlayerRobot::passGate drives the rest: a
 * level-object gate gets DoOperation, while a robot gate gets CloseOther and then hands its value
 * and GetOperation's string to the army. Both kinds play PlaneAnim, which the army runs as its own
 * routine, so it must cope with the gate disappearing in mid-fade. The stock list is shared with
 * the army, whose growth takes robots from its front.
 */
#include "gates/increaser_decreaser.h"

#include <cassert>

#include "army/player_robot.h"
#include "platform/engine.h"
#include "platform/physics/physics.h"
#include "units/single_robot_controller.h"

namespace bm {

const std::vector<std::pair<IncreaserDecreaser::Operations, const char*>>&
EnumNames<IncreaserDecreaser::Operations>::names() {
  using O = IncreaserDecreaser::Operations;
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // spellings match the strings GetOperation returns.
  static const std::vector<std::pair<O, const char*>> n = {{O::multiplication, "multiplication"},
                                                           {O::division, "division"},
                                                           {O::addition, "addition"},
                                                           {O::subtraction, "subtraction"}};
  return n;
}

const std::vector<std::pair<IncreaserDecreaser::TargetSprites, const char*>>&
EnumNames<IncreaserDecreaser::TargetSprites>::names() {
  using S = IncreaserDecreaser::TargetSprites;
  static const std::vector<std::pair<S, const char*>> n = {{S::dogBotIncrease, "dogBotIncrease"},
                                                           {S::dogBotDecrease, "dogBotDecrease"},
                                                           {S::laser, "laser"},
                                                           {S::mine, "mine"},
                                                           {S::obstacle, "obstacle"},
                                                           {S::Soldier, "Soldier"}};
  return n;
}

void IncreaserDecreaser::describe(FieldList<IncreaserDecreaser>& f) {
  // Speed must be above 0 because PlaneAnim's loop advances by it: at 0 neither the alphas nor the
  // icon would change and the fade would never end. The range of panelSlot is just a first bound;
  // check compares it with the panel's real material count.
  f.field("operation", &IncreaserDecreaser::operation)
      .field("value", &IncreaserDecreaser::value, inRange(-kMaxValue, kMaxValue))
      .field("isTargetRobots", &IncreaserDecreaser::isTargetRobots)
      .field("speed", &IncreaserDecreaser::speed, above(0))
      .field("targetSprite", &IncreaserDecreaser::targetSprite)
      .field("increaseObjects", &IncreaserDecreaser::increaseObjects)
      .field("decreaseObjects", &IncreaserDecreaser::decreaseObjects)
      .field("increaseColor", &IncreaserDecreaser::increaseColor)
      .field("decreaseColor", &IncreaserDecreaser::decreaseColor)
      .field("robot", &IncreaserDecreaser::robot)
      .field("sprite", &IncreaserDecreaser::sprite)
      .field("robots", &IncreaserDecreaser::robots)
      .field("text", &IncreaserDecreaser::text)
      .field("_skinnedMesh", &IncreaserDecreaser::_skinnedMesh)
      .field("sprites", &IncreaserDecreaser::sprites)
      .field("other", &IncreaserDecreaser::other)
      .field("robotMaterials", &IncreaserDecreaser::robotMaterials)
      .field("panelSlot", &IncreaserDecreaser::panelSlot, inRange(0, 3))
      .operation("DoOperation", &IncreaserDecreaser::DoOperation)
      .operation("CloseOther", &IncreaserDecreaser::CloseOther)
      .validate(&IncreaserDecreaser::check);
}

// Returns the first broken rule it meets, naming the offending value, and an empty result when all
// hold. Null stock entries pass, since growth skips them.
Result<> IncreaserDecreaser::check() const {
  // Growth moves stock robots into the army's rows; a row is never a robot (see
  // RowRobotController::check), so a robot can never be moved under itself.
  for (size_t i = 0; i < robots.size(); ++i)
    if (const SceneObject* r = robots[i]; r && !r->getComponent<SingleRobotController>())
      return refusal("robots[" + std::to_string(i) + "] (" + r->name() +
                     ") has no SingleRobotController: the stock holds robots");
  if (operation == Operations::division && value < 1)
    return refusal("a division gate needs a value of at least 1, got " + std::to_string(value));
  // The cast to an unsigned type lets one comparison catch both ends: a negative enum value turns
  // into a huge index and is refused as well.
  const auto icon = static_cast<size_t>(targetSprite);
  if (icon >= sprites.size())
    return refusal("targetSprite " + std::to_string(icon) + " has no icon in sprites (" +
                   std::to_string(sprites.size()) + " given)");
  if (isTargetRobots && !other)
    return refusal("a robot gate needs \"other\", the collider of the other gate of its wall");
  if (MeshRenderer* panel = _skinnedMesh; panel && static_cast<size_t>(panelSlot) >= panel->materials.size())
    return refusal("panelSlot " + std::to_string(panelSlot) + " is not a material of _skinnedMesh (" +
                   std::to_string(panel->materials.size()) + " given)");
  return {};
}

bool IncreaserDecreaser::isIncreasing() const {
  return operation == Operations::multiplication || operation == Operations::addition;
}

// The two kinds of gate judge an operation in opposite ways: "+5" on a robot gate is good because
// the army grows, while on a level-object gate it switches objects on and counts as bad. An
// operation outside the four is good on neither.
bool IncreaserDecreaser::isGoodForPlayer() const {
  const bool decreasing = operation == Operations::division || operation == Operations::subtraction;
  return isTargetRobots ? isIncreasing() : decreasing;
}

SceneObject* IncreaserDecreaser::stockHolder() const {
  SceneObject* o = object();
  return o->childCount() > 0 ? o->child(0) : nullptr;
}

// ---- creation --------------------------------------------------------------------------------

void IncreaserDecreaser::onCreate() {
  // A level that loads has an icon for targetSprite (check); a gate made at run time without
  // one stays as it was made, as the rest of its creation needs the icon first.
  const auto icon = static_cast<size_t>(targetSprite);
  if (icon >= sprites.size()) return;
  if (WorldImage* image = sprite) image->sprite = sprites[icon];
  // The alpha of the chosen colour is also where the text's fade begins; a colour with alpha 0
  // counts as faded from the outset.
  if (WorldText* label = text) label->color = isGoodForPlayer() ? increaseColor : decreaseColor;
  buildStock();
}

// Fills the stock that growth empties before it makes robots from the army's own template. An
// addition of 5 stocks 5. A "x3" gate stocks 100: an army of 40 needs 80 of them, while one of 60
// needs 120, so the last 20 come from that template. Without a robot template or a holder the
// stock gains nothing.
void IncreaserDecreaser::buildStock() {
  SceneObject* holder = stockHolder();
  const int count = operation == Operations::addition ? (value > 0 ? value : 0) : kStockSize;
  if (robot && holder) {
    Engine& e = object()->engine();
    for (int i = 0; i < count; ++i) {
      SceneObject* r = e.instantiate(robot, holder->position(), Quat(1.f, 0.f, 0.f, 0.f));
      // Found the way the army finds its robots' bodies (the robot unit's named renderer,
      // else the first one in the robot's tree), so the stock looks as the level says.
      giveRobotMaterials(*r, robotMaterials);
      r->setEulerAngles({9.f, 106.f, 0.f});
      r->setPosition(holder->position());
      r->setLocalScale({0.35f, 0.35f, 0.35f});
      robots.emplace_back(r);
      r->setParent(holder);
    }
  }
  // Hides the whole stock at once through its parent; NewAddRobot activates the holder again when
  // growth begins.
  if (holder) holder->setActive(false);
}

std::string IncreaserDecreaser::label() const {
  const char* sign = nullptr;
  switch (operation) {
    case Operations::multiplication:
      sign = "x";
      break;
    case Operations::division:
      sign = "/";
      break;
    case Operations::addition:
      sign = "+";
      break;
    case Operations::subtraction:
      sign = "-";
      break;
  }
  return sign ? sign + std::to_string(value) : "";
}

void IncreaserDecreaser::onStart() {
  WorldText* shown = text;
  if (!shown) return;
  // An empty label leaves the text the level gave.
  if (std::string l = label(); !l.empty()) shown->text = l;
}

// ---- what the army calls ------------------------------------------------------------------------

std::string IncreaserDecreaser::GetOperation() const {
  // PlayerRobot::passGate and NewAddRobot compare these strings literally, so a changed spelling
  // here would send the gate down another branch there.
  switch (operation) {
    case Operations::multiplication:
      return "multiplication";
    case Operations::division:
      return "division";
    case Operations::addition:
      return "addition";
    case Operations::subtraction:
      break;
  }
  return "subtraction";
}

void IncreaserDecreaser::DoOperation() {
  if (isIncreasing()) {
    for (auto& o : increaseObjects)
      if (SceneObject* s = o) s->setActive(true);
  } else {
    for (auto& o : decreaseObjects)
      if (SceneObject* s = o) s->setActive(false);
  }
}

// Called for robot gates alone; passGate disables the entered gate's own collider itself.
void IncreaserDecreaser::CloseOther() {
  if (Collider* c = other) c->setEnabled(false);
}

Routine IncreaserDecreaser::PlaneAnim() {
  // Runs on the army controller; the reference guards against the gate going first.
  Ref<IncreaserDecreaser> self(this);
  MeshRenderer* panelRenderer = _skinnedMesh;
  // Held here, so the fade works on the copy it took even if the renderer's list changes.
  MaterialRef panel;
  // ownMaterial has to come before the slot is read, so that the reference taken is the renderer's
  // own copy and not the shared material. If it fails, panel stays null and the fade goes on
  // without it.
  if (panelRenderer && panelRenderer->ownMaterial(static_cast<size_t>(panelSlot)))
    panel = panelRenderer->materials[static_cast<size_t>(panelSlot)];
  Vec4 panelCopy = panel ? panel->color : Vec4(0.f);
  Vec4 textCopy = text ? text->color : Vec4(0.f);
  // What is missing counts as faded already. The alphas may dip below 0 for a frame or two
  // while the icon still shrinks; drawing treats them as fully see-through.
  auto textAlpha = [&] { return self && self->text ? self->text->color.w : 0.f; };
  auto panelAlpha = [&] { return self && panel ? panel->color.w : 0.f; };
  auto iconScale = [&] { return self && self->sprite ? glm::length(self->sprite->object()->localScale()) : 0.f; };
  // Runs until the slowest part is done. At speed 3 the alphas lose 0.3 a frame, so 1 goes 0.7,
  // 0.4, 0.1, -0.2 in four frames. With frames of 0.02 s the icon keeps 94% of its scale each
  // time, and from (1, 1, 1), length about 1.73, takes some 84 frames to reach kGoneScale.
  while (textAlpha() > 0.f || panelAlpha() > 0.f || iconScale() > kGoneScale) {
    if (iconScale() > kGoneScale) {
      SceneObject* icon = sprite->object();
      // The clamp keeps a long frame from overshooting: at speed 3 a frame of 0.5 s gives 1.5, cut
      // to 1, which lands on zero rather than on a negative scale.
      icon->setLocalScale(lerp(icon->localScale(), Vec3(0.f), clamp01(speed * Time::deltaTime())));
    }
    if (textAlpha() > 0.f) {
      textCopy.w -= kAlphaStep * speed;
      text->color = textCopy;
    }
    if (panelAlpha() > 0.f) {
      panelCopy.w -= kAlphaStep * speed;
      panel->color = panelCopy;
    }
    co_await waitNextFrame();
    // The gate may have gone during the wait, so this test must come before any member is touched
    // again.
    if (!self) co_return;
  }
  // Removes the overshoot below 0 and the sliver of icon, up to kGoneScale long, at which the loop
  // stops.
  textCopy.w = 0.f;
  panelCopy.w = 0.f;
  if (WorldText* label = text) label->color = textCopy;
  if (panel) panel->color = panelCopy;
  if (WorldImage* image = sprite) image->object()->setLocalScale(Vec3(0.f));
}

}  // namespace bm
