/*
 * Keeps an engine's layer names, collision pairs and tags, and turns lists of layer names into bit
 * masks. fromNames looks each name up in the current engine's table at the time of the call, so a
 * mask built earlier keeps its bits when layers are renamed.
 */
#include "platform/layers.h"

#include <algorithm>

#include "platform/assert.h"
#include "platform/engine.h"

namespace bm {

Layers& Layers::current() { return Engine::current().layers(); }

Layers::Layers() { clear(); }

void Layers::clear() {
  for (auto& n : names_) n.clear();
  names_[0] = "Default";
  matrix_.fill(0xFFFFFFFFu);
  tags = {"Untagged"};
}

void Layers::set(int number, const std::string& name) {
  BM_ASSERT(number >= 0 && number < kCount, "naming a layer outside 0-31");
  names_[number] = name;
}

int Layers::number(const std::string& name) const {
  // Unnamed layers hold an empty string, so without this check an empty name would match the first
  // of them. When two layers share a name, the lower number is returned.
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (names_[i] == name) return i;
  return -1;
}

const std::string& Layers::name(int number) const {
  static const std::string none;
  return (number >= 0 && number < kCount) ? names_[number] : none;
}

void Layers::setCollides(int a, int b, bool on) {
  BM_ASSERT(a >= 0 && b >= 0 && a < kCount && b < kCount, "a collision pair with a layer outside 0-31");
  if (on) {
    matrix_[a] |= 1u << b;
    matrix_[b] |= 1u << a;
  } else {
    matrix_[a] &= ~(1u << b);
    matrix_[b] &= ~(1u << a);
  }
}

bool Layers::hasTag(const std::string& tag) const { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

LayerMask LayerMask::fromNames(std::initializer_list<std::string> names) {
  return fromNames(std::vector<std::string>(names));
}

LayerMask LayerMask::fromNames(const std::vector<std::string>& names) {
  LayerMask m;
  for (const auto& n : names) {
    int i = Layers::current().number(n);
    if (i >= 0) m.value |= 1u << i;
  }
  return m;
}

}  // namespace bm
