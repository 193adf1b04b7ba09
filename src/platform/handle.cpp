/*
 * Gives each engine object a slot and generation from one table, reusing the most recently freed
 * slot first, and takes its memory from the pool.
 */
#include "platform/handle.h"

#include "platform/pool.h"

namespace bm {
namespace {
struct SlotTable {
  std::vector<uint32_t> generations;  // odd = in use
  std::vector<uint32_t> freeSlots;
};
SlotTable& table() {
  static SlotTable t;
  return t;
}
}  // namespace

EngineObject::EngineObject() {
  SlotTable& t = table();
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.generations.size());
    t.generations.push_back(0);
  }
  // Even becomes odd: a new slot gets 1, a slot freed at 2 gets 3.
  generation_ = ++t.generations[slot_];
  // push_back may have moved the array, so the pointer is refreshed.
  generations_ = t.generations.data();
  slotCount_ = static_cast<uint32_t>(t.generations.size());
}

void* EngineObject::operator new(std::size_t size) { return poolAllocate(size); }
void EngineObject::operator delete(void* p, std::size_t size) { poolFree(p, size); }

EngineObject::~EngineObject() {
  SlotTable& t = table();
  ++t.generations[slot_];
  t.freeSlots.push_back(slot_);
}

}  // namespace bm
