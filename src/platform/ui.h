#pragma once
// The screen UI and labels in the world: canvases, rectangles, images, texts, buttons and the
// floating joystick. Game code writes these; the window backend lays out and draws them.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace bm {

/// The root of a screen UI: its rectangles are laid out on a reference resolution that is
/// scaled to fit the window.
class Canvas : public Component {
 public:
  static constexpr const char* kTypeName = "Canvas";
  float referenceWidth = 540.f;
  float referenceHeight = 960.f;
  int sortOrder = 0;
  /// Pixels per reference unit for the current screen.
  float scale() const;
  static void describe(FieldList<Canvas>& f) {
    f.field("referenceWidth", &Canvas::referenceWidth, above(0))
        .field("referenceHeight", &Canvas::referenceHeight, above(0))
        .field("sortOrder", &Canvas::sortOrder);
  }
};

struct ScreenRect {
  Vec2 min{0.f};  // window pixels, origin top-left
  Vec2 max{0.f};
  bool contains(const Vec2& p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
};

/// A rectangle of a screen UI, anchored to its parent's rectangle (y grows upwards, as in
/// anchoredPosition; anchors and pivot from 0 to 1, (0, 0) = bottom left).
class UiRect : public Component {
 public:
  static constexpr const char* kTypeName = "UiRect";
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.f};
  Vec2 size{100.f, 100.f};  // added to the anchors' span (the whole size when the anchors meet)

  /// This rectangle in window pixels, through its parents up to the canvas.
  ScreenRect screenRect() const;
  /// A size of at least 0 in each direction where the anchors meet (where they are apart, a
  /// negative size insets the rectangle from its anchors) and anchorMin not beyond anchorMax.
  Result<> check() const;
  static void describe(FieldList<UiRect>& f) {
    f.field("anchorMin", &UiRect::anchorMin, inRange(0, 1))
        .field("anchorMax", &UiRect::anchorMax, inRange(0, 1))
        .field("pivot", &UiRect::pivot, inRange(0, 1))
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("size", &UiRect::size)
        .validate(&UiRect::check);
  }
};

/// An image showing a sprite (drawn from simple shapes), tinted by a colour.
class UiImage : public Component {
 public:
  static constexpr const char* kTypeName = "UiImage";
  std::string sprite = "rounded";
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  static void describe(FieldList<UiImage>& f) { f.field("sprite", &UiImage::sprite).field("color", &UiImage::color); }
};

enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
  static const std::vector<std::pair<TextAlign, const char*>>& names();
};

/// A text label on screen, in its UiRect.
class UiText : public Component {
 public:
  static constexpr const char* kTypeName = "UiText";
  std::string text;
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  float fontSize = 36.f;  // reference pixels
  TextAlign alignment = TextAlign::Center;
  static void describe(FieldList<UiText>& f) {
    f.field("text", &UiText::text)
        .field("color", &UiText::color)
        .field("fontSize", &UiText::fontSize, atLeast(0))
        .field("alignment", &UiText::alignment);
  }
};

/// A text label in the world, centred on its object's position. It faces the camera, or with
/// faceCamera false lies in its object's rotation (see platform/billboard.h for which way it
/// reads).
class WorldText : public Component {
 public:
  static constexpr const char* kTypeName = "WorldText";
  std::string text;
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  float fontSize = 1.f;  // world units of line height
  bool outline = true;
  bool faceCamera = true;
  static void describe(FieldList<WorldText>& f) {
    f.field("text", &WorldText::text)
        .field("color", &WorldText::color)
        .field("fontSize", &WorldText::fontSize, atLeast(0))
        .field("outline", &WorldText::outline)
        .field("faceCamera", &WorldText::faceCamera);
  }
};

/// One of the UI's sprites (by name, as for UiImage; game code may change it at any time) in
/// the world, centred on its object's position and tinted by a colour. It is `size` world
/// units at a world scale of 1 and grows and shrinks with its object's world scale (x across,
/// y up), so shrinking the object's local scale to zero hides it. It faces the camera, or with
/// faceCamera false lies in its object's rotation like a WorldText. An empty sprite shows
/// nothing.
class WorldImage : public Component {
 public:
  static constexpr const char* kTypeName = "WorldImage";
  std::string sprite;
  Vec4 color{1.f, 1.f, 1.f, 1.f};
  Vec2 size{1.f, 1.f};  // world units, at least 0
  bool faceCamera = true;

  /// Width and height in world units: size times the object's world scale in x and y.
  Vec2 worldSize() const;
  Result<> check() const;
  static void describe(FieldList<WorldImage>& f) {
    f.field("sprite", &WorldImage::sprite)
        .field("color", &WorldImage::color)
        .field("size", &WorldImage::size)
        .field("faceCamera", &WorldImage::faceCamera)
        .validate(&WorldImage::check);
  }
};

/// A button that calls a public operation, written "Type.Operation", of a component on `target`.
class UiButton : public Component {
 public:
  static constexpr const char* kTypeName = "UiButton";
  Ref<SceneObject> target;
  std::string operation;
  bool interactable = true;

  /// Calls the bound operation; false if not interactable or inactive.
  bool Click();
  Result<> check() const;
  static void describe(FieldList<UiButton>& f) {
    f.field("target", &UiButton::target, kRequired)
        .field("operation", &UiButton::operation)
        .field("interactable", &UiButton::interactable)
        .validate(&UiButton::check);
  }
};

/// An on-screen joystick that appears where the finger goes down. Its horizontal value is in
/// [-1, 1] and 0 while no finger is down. The arrow keys and A/D push it towards -1 and 1 as a
/// finger would (the "Horizontal" axis, see Input::advance) and beat the pointer while not 0.
class FloatingJoystick : public Component {
 public:
  static constexpr const char* kTypeName = "FloatingJoystick";
  float radius = 90.f;  // reference pixels of knob travel for a full value
  float deadZone = 0.f;
  float Horizontal() const;
  static void describe(FieldList<FloatingJoystick>& f) {
    f.field("radius", &FloatingJoystick::radius, above(0))
        .field("deadZone", &FloatingJoystick::deadZone, inRange(0, 1));
  }
};

}  // namespace bm
