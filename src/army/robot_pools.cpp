#include "army/robot_pools.h"

#include <algorithm>

namespace bm {
namespace {
/// Queues the first c entries of `stock`, c being the pool object's child count: the child
/// count bounds the loop, the entries are what is queued (a shorter list gives what it has).
void fillQueue(const SceneObject& pool, const std::vector<Ref<SceneObject>>& stock,
               std::deque<Ref<SceneObject>>& queue) {
  size_t c = std::min(static_cast<size_t>(pool.childCount()), stock.size());
  for (size_t i = 0; i < c; ++i) queue.push_back(stock[i]);
}
}  // namespace

void PoolSingleRobot::onCreate() { instance = this; }
void PoolSingleRobot::onStart() { fillQueue(*object(), robots, singleRobots); }

void PoolingRobot::onCreate() { instance = this; }
void PoolingRobot::onStart() { fillQueue(*object(), robots, rowRobots); }

}  // namespace bm
