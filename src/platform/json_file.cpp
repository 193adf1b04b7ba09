#include "platform/json_file.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

namespace bm {

std::string LoadError::message() const {
  return place.empty() ? file + ": " + reason : file + ": " + place + ": " + reason;
}

Result<json> parseJsonText(std::string_view text, const std::string& source) {
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // e.byte counts from 1 and points at the character after the mistake's start.
    size_t byte = e.byte == 0 ? 0 : e.byte - 1;
    int line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    auto pos = what.find("syntax error");
    if (pos != std::string::npos) what = what.substr(pos);
    return LoadError{source, "line " + std::to_string(line) + ", column " + std::to_string(col),
                     "malformed JSON: " + what};
  } catch (const json::exception& e) {
    return LoadError{source, "", std::string("malformed JSON: ") + e.what()};
  }
}

Result<json> readJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return LoadError{path, "", "cannot open the file"};
  std::stringstream ss;
  ss << in.rdbuf();
  return parseJsonText(ss.str(), path);
}

std::string escapePointer(const std::string& key) {
  std::string out;
  for (char ch : key) {
    if (ch == '~') {
      out += "~0";
    } else if (ch == '/') {
      out += "~1";
    } else {
      out += ch;
    }
  }
  return out;
}

std::string jsonTypeName(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "the whole number " + j.dump();
    case json::value_t::number_float: return "the number " + j.dump();
    case json::value_t::string: return "the string " + j.dump();
    case json::value_t::array: return "a list";
    case json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

std::optional<long long> asWholeNumber(const json& j) {
  if (j.is_number_unsigned()) {
    auto u = j.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
    return static_cast<long long>(u);
  }
  if (j.is_number_integer()) return j.get<long long>();
  if (!j.is_number_float()) return std::nullopt;
  double d = j.get<double>();
  // 2^63 is exactly representable; anything from it up does not fit.
  if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
    return std::nullopt;
  return static_cast<long long>(d);
}

std::optional<float> asFloat(const json& j) {
  if (!j.is_number()) return std::nullopt;
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX)) return std::nullopt;
  return static_cast<float>(d);
}

long long readWholeNumber(const json& j, long long lo, long long hi, const std::string& pointer, const char* what) {
  std::optional<long long> n = asWholeNumber(j);
  if (!n || *n < lo || *n > hi)
    failAt(pointer, std::string("expected ") + what + " from " + std::to_string(lo) + " to " + std::to_string(hi) +
                        ", got " + jsonTypeName(j));
  return *n;
}

float readFloat(const json& j, const std::string& pointer) {
  if (!j.is_number()) failAt(pointer, "expected a number, got " + jsonTypeName(j));
  std::optional<float> f = asFloat(j);
  if (!f) failAt(pointer, "expected a number within the range of a float (at most 3.4e38 either way), got " + jsonTypeName(j));
  return *f;
}

}  // namespace bm
