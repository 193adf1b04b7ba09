#pragma once
// The engine's own components, by concern: animation.h, renderers.h, ui.h, audio_source.h and
// track.h. Backends (window, renderer, sound) read them; game code writes them.

namespace bm {

/// Registers the engine's components (call once at start-up, before loading levels).
void registerPlatformComponents();

}  // namespace bm
