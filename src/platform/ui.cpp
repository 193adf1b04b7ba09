/*
 * Lays out rectangles in window pixels, sends button clicks to component operations by name, and
 * reads a horizontal steering value from a script, the keys or a pointer drag. Rectangles and the
 * joystick take their scale from a Canvas found by walking up the object tree. Layout is worked
 * out afresh on each call, parents first, so it follows the current window size and hierarchy.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/object.h"

namespace bm {

const std::vector<std::pair<TextAlign, const char*>>& EnumNames<TextAlign>::names() {
  static const std::vector<std::pair<TextAlign, const char*>> n = {
      {TextAlign::Left, "Left"}, {TextAlign::Center, "Center"}, {TextAlign::Right, "Right"}};
  return n;
}

float Canvas::scale() const {
  float sx = static_cast<float>(Screen::width()) / referenceWidth;
  float sy = static_cast<float>(Screen::height()) / referenceHeight;
  // The smaller ratio lets the whole reference area fit: a 1000 x 500 reference in a 2000 x 600
  // window gives 2 and 1.2, so 1.2.
  return std::min(sx, sy);
}

ScreenRect UiRect::screenRect() const {
  // Work in reference units with y up from the bottom of the parent, then turn into window
  // pixels (y down) at the end.
  SceneObject* parent = object()->parent();
  // Only the direct parent counts: if it has no UiRect, the rectangle is laid out against the
  // whole window, even when a grandparent has one.
  UiRect* parentRect = parent ? parent->getComponent<UiRect>() : nullptr;
  ScreenRect p;  // parent rectangle in window pixels
  float scale = 1.f;
  if (parentRect) {
    p = parentRect->screenRect();
    for (SceneObject* a = parent; a; a = a->parent())
      if (auto* c = a->getComponent<Canvas>()) {
        scale = c->scale();
        break;
      }
  } else {
    Canvas* canvas = nullptr;
    for (SceneObject* a = parent; a && !canvas; a = a->parent()) canvas = a->getComponent<Canvas>();
    if (!canvas) canvas = object()->getComponent<Canvas>();
    scale = canvas ? canvas->scale() : 1.f;
    // The canvas fills the screen; its reference area is centred on it.
    p.min = {0.f, 0.f};
    p.max = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  }
  Vec2 psize = p.size();
  // Anchor box inside the parent, in pixels with y up from the parent's bottom edge.
  Vec2 aMin = anchorMin * psize;
  Vec2 aMax = anchorMax * psize;
  // Where the anchors differ, size adds to the stretched span, so a negative one insets it:
  // anchors 0 and 1 in a 400-pixel parent, size -20 and scale 2 give 360.
  Vec2 sz = (aMax - aMin) + size * scale;
  Vec2 anchorPoint = aMin + (aMax - aMin) * pivot;
  Vec2 pivotPos = anchorPoint + anchoredPosition * scale;
  Vec2 lo = pivotPos - sz * pivot;  // bottom-left, y up
  ScreenRect r;
  r.min = {p.min.x + lo.x, p.max.y - (lo.y + sz.y)};
  r.max = {p.min.x + lo.x + sz.x, p.max.y - lo.y};
  return r;
}

Result<> UiRect::check() const {
  for (int i = 0; i < 2; ++i) {
    if (anchorMin[i] > anchorMax[i]) return refusal("anchorMin must not lie beyond anchorMax");
    if (anchorMin[i] == anchorMax[i] && size[i] < 0.f) return refusal("size must be at least 0 where the anchors meet");
  }
  return {};
}

Vec2 WorldImage::worldSize() const {
  const Vec3 s = object()->lossyScale();
  return {size.x * s.x, size.y * s.y};
}

Result<> WorldImage::check() const {
  if (size.x < 0.f || size.y < 0.f) return refusal("size must be at least 0 in both directions");
  return {};
}

bool UiButton::Click() {
  if (!interactable || !isActiveAndEnabled() || !target) return false;
  auto dot = operation.find('.');
  std::string type = operation.substr(0, dot);
  std::string op = dot == std::string::npos ? "" : operation.substr(dot + 1);
  // The first component of the named type decides the result; later ones of the same type are not
  // tried.
  for (auto& c : target->components())
    if (c->typeName() == type) return c->invoke(op);
  return false;
}

Result<> UiButton::check() const {
  if (!target) return {};  // reported as a missing required reference
  auto dot = operation.find('.');
  if (dot == std::string::npos) return refusal("operation \"" + operation + "\" must be written Type.Operation");
  std::string type = operation.substr(0, dot);
  std::string op = operation.substr(dot + 1);
  for (auto& c : target->components())
    if (c->typeName() == type) {
      if (!c->type().operation(op)) return refusal(type + " has no public operation \"" + op + "\"");
      return {};
    }
  return refusal("target \"" + target->path() + "\" has no " + type);
}

float FloatingJoystick::Horizontal() const {
  const InputState& in = Input::state();
  // Sources rank by order: a scripted value overrides the keys, and a non-zero key axis overrides
  // the pointer.
  if (in.joystickScripted) return std::clamp(in.joystickValue, -1.f, 1.f);
  if (float keys = Input::axis("Horizontal"); keys != 0.f) return keys;
  if (!in.pointerHeld) return 0.f;
  Canvas* canvas = nullptr;
  for (SceneObject* a = object(); a && !canvas; a = a->parent()) canvas = a->getComponent<Canvas>();
  float px = radius * (canvas ? canvas->scale() : 1.f);
  if (px <= 0.f) return 0.f;
  // With a radius of 100 and a scale of 1.5, a 75-pixel drag gives 0.5; 150 pixels or more give 1.
  float v = std::clamp((in.pointerPosition.x - in.pointerDownPosition.x) / px, -1.f, 1.f);
  return std::fabs(v) <= deadZone ? 0.f : v;
}

}  // namespace bm
