#include "platform/builtins.h"

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/renderers.h"
#include "platform/track.h"
#include "platform/ui.h"

namespace bm {

void registerPlatformComponents() {
  auto& r = ComponentRegistry::instance();
  r.ensure<Animator>();
  r.ensure<MeshRenderer>();
  r.ensure<SkinnedMeshRenderer>();
  r.ensure<LineRenderer>();
  r.ensure<Effect>();
  r.ensure<Camera>();
  r.ensure<Light>();
  r.ensure<Canvas>();
  r.ensure<UiRect>();
  r.ensure<UiImage>();
  r.ensure<UiText>();
  r.ensure<WorldText>();
  r.ensure<WorldImage>();
  r.ensure<UiButton>();
  r.ensure<FloatingJoystick>();
  r.ensure<AudioSource>();
  r.ensure<TrackPath>();
}

}  // namespace bm
