#pragma once
// CanvasController: the level flow behind the win and fail panels' buttons. Levels are
// numbered from 0 in the project's level list.
#include "platform/component.h"
#include "platform/fields.h"

namespace bm {

class CanvasController : public Component {
 public:
  static constexpr const char* kTypeName = "CanvasController";
  /// Loads the next level, or level 0 after the last one.
  void Win();
  /// Loads the level now loaded again.
  void Fail();
  static void describe(FieldList<CanvasController>& f) {
    f.operation("Win", &CanvasController::Win).operation("Fail", &CanvasController::Fail);
  }
};

}  // namespace bm
