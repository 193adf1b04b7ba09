#pragma once
// Reading the game's JSON data files (levels, templates, the project, models, input scripts):
// the one result type for bad data, the file reader, and the checked reads of numbers.
//
// Every problem with a file is a LoadError: the file, the place in it and the reason, shown as
// "file: place: reason". The place is a JSON pointer into the file ("/" for the whole
// document), or "line L, column C" for a mistake in the text itself (see parseJsonText); it is
// empty when the file as a whole is the problem (it cannot be opened, it is not a regular file).
//
// Inside a reader, a problem is raised as a LoadFailure (a JSON pointer and a reason) and the
// reader's public function turns it into a LoadError of its file; the exception never leaves
// a reader.
#include <cassert>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace bm {

using json = nlohmann::json;

struct LoadError {
  std::string file;
  std::string place;   // JSON pointer, "line L, column C", or "" for the file as a whole
  std::string reason;
  /// "file: place: reason", or "file: reason" without a place; printable() throughout.
  std::string message() const;
};

/// The outcome of reading data: a value of T, or the LoadError that says why there is none.
template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  Result(LoadError error) : error_(std::move(error)) {}  // NOLINT: an error is a failure
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() {
    assert(ok() && "reading the value of a failed result");
    return *value_;
  }
  const T& value() const {
    assert(ok() && "reading the value of a failed result");
    return *value_;
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const LoadError& error() const {
    assert(!ok() && "reading the error of a result that succeeded");
    return error_;
  }
  /// The error's message; "" on success.
  std::string message() const { return ok() ? std::string() : error_.message(); }

 private:
  std::optional<T> value_;
  LoadError error_;
};

/// A result without a value: success, or the LoadError.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;  // success
  Result(LoadError error) : error_(std::move(error)) {}  // NOLINT: an error is a failure
  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const LoadError& error() const {
    assert(!ok() && "reading the error of a result that succeeded");
    return *error_;
  }
  std::string message() const { return ok() ? std::string() : error_->message(); }

 private:
  std::optional<LoadError> error_;
};

/// Raised inside a reader; the reader's public function adds the file (see the top of this file).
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
    return LoadError{file, f.pointer.empty() ? "/" : f.pointer, f.what()};
  }
}

/// How deep lists and objects may nest in a data file: the whole document is level 1. No file
/// of the game comes near it; the limit keeps every reader's recursion (and its stack) small.
constexpr int kMaxJsonDepth = 256;
/// The largest data file read, in bytes (64 MB).
constexpr std::uintmax_t kMaxDataFileBytes = 64u << 20;

/// Parses JSON text; every mistake gives the line and column (counted in bytes from 1) of where
/// it starts. Besides malformed JSON, it refuses what the library would take silently or not at
/// all: a number beyond the range of a double, a key repeated in one object (named), bytes
/// after the value (a NUL byte included), and nesting deeper than kMaxJsonDepth. `source`
/// names the text in errors.
Result<json> parseJsonText(std::string_view text, const std::string& source);
/// Reads a regular file of at most kMaxDataFileBytes and parses it as JSON. Anything else is
/// refused without being read: a missing or unreadable file ("cannot open the file"), a
/// directory ("is a directory"), a device or a pipe ("is not a regular file").
Result<json> readJsonFile(const std::string& path);

/// `text` safe to show or to store in a JSON string: every byte that is not part of well-formed
/// UTF-8, and every ASCII control character, becomes "\xNN" (two upper-case hex digits). Paths
/// given on the command line go through it before they reach a message, a report or a dump.
std::string printable(std::string_view text);

/// A key written into a JSON pointer ("~" and "/" escaped).
std::string escapePointer(const std::string& key);
/// How a value reads in a message: "the whole number 3", "the string \"x\"", "a list", ...
std::string jsonTypeName(const json& j);

/// The whole number a JSON number holds (a float without a fraction counts); none when `j` is
/// not a number, has a fraction, is not finite or lies outside the range of long long.
std::optional<long long> asWholeNumber(const json& j);
/// A JSON number as a float; none when `j` is not a number, is not finite or lies outside the
/// range of float.
std::optional<float> asFloat(const json& j);

/// A whole number from `lo` to `hi`; otherwise fails at `pointer` with "expected <what> from
/// lo to hi, got ...".
long long readWholeNumber(const json& j, long long lo, long long hi, const std::string& pointer,
                          const char* what = "a whole number");
/// A finite number within the range of float; otherwise fails at `pointer`.
float readFloat(const json& j, const std::string& pointer);

}  // namespace bm
