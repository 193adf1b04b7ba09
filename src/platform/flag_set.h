#pragma once
// Named on/off flags (an Animator's), in the order of their names.
//
// The names live in a table that copies share: every clone of a robot template points at the
// template's table and keeps only its values, one bit a flag, in a word of its own (a set of
// more than 64 flags keeps its bits in a block of its own). Setting a name the table lacks gives
// that set a new table (the old one stays with the others), so a copy never sees a name another
// copy added.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bm {

class FlagSet {
 public:
  FlagSet() = default;
  /// Flags with their values; a name given twice keeps its last value.
  FlagSet(std::initializer_list<std::pair<std::string_view, bool>> flags);
  explicit FlagSet(std::vector<std::pair<std::string, bool>> flags);
  FlagSet(const FlagSet& o);
  FlagSet(FlagSet&& o) noexcept;
  FlagSet& operator=(const FlagSet& o);
  FlagSet& operator=(FlagSet&& o) noexcept;
  ~FlagSet() { release(); }

  /// False for a name not in the set.
  bool get(std::string_view name) const;
  /// Sets the flag, adding the name (in its place by order) if the set lacks it.
  void set(std::string_view name, bool value);

  size_t size() const { return names_ ? names_->size() : 0; }
  /// The i-th name in order, and its value.
  const std::string& name(size_t i) const { return (*names_)[i]; }
  bool value(size_t i) const { return (bits()[i / 64] >> (i % 64)) & 1u; }
  /// Whether both sets read their names from one table (clones of one template do).
  bool sharesNamesWith(const FlagSet& o) const { return names_ && names_ == o.names_; }

 private:
  using Names = std::vector<std::string>;
  static size_t wordsFor(size_t n) { return (n + 63) / 64; }
  bool onHeap() const { return size() > 64; }
  const uint64_t* bits() const { return onHeap() ? words_ : &word_; }
  uint64_t* bits() { return onHeap() ? words_ : &word_; }
  /// Index of `name` in the table, or of the place it would go; `found` tells which.
  size_t find(std::string_view name, bool& found) const;
  void release();
  void copyFrom(const FlagSet& o);
  /// Takes o's names and values, leaving o empty; this one holds none.
  void take(FlagSet& o);

  std::shared_ptr<const Names> names_;  // sorted, no name twice; null for no flags
  union {
    uint64_t word_ = 0;  // bit i is flag i, for up to 64 flags
    uint64_t* words_;    // wordsFor(size()) words, for more
  };
};

}  // namespace bm
