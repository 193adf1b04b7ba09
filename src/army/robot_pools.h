#pragma once
// The robot pools: ready-made robots (PoolSingleRobot) and rows (PoolingRobot) that a level
// keeps as children of the pool's object. Each registers itself as the level's `instance` on
// creation and queues its stock before its first frame. The army takes the robots of its
// starting rows from PoolSingleRobot while its queue holds any; nothing ever takes from
// PoolingRobot, and nothing is returned to either pool.
#include <deque>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/object.h"

namespace bm {

class PoolSingleRobot : public Component {
 public:
  static constexpr const char* kTypeName = "PoolSingleRobot";
  std::vector<Ref<SceneObject>> robots;       // the stock, in hand-out order
  std::deque<Ref<SceneObject>> singleRobots;  // ready to hand out, oldest first
  static inline EngineInstance<PoolSingleRobot> instance;

  static void describe(FieldList<PoolSingleRobot>& f) {
    f.field("robots", &PoolSingleRobot::robots).field("singleRobots", &PoolSingleRobot::singleRobots);
  }
  void onCreate() override;
  void onStart() override;
};

class PoolingRobot : public Component {
 public:
  static constexpr const char* kTypeName = "PoolingRobot";
  std::vector<Ref<SceneObject>> robots;
  std::deque<Ref<SceneObject>> rowRobots;
  static inline EngineInstance<PoolingRobot> instance;

  static void describe(FieldList<PoolingRobot>& f) {
    f.field("robots", &PoolingRobot::robots).field("rowRobots", &PoolingRobot::rowRobots);
  }
  void onCreate() override;
  void onStart() override;
};

}  // namespace bm
