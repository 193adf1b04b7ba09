#pragma once
// FadingText: a small effect for an on-screen label (a UiText and a UiRect on the component's
// own object). At rest the label sits at its own anchored position, its colour's opacity at
// colorStartAlpha. Each start slides it by changeAmount (anchored UI units) over `seconds` of
// scaled time while it fades to full opacity, then it stays there; stopping it, or disabling
// the component, puts it back at rest at once. It starts whenever the component is enabled
// (with startOnEnable), and UI buttons or level objects may call StartButtonAnimation and
// StopButtonAnimation. Each start runs once; nothing repeats.
#include <string>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace bm {

class FadingText : public Component {
 public:
  static constexpr const char* kTypeName = "FadingText";
  bool isAnimationRunning = false;  // started and not stopped (stays set once shown)
  Vec2 changeAmount{0.f};           // end position - rest position
  float seconds = 1.f;              // length of the slide; 0 or less: straight to the end
  float colorStartAlpha = 0.5f;     // opacity at rest and at the start of the slide
  Ref<UiText> text;                 // the label on this object, taken on creation
  Vec2 startPos{0.f};               // the rest position, taken on creation
  Ref<UiRect> rectTransform;        // the label's rectangle, taken on creation
  bool startOnEnable = true;
  Vec4 startCol{0.f};  // the label's colour with alpha colorStartAlpha
  Vec4 endCol{0.f};    // the label's colour with alpha 1

  static void describe(FieldList<FadingText>& f);
  /// The object carries the label: a UiText and a UiRect.
  Result<> check() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override { StopButtonAnimation(); }

  /// Starts a slide from wherever the label is now (a second one while one runs: both write
  /// every frame and end in the same place).
  void StartButtonAnimation();
  /// When a slide was started: ends every routine on this component and puts the label back
  /// at rest. Otherwise nothing, even if the label was moved by other means.
  void StopButtonAnimation();

  /// Runs MovePosition to the end position and ends with it.
  Routine ButtonAnimation();
  /// Slides the label to `endPosition` over `duration` seconds of scaled time, fading it from
  /// startCol to endCol, one step at the end of every frame; shows the start state first.
  Routine MovePosition(Vec2 endPosition, float duration);

 private:
  void show(const Vec2& position, const Vec4& colour);
};

}  // namespace bm
