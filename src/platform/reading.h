#pragma once
// Private to the data readers of platform/ (json_file, fields, level_loader, project, model,
// input_script): include it from their .cpp files only, never from a header.
//
// A reader walks a JSON tree many calls deep (a level, its objects, their components, each
// field's value). Inside it, a problem is raised as a LoadFailure (a JSON pointer and a
// reason) from wherever it is found, and the reader's public function turns it into an Error
// of its file with readingFile. No public function lets the exception out: every one returns
// a Result (see docs/architecture.md, "Errors").
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/json_file.h"

namespace bm {

struct Material;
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
    return Error{file, f.pointer.empty() ? "/" : f.pointer, f.what()};
  }
}

/// A whole number from `lo` to `hi`; otherwise fails at `pointer` with "expected <what> from
/// lo to hi, got ...".
long long readWholeNumber(const json& j, long long lo, long long hi, const std::string& pointer,
                          const char* what = "a whole number");
/// A finite number within the range of float; otherwise fails at `pointer`.
float readFloat(const json& j, const std::string& pointer);

/// `n` numbers of a JSON list into `out`; otherwise fails at the context's pointer (or at the
/// element) saying it expected `what`.
void loadFloats(float* out, int n, const json& j, LoadContext& c, const char* what);

/// Reads a material description {"color": ..., "emission": ...} found at `pointer` of the file
/// being read; a mistake fails at its place.
std::shared_ptr<Material> parseMaterial(const std::string& name, const json& j, const std::string& pointer);

}  // namespace bm
