#pragma once
// Private to the level reader: level_loader.cpp and the field loaders it calls (fields.cpp).
// Include it from those two files only, never from a header.
//
// Reading a level or template walks a JSON tree many calls deep (the file, its objects, their
// components, each field's value through the one field description). Inside it, a problem is
// raised as a LoadFailure (a JSON pointer and a reason) from wherever it is found, and the
// loader's public function turns it into an Error of its file with readingFile. No public
// function lets the exception out: every one returns a Result (see docs/architecture.md,
// "Errors"). The other readers (project, models, input scripts) return their Errors.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/json_file.h"

namespace bm {

class LoadContext;

/// Raised inside a reader; the reader's public function adds the file.
struct LoadFailure : std::runtime_error {
  std::string pointer;
  LoadFailure(std::string ptr, const std::string& reason) : std::runtime_error(reason), pointer(std::move(ptr)) {}
};

[[noreturn]] inline void failAt(const std::string& pointer, const std::string& reason) {
  throw LoadFailure(pointer, reason);
}

/// Runs `read` (which may throw LoadFailure) and gives its value, or the failure as an error
/// of `file`.
template <class F>
auto readingFile(const std::string& file, F&& read) -> Result<decltype(read())> {
  try {
    if constexpr (std::is_void_v<decltype(read())>) {
      read();
      return {};
    } else {
      return read();
    }
  } catch (const LoadFailure& f) {
    return inFile(errorAt(f.pointer, f.what()), file);
  }
}

/// The value of `r`, or its error raised as a LoadFailure at its place.
template <class T>
T orFail(Result<T> r) {
  if (!r) failAt(r.error().place, r.error().reason);
  return std::move(*r);
}

/// `n` numbers of a JSON list into `out`; otherwise fails at the context's pointer (or at the
/// element) saying it expected `what`.
void loadFloats(float* out, int n, const json& j, LoadContext& c, const char* what);

}  // namespace bm
