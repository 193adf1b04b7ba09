// Registers every component type of the game with the platform's registry.
#include "game_components.h"

#include "platform/builtins.h"
#include "platform/physics/physics.h"

namespace bm {

void registerGameComponents() {}

void registerAllComponents() {
  registerPlatformComponents();
  registerPhysicsComponents();
  registerGameComponents();
}

}  // namespace bm
