#pragma once
// The one way bad input is reported: a function that can fail on bad data (a file, a command
// line, a device that will not open) returns a Result, a value or the Error that says why there
// is none. Programmer mistakes are not Errors: they are assertions (see assert.h).
#include <optional>
#include <string>
#include <utility>

#include "platform/assert.h"

namespace bm {

/// What went wrong, and where: the file (or what stands in for it: "standard output", the
/// window), the place in it, and the reason. The place is a JSON pointer into a data file ("/"
/// for the whole document), "line L, column C" for a mistake in its text, or the option on a
/// command line; it is empty when the file as a whole is the problem.
struct Error {
  std::string file;
  std::string place;
  std::string reason;
  /// "file: place: reason", leaving out what is empty ("file: reason", "reason"); printable()
  /// throughout, so a name given on the command line is safe to show.
  std::string message() const;
};

/// An Error that knows only its reason, for a check that cannot see the file or the place: the
/// caller that can fills them in (a component's validator, a synthesized clip's name).
inline Error refusal(std::string reason) { return Error{{}, {}, std::move(reason)}; }

/// The outcome of a call that can fail on bad input: a value of T, or the Error.
template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}      // NOLINT: a value is a success
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: an error is a failure
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() {
    BM_ASSERT(ok(), "reading the value of a failed result");
    return *value_;
  }
  const T& value() const {
    BM_ASSERT(ok(), "reading the value of a failed result");
    return *value_;
  }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const {
    BM_ASSERT(!ok(), "reading the error of a result that succeeded");
    return error_;
  }
  /// The error's message; "" on success.
  std::string message() const { return ok() ? std::string() : error_.message(); }

 private:
  std::optional<T> value_;
  Error error_;
};

/// A result without a value: success, or the Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;                                // success
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: an error is a failure
  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    BM_ASSERT(!ok(), "reading the error of a result that succeeded");
    return *error_;
  }
  std::string message() const { return ok() ? std::string() : error_->message(); }

 private:
  std::optional<Error> error_;
};

}  // namespace bm
