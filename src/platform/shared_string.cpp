#include "platform/shared_string.h"

#include <vector>

namespace bm {

// Made once and kept for the whole run: an object destroyed late in the program's exit may still
// hold one.
SharedString::Block* SharedString::emptyBlock() noexcept {
  static Block* const b = new Block{std::string(), 0};
  return b;
}

SharedString::Block* SharedString::untaggedBlock() noexcept {
  static Block* const b = new Block{"Untagged", 0};
  return b;
}

SharedString SharedString::interned(std::string_view text) {
  if (text == untaggedBlock()->text) return untagged();
  if (text.empty()) return SharedString();
  // A project has a handful of tags: a short list searched in order does.
  thread_local std::vector<SharedString> table;
  for (const SharedString& s : table)
    if (s.str() == text) return s;
  table.push_back(SharedString(std::string(text)));
  return table.back();
}

}  // namespace bm
