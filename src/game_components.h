#pragma once
namespace bm {
/// Registers the game's component types, so that level files can name them.
void registerGameComponents();
/// Registers the engine's and the game's component types (call once at start-up).
void registerAllComponents();
}  // namespace bm
