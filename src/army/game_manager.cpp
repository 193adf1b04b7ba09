/*
 * All work happens at creation, so AdsAnalytics::initialize() runs again for every later instance.
 */
#include "army/game_manager.h"

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/services.h"

namespace bm {

void GameManager::onCreate() {
  object()->engine().keepOnLoad(object());
  AdsAnalytics::initialize();
}

}  // namespace bm
