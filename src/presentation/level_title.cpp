/*
 * Builds a level's title and writes it over the label's text on creation, from the index and name
 * the engine reports at that moment.
 */
#include "presentation/level_title.h"

#include "platform/engine.h"
#include "platform/ui.h"

namespace bm {

std::string levelTitle(int index, const std::string& name) {
  if (index < 0) return name;
  std::string title = "Level " + std::to_string(index + 1);
  return name.empty() ? title : title + ": " + name;
}

Result<> LevelTitle::check() const {
  if (!object()->getComponent<UiText>())
    return refusal("needs a UiText on its own object (the label it names the level on)");
  return {};
}

void LevelTitle::onCreate() {
  const Engine& engine = Engine::current();
  std::string title = levelTitle(engine.levelIndex(), engine.levelName());
  // The title is empty only for a negative index with an empty name.
  if (UiText* t = object()->getComponent<UiText>(); t && !title.empty()) t->text = title;
}

}  // namespace bm
