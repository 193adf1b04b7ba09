#include "gates/wall_parent.h"

namespace bm {

void WallParent::describe(FieldList<WallParent>& f) {
  f.field("done", &WallParent::done).field("goodSound", &WallParent::goodSound).field("badSound", &WallParent::badSound);
}

void WallParent::PassedTheWall(SceneObject* /*obj*/) {}

void WallParent::playPassSound(bool goodForPlayer) {
  if (AudioSource* s = goodForPlayer ? goodSound.get() : badSound.get()) s->Play();
}

}  // namespace bm
