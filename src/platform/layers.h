#pragma once
// The project's layer table and tags. Layers are numbered 0..31; a LayerMask is a set of them.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace bm {

class Layers {
 public:
  static constexpr int kCount = 32;
  /// The table of the current engine (its project file's; the built-in defaults until one is
  /// read).
  static Layers& current();

  Layers();
  /// Names layer `number` (0 to 31, asserted: the project reader checks the numbers it reads).
  void set(int number, const std::string& name);
  /// Layer number of a name, or -1.
  int number(const std::string& name) const;
  /// Name of a layer number, or "" when unnamed.
  const std::string& name(int number) const;
  void clear();

  /// Row L: bit M set when layers L and M collide and notify each other (symmetric).
  const std::array<uint32_t, kCount>& collisionMatrix() const { return matrix_; }
  /// Layers `a` and `b` are 0 to 31 (asserted).
  void setCollides(int a, int b, bool on);
  bool collides(int a, int b) const { return (matrix_[a] >> b) & 1u; }

  std::vector<std::string> tags;
  bool hasTag(const std::string& tag) const;

 private:
  std::array<std::string, kCount> names_;
  std::array<uint32_t, kCount> matrix_;
};

struct LayerMask {
  uint32_t value = 0;
  bool contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u); }
  /// Mask of the named layers of the current table; unknown names add nothing.
  static LayerMask fromNames(std::initializer_list<std::string> names);
  static LayerMask fromNames(const std::vector<std::string>& names);
  bool operator==(const LayerMask&) const = default;
};

}  // namespace bm
