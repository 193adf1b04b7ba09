#pragma once
// GameManager: keeps its object across level loads and sets up the ads-and-analytics service.
// Every GameManager that is created does both: a level that holds one adds another on each load.
#include "platform/component.h"

namespace bm {

class GameManager : public Component {
 public:
  static constexpr const char* kTypeName = "GameManager";
  void onCreate() override;
};

}  // namespace bm
