// Registers every component type of the game with the platform's registry.
#include "game_components.h"

#include "platform/builtins.h"

namespace bm {

void registerGameComponents() {}

void registerAllComponents() {
  registerPlatformComponents();
  registerGameComponents();
}

}  // namespace bm
