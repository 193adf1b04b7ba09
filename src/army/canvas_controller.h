#pragma once
// CanvasController: the level flow behind the win and fail panels' buttons. Levels are
// numbered from 0 in the project's level list.
#include "platform/component.h"
#include "platform/fields.h"

namespace bm {

class CanvasController : public Component {
 public:
  static constexpr const char* kTypeName = "CanvasController";
  /// Loads the next level, or level 0 after the last one or after a level file outside the list.
  void Win();
  /// Loads the level now loaded again: the same index, or the same file when it is not in the list.
  void Fail();
  static void describe(FieldList<CanvasController>& f) {
    f.operation("Win", &CanvasController::Win).operation("Fail", &CanvasController::Fail);
  }
};

}  // namespace bm
