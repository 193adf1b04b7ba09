/*
 * Slides a label away from its rest place while fading it in, and puts it back when stopped.
 * Creation records the rest position and both colours, which every later start and stop relies on.
 * A start runs a routine that writes position and colour together once per frame.
 */
#include "presentation/fading_text.h"

#include "platform/engine.h"
#include "platform/math.h"

namespace bm {

void FadingText::describe(FieldList<FadingText>& f) {
  f.field("isAnimationRunning", &FadingText::isAnimationRunning)
      .field("changeAmount", &FadingText::changeAmount)
      .field("seconds", &FadingText::seconds)
      .field("colorStartAlpha", &FadingText::colorStartAlpha, inRange(0, 1))
      .field("text", &FadingText::text)
      .field("startPos", &FadingText::startPos)
      .field("rectTransform", &FadingText::rectTransform)
      .field("startOnEnable", &FadingText::startOnEnable)
      .field("startCol", &FadingText::startCol)
      .field("endCol", &FadingText::endCol)
      .operation("StartButtonAnimation", &FadingText::StartButtonAnimation)
      .operation("StopButtonAnimation", &FadingText::StopButtonAnimation)
      .validate(&FadingText::check);
}

Result<> FadingText::check() const {
  if (!object()->getComponent<UiText>()) return refusal("needs a UiText on its own object (the label it fades)");
  if (!object()->getComponent<UiRect>()) return refusal("needs a UiRect on its own object (the label's place)");
  return {};
}

void FadingText::onCreate() {
  SceneObject& self = *object();
  rectTransform = self.getComponent<UiRect>();
  text = self.getComponent<UiText>();
  if (UiRect* r = rectTransform) startPos = r->anchoredPosition;
  if (UiText* t = text) {
    const Vec4 c = t->color;
    // The label's own alpha is dropped: only its red, green and blue carry over to both colours.
    startCol = {c.x, c.y, c.z, colorStartAlpha};
    endCol = {c.x, c.y, c.z, 1.f};
    t->color = startCol;
  }
}

void FadingText::onEnable() {
  if (startOnEnable) StartButtonAnimation();
}

void FadingText::StartButtonAnimation() {
  isAnimationRunning = true;
  StartRoutine(ButtonAnimation());
}

void FadingText::StopButtonAnimation() {
  if (!isAnimationRunning) return;
  isAnimationRunning = false;
  // The routines end before the rest state is shown, as a slide still running would overwrite it
  // at its next step.
  StopAllRoutines();
  show(startPos, startCol);
}

void FadingText::show(const Vec2& position, const Vec4& colour) {
  if (UiRect* r = rectTransform) r->anchoredPosition = position;
  if (UiText* t = text) t->color = colour;
}

// The end is measured from the rest position, not the current one, so repeated starts do not carry
// the label further.
Routine FadingText::ButtonAnimation() { co_await StartRoutine(MovePosition(startPos + changeAmount, seconds)); }

Routine FadingText::MovePosition(Vec2 endPosition, float duration) {
  float elapsed = 0.f;
  const UiRect* r = rectTransform;
  // A start after a finished slide has equal ends: the label stays put and only the fade plays
  // again.
  const Vec2 from = r ? r->anchoredPosition : startPos;
  while (elapsed < duration) {
    const float t = clamp01(elapsed / duration);
    show(from + (endPosition - from) * t, startCol + (endCol - startCol) * t);
    elapsed += Time::deltaTime();
    co_await waitEndOfFrame();
  }
  // The loop ends before t reaches 1: with a duration of 1 and frames of 0.25 it shows 0, 0.25,
  // 0.5 and 0.75, and this line shows the end. A duration of 0 skips the loop, and so the
  // division.
  show(endPosition, endCol);
}

}  // namespace bm
