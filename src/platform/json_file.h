#pragma once
// Reading the game's JSON data files (levels, templates, the project, models, input scripts):
// the file reader and the checks on numbers that every reader shares.
//
// Every problem with a file is an Error (result.h): the file, the place in it and the reason,
// shown as "file: place: reason". The place is a JSON pointer into the file ("/" for the whole
// document), or "line L, column C" for a mistake in the text itself (see parseJsonText); it is
// empty when the file as a whole is the problem (it cannot be opened, it is not a regular file).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"

namespace bm {

using json = nlohmann::json;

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

/// A problem at `pointer` of the data being read, found before the reader names its file: the
/// reader's public function does, with inFile.
inline Error errorAt(std::string pointer, std::string reason) {
  return Error{{}, std::move(pointer), std::move(reason)};
}
/// `e` as an error of `file`; a problem of the whole document is at "/".
Error inFile(Error e, const std::string& file);

/// The whole number a JSON number holds (a float without a fraction counts); none when `j` is
/// not a number, has a fraction, is not finite or lies outside the range of long long.
std::optional<long long> asWholeNumber(const json& j);
/// A JSON number as a float; none when `j` is not a number, is not finite or lies outside the
/// range of float.
std::optional<float> asFloat(const json& j);

/// A whole number from `lo` to `hi`; otherwise an error at `pointer`: "expected <what> from lo
/// to hi, got ...".
Result<long long> wholeNumberAt(const json& j, long long lo, long long hi, const std::string& pointer,
                                const char* what = "a whole number");
/// A finite number within the range of float; otherwise an error at `pointer`.
Result<float> floatAt(const json& j, const std::string& pointer);

}  // namespace bm
