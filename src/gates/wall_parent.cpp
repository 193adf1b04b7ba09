/*
 * Lets one arithmetic operation per wall through to the crowd leader, and plays pass sounds
 * independently of that latch.
 */
#include "gates/wall_parent.h"

#include "legacy/player_controller.h"

namespace bm {

void WallParent::describe(FieldList<WallParent>& f) {
  f.field("done", &WallParent::done)
      .field("goodSound", &WallParent::goodSound)
      .field("badSound", &WallParent::badSound);
}

void WallParent::PassedTheWall(SceneObject* /*obj*/) {}

void WallParent::DoOperation(const std::string& operation, int value) {
  if (done) return;
  // Set before the leader check, so a call that finds no leader still uses up the operation.
  done = true;
  PlayerController* leader = PlayerController::instance;
  if (!leader) return;  // a level without the crowd leader: nothing to grow
  if (operation == "Addition") leader->Add(value);
  if (operation == "Division") leader->Div(value);
  // With a count of 4, a value of 3 adds 3 * 4 - 4 = 8, making 12.
  if (operation == "Multiplication") leader->Mult(value);
  if (operation == "Subtraction") leader->Subt(value);
}

void WallParent::playPassSound(bool goodForPlayer) {
  if (AudioSource* s = goodForPlayer ? goodSound.get() : badSound.get()) s->Play();
}

}  // namespace bm
