#include "platform/json_file.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace bm {

std::string Error::message() const {
  std::string m;
  for (const std::string* part : {&file, &place})
    if (!part->empty()) m += *part + ": ";
  return printable(m + reason);
}

namespace {

/// Hands the text to the parser byte by byte and records how far it has read, so that the value
/// builder knows where the key or bracket it is given ends. The parser never reads ahead of a
/// key or a bracket, so that is exact.
class TrackedChars {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedChars() = default;
  TrackedChars(const char* at, const char** reach) : at_(at), reach_(reach) {}
  reference operator*() const { return *at_; }
  TrackedChars& operator++() {
    *reach_ = ++at_;
    return *this;
  }
  TrackedChars operator++(int) {
    TrackedChars before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedChars& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** reach_ = nullptr;
};

/// The first mistake found while parsing: its byte offset in the text and the reason.
struct ParseProblem {
  size_t offset = 0;
  std::string reason;
};

/// Builds the document from the parser's events, refusing repeated keys and deep nesting.
class ValueBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  ValueBuilder(std::string_view text, const char* const* reach) : text_(text), reach_(reach) {}

  bool null() { return put(nullptr); }
  bool boolean(bool b) { return put(b); }
  bool number_integer(number_integer_t n) { return put(n); }
  bool number_unsigned(number_unsigned_t n) { return put(n); }
  bool number_float(number_float_t d, const string_t&) { return put(d); }
  bool string(string_t& s) { return put(std::move(s)); }
  bool binary(binary_t&) { return refuse(read(), "binary data is not JSON"); }  // never from JSON text
  bool start_object(size_t) { return open(json::object()); }
  bool start_array(size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    json& object = *open_.back();
    if (object.contains(k)) return refuse(keyStart(), "duplicate key \"" + k + "\" in one object");
    slot_ = &object[k];
    return true;
  }

  bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    if (e.id == 406) {
      // The position is just past the number; the number itself is the token.
      std::string shown =
          token.size() > 40 ? token.substr(0, 32) + "... (" + std::to_string(token.size()) + " characters)" : token;
      return refuse(position >= token.size() ? position - token.size() : 0,
                    "the number " + shown + " is beyond the range of a double (at most about 1.8e308 either way)");
    }
    // The position counts from 1, up to and including the byte the parser stopped at.
    std::string what = e.what();
    auto at = what.find("syntax error");
    if (at != std::string::npos) what = what.substr(at);
    return refuse(position == 0 ? 0 : position - 1, "malformed JSON: " + what);
  }

  json root;
  std::optional<ParseProblem> problem;

 private:
  size_t read() const { return static_cast<size_t>(*reach_ - text_.data()); }

  bool refuse(size_t offset, std::string reason) {
    problem = ParseProblem{offset, std::move(reason)};
    return false;
  }

  /// Where the value goes: the document, the end of the open list, or the key just read.
  json* place(json&& v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(v));
      return &container.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool put(json&& v) {
    place(std::move(v));
    return true;
  }
  bool open(json&& empty) {
    if (open_.size() >= static_cast<size_t>(kMaxJsonDepth))
      return refuse(read() - 1, "lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // An open container is only ever the last thing of its parent, which grows no further until
    // it closes: the pointer stays valid.
    open_.push_back(place(std::move(empty)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  /// The opening quote of the key just read: the first quote back from its closing one that no
  /// odd run of backslashes escapes.
  size_t keyStart() const {
    size_t close = read() - 1;
    for (size_t i = close; i-- > 0;) {
      if (text_[i] != '"') continue;
      size_t slashes = 0;
      while (slashes < i && text_[i - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 == 0) return i;
    }
    return close;
  }

  std::string_view text_;
  const char* const* reach_;
  std::vector<json*> open_;
  json* slot_ = nullptr;
};

std::string lineAndColumn(std::string_view text, size_t offset) {
  int line = 1, col = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

Result<json> parseJsonText(std::string_view text, const std::string& source) {
  const char* reach = text.data();
  ValueBuilder builder(text, &reach);
  bool parsed = false;
  try {
    parsed =
        json::sax_parse(TrackedChars(text.data(), &reach), TrackedChars(text.data() + text.size(), &reach), &builder);
  } catch (const json::exception& e) {
    return Error{source, "", std::string("malformed JSON: ") + e.what()};
  }
  // The parser takes a NUL byte for the end of the text and would leave whatever follows unread.
  size_t nul = text.find('\0');
  std::optional<ParseProblem> problem = builder.problem;
  if (nul != std::string_view::npos && (parsed || (problem && problem->offset >= nul)))
    problem = ParseProblem{nul, "malformed JSON: a NUL byte, which JSON text never holds"};
  if (problem) return Error{source, lineAndColumn(text, problem->offset), problem->reason};
  if (!parsed) return Error{source, "", "malformed JSON"};
  return std::move(builder.root);
}

Result<json> readJsonFile(const std::string& path) {
  namespace fs = std::filesystem;
  // Looked at before it is opened: opening a pipe would wait for a writer, and a device such
  // as /dev/zero never ends.
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return Error{path, "", "cannot open the file"};
  if (fs::is_directory(status)) return Error{path, "", "is a directory"};
  if (!fs::is_regular_file(status)) return Error{path, "", "is not a regular file (a device, a pipe or a socket)"};
  const std::string tooLarge =
      "is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MB, the most a data file may hold";
  std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > kMaxDataFileBytes) return Error{path, "", tooLarge};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path, "", "cannot open the file"};
  // The size is checked again as it is read: the file may have grown since.
  std::string text;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxDataFileBytes) return Error{path, "", tooLarge};
  }
  if (in.bad()) return Error{path, "", "cannot read the file"};
  return parseJsonText(text, path);
}

std::string printable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = byte(i);
    // The length of the well-formed sequence starting here (RFC 3629), 0 for none.
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0x20 && b < 0x7F) {
      len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    bool whole = len > 0 && i + len <= text.size();
    for (size_t k = 1; whole && k < len; ++k) {
      unsigned char c = byte(i + k);
      whole = k == 1 ? c >= lo && c <= hi : c >= 0x80 && c <= 0xBF;
    }
    if (whole) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
    }
  }
  return out;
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
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "the whole number " + j.dump();
    case json::value_t::number_float:
      return "the number " + j.dump();
    case json::value_t::string:
      return "the string " + j.dump();
    case json::value_t::array:
      return "a list";
    case json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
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

Error inFile(Error e, const std::string& file) {
  e.file = file;
  if (e.place.empty()) e.place = "/";
  return e;
}

Result<long long> wholeNumberAt(const json& j, long long lo, long long hi, const std::string& pointer,
                                const char* what) {
  std::optional<long long> n = asWholeNumber(j);
  if (!n || *n < lo || *n > hi)
    return errorAt(pointer, std::string("expected ") + what + " from " + std::to_string(lo) + " to " +
                                std::to_string(hi) + ", got " + jsonTypeName(j));
  return *n;
}

Result<float> floatAt(const json& j, const std::string& pointer) {
  if (!j.is_number()) return errorAt(pointer, "expected a number, got " + jsonTypeName(j));
  std::optional<float> f = asFloat(j);
  if (!f)
    return errorAt(pointer,
                   "expected a number within the range of a float (at most 3.4e38 either way), got " + jsonTypeName(j));
  return *f;
}

}  // namespace bm
