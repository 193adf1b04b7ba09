/*
 * Keeps each flag's value as one bit whose position follows a sorted name table that copies share.
 * The size of that table also decides which union member is live, the inline word or the heap
 * block. Code that replaces names_ therefore has to free the old block first and fill in the
 * storage afterwards.
 */
#include "platform/flag_set.h"

#include <algorithm>
#include <cstring>

namespace bm {

FlagSet::FlagSet(std::initializer_list<std::pair<std::string_view, bool>> flags)
    : FlagSet(std::vector<std::pair<std::string, bool>>(flags.begin(), flags.end())) {}

FlagSet::FlagSet(std::vector<std::pair<std::string, bool>> flags) {
  if (flags.empty()) return;
  // In order of names; of a name given twice the last value counts.
  std::stable_sort(flags.begin(), flags.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto names = std::make_shared<Names>();
  std::vector<bool> values;
  for (auto& [name, value] : flags) {
    if (!names->empty() && names->back() == name) {
      values.back() = value;
      continue;
    }
    names->push_back(std::move(name));
    values.push_back(value);
  }
  names->shrink_to_fit();
  names_ = std::move(names);
  if (onHeap()) {
    // The trailing () zeroes the block, which matters because the loop below only sets bits.
    words_ = new uint64_t[wordsFor(size())]();
  }
  // Flag 70, for example, lands in word 1, bit 6.
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i]) bits()[i / 64] |= uint64_t{1} << (i % 64);
}

FlagSet::FlagSet(const FlagSet& o) { copyFrom(o); }

FlagSet::FlagSet(FlagSet&& o) noexcept { take(o); }

FlagSet& FlagSet::operator=(const FlagSet& o) {
  if (this != &o) {
    release();
    copyFrom(o);
  }
  return *this;
}

FlagSet& FlagSet::operator=(FlagSet&& o) noexcept {
  if (this != &o) {
    release();
    take(o);
  }
  return *this;
}

void FlagSet::take(FlagSet& o) {
  // Has to be asked before names_ is moved out, since o.onHeap() reads its size from the table.
  if (o.onHeap())
    words_ = o.words_;  // the block changes hands
  else
    word_ = o.word_;
  names_ = std::move(o.names_);
  o.word_ = 0;
}

void FlagSet::release() {
  // Must come before names_.reset(), after which onHeap() is false and the block would leak.
  if (onHeap()) delete[] words_;
  names_.reset();
  word_ = 0;
}

// Expects this set to hold no block, as the union is overwritten without freeing.
void FlagSet::copyFrom(const FlagSet& o) {
  names_ = o.names_;
  if (o.onHeap()) {
    const size_t n = wordsFor(o.size());
    words_ = new uint64_t[n];
    std::memcpy(words_, o.words_, n * sizeof(uint64_t));
  } else {
    word_ = o.word_;
  }
}

size_t FlagSet::find(std::string_view name, bool& found) const {
  found = false;
  if (!names_) return 0;
  auto it = std::lower_bound(names_->begin(), names_->end(), name,
                             [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
  found = it != names_->end() && *it == name;
  return static_cast<size_t>(it - names_->begin());
}

bool FlagSet::get(std::string_view name) const {
  bool found;
  size_t i = find(name, found);
  return found && value(i);
}

void FlagSet::set(std::string_view name, bool value) {
  bool found;
  const size_t at = find(name, found);
  if (!found) {
    // A table of our own with the name in its place; the values after it move up one.
    auto names = std::make_shared<Names>();
    const size_t n = size();
    names->reserve(n + 1);
    if (names_) names->assign(names_->begin(), names_->end());
    names->insert(names->begin() + static_cast<std::ptrdiff_t>(at), std::string(name));
    // Gathered before release() drops the old bits. With n = 4 and at = 2, flags 0 and 1 stay, 2
    // and 3 go to 3 and 4, and bit 2 stays clear.
    std::vector<uint64_t> moved(wordsFor(n + 1), 0);
    for (size_t i = 0; i < n; ++i) {
      const size_t to = i < at ? i : i + 1;
      if (this->value(i)) moved[to / 64] |= uint64_t{1} << (to % 64);
    }
    release();
    names_ = std::move(names);
    // Growing from 64 to 65 names makes this true, moving the bits from the inline word to a
    // two-word block.
    if (onHeap()) {
      words_ = new uint64_t[moved.size()];
      std::memcpy(words_, moved.data(), moved.size() * sizeof(uint64_t));
    } else {
      word_ = moved[0];
    }
  }
  uint64_t& word = bits()[at / 64];
  const uint64_t bit = uint64_t{1} << (at % 64);
  word = value ? (word | bit) : (word & ~bit);
}

}  // namespace bm
