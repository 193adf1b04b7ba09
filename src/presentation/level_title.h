#pragma once
// LevelTitle: names the level now playing on the label of its own object (a UiText), once,
// when the label is made: "Level 4: Gate run" for a level of the project's list (numbered from
// 1), "Level 4" when that level has no name, and the name alone for a level file outside the
// list. A level outside the list without a name keeps the label's own text.
#include <string>

#include "platform/component.h"
#include "platform/fields.h"

namespace bm {

class LevelTitle : public Component {
 public:
  static constexpr const char* kTypeName = "LevelTitle";
  static void describe(FieldList<LevelTitle>& f) { f.validate(&LevelTitle::check); }
  /// The object carries the label: a UiText.
  Result<> check() const;
  void onCreate() override;
};

/// The title of a level: its place in the list (`index` from 0, -1 for none) and its name.
std::string levelTitle(int index, const std::string& name);

}  // namespace bm
