// The one reader of data files: what it refuses (with the line and column where the mistake
// starts), the files it will not read, and paths that are not UTF-8 in its messages.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/input_script.h"
#include "platform/level_loader.h"
#include "platform/model.h"
#include "test_support.h"

namespace bm::test {
namespace {

std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

struct BadText {
  const char* what;
  std::string text;
  const char* place;
  std::string reason;  // part of it
};
void PrintTo(const BadText& c, std::ostream* out) { *out << c.what; }

const BadText kBadTexts[] = {
    {"number beyond a double", R"({"a": [1, 1e400]})", "line 1, column 11",
     "the number 1e400 is beyond the range of a double"},
    {"number just beyond a double", "{\n  \"a\": 2e308}", "line 2, column 8", "the number 2e308 is beyond"},
    {"negative number beyond a double", "[-1e400]", "line 1, column 2", "the number -1e400 is beyond"},
    {"whole number of 400 digits", "[" + std::string(400, '7') + "]", "line 1, column 2",
     "the number " + std::string(32, '7') + "... (400 characters) is beyond"},
    {"bytes after the value", "{\"a\": 1}\n  x", "line 2, column 3", "expected end of input"},
    {"a second value", "{} {}", "line 1, column 4", "expected end of input"},
    {"NUL byte after the value", std::string("{\"a\": 1}\0{\"b\": 2}", 17), "line 1, column 9", "a NUL byte"},
    {"NUL byte inside a string", std::string("{\"a\": \"x\0\"}", 11), "line 1, column 9", "a NUL byte"},
    {"NUL byte inside the value", std::string("[1, \0 2]", 8), "line 1, column 5", "a NUL byte"},
    {"syntax error before a NUL byte", std::string("[1,, \0]", 7), "line 1, column 4", "syntax error"},
    {"duplicate key", R"({"objects": [], "name": "x", "objects": []})", "line 1, column 30",
     "duplicate key \"objects\""},
    {"duplicate key after a number", "{\"a\": {\"n\": 1,\n \"n\": 2}}", "line 2, column 2", "duplicate key \"n\""},
    {"duplicate key holding a quote", R"({"a\"b": 1, "a\"b": 2})", "line 1, column 13", "duplicate key \"a\"b\""},
    {"duplicate key written two ways", R"({"é": 1, "\u00e9": 2})", "line 1, column 11", "duplicate key \"é\""},
    {"lists nested too deep", nested(257), "line 1, column 257", "nested deeper than 256 levels"},
    {"objects nested too deep", R"({"a": )" + nested(256) + "}", "line 1, column 262", "nested deeper than 256 levels"},
    {"malformed", "{\"a\": [1,]}", "line 1, column 10", "malformed JSON: syntax error"},
};

class BadJsonText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadJsonText, IsRefusedWhereItGoesWrong) {
  const BadText& c = GetParam();
  Result<json> parsed = parseJsonText(c.text, "f.json");
  ASSERT_FALSE(parsed) << c.what;
  EXPECT_EQ(parsed.error().file, "f.json");
  EXPECT_EQ(parsed.error().place, c.place) << c.what << ": " << parsed.message();
  EXPECT_NE(parsed.error().reason.find(c.reason), std::string::npos) << c.what << ": " << parsed.message();
}

INSTANTIATE_TEST_SUITE_P(Table, BadJsonText, ::testing::ValuesIn(kBadTexts));

// The reader builds exactly the value the library's own parser does.
TEST(JsonReader, BuildsTheSameValueAsTheLibrary) {
  const std::string texts[] = {
      R"({"objects": [{"name": "A", "children": [{"name": "B", "position": [1, 2.5, -3]}, {"name": "C"}]},
          {"name": "D", "components": [{"type": "X", "list": [[1, 2], [], {"k": null}], "on": true}]}]})",
      R"([{"a": 1}, {"a": 2}, [{"a": {"a": [3]}}], "s", false, null])",
      R"({"big": 1.7976931348623157e308, "u": 18446744073709551615, "i": -9223372036854775808, "tiny": 1e-400})",
      R"("just a string")",
      "  7  \n",
      nested(256),
      R"({"a": {"b": 1}, "A": 2, "a ": 3})",
  };
  for (const std::string& text : texts) {
    Result<json> parsed = parseJsonText(text, "f.json");
    ASSERT_TRUE(parsed) << text << "\n" << parsed.message();
    EXPECT_EQ(*parsed, json::parse(text)) << text;
  }
}

struct PrintableCase {
  std::string in;
  std::string out;
};

TEST(JsonReader, PrintableEscapesWhatIsNotUtf8) {
  const PrintableCase cases[] = {
      {"levels/é€😀.json", "levels/é€😀.json"},
      {"d\xFF/a.json", "d\\xFF/a.json"},
      {"\xC0\x80", "\\xC0\\x80"},                    // an overlong NUL
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"a\xE2\x82", "a\\xE2\\x82"},                  // cut short at the end
      {"\xE2\x82"
       "b",
       "\\xE2\\x82b"},  // cut short before ASCII
      {"line\nbreak\t\x7F", "line\\x0Abreak\\x09\\x7F"},
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const PrintableCase& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.in;
}

// An error leaves out what it does not know: a window that will not open has no file, a file
// that cannot be opened has no place in it.
TEST(JsonReader, ErrorMessageNamesWhatItKnows) {
  struct Case {
    Error error;
    const char* message;
  };
  const Case cases[] = {
      {{"d\xFF.json", "/a", "why"}, "d\\xFF.json: /a: why"},
      {{"level.json", "", "cannot open the file"}, "level.json: cannot open the file"},
      {{"", "--size", "expected WxH"}, "--size: expected WxH"},
      {refusal("no display: DISPLAY and WAYLAND_DISPLAY are not set"),
       "no display: DISPLAY and WAYLAND_DISPLAY are not set"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.message);
  Result<int> failed = refusal("bad\x01");
  EXPECT_EQ(failed.message(), "bad\\x01");
  EXPECT_EQ(Result<int>(3).message(), "");
}

// Every reader of the game reads through it, and tells which file.
class EveryReader : public EngineTest {
 protected:
  enum Kind { kLevel, kTemplate, kProject, kModel, kScript };
  /// Reads `text` as a file of that kind; the message, "" when it loaded.
  std::string read(Kind kind, const std::string& text, std::string* path) {
    std::string folder = scratchFile("files");
    std::filesystem::create_directories(folder);
    std::string name = "t" + std::to_string(++files_);  // a template loads once by its name
    *path = folder + "/" + name + ".json";
    std::ofstream(*path, std::ios::binary | std::ios::trunc) << text;
    Project project;
    InputScript script;
    switch (kind) {
      case kLevel:
        return engine.loadLevelFile(*path).message();
      case kTemplate:
        engine.project().templateDir = folder;
        return loadTemplate(engine, name).message();
      case kProject:
        return loadProject(*path, project).message();
      case kModel:
        return loadModelFile(*path).message();
      case kScript:
        return script.load(*path).message();
    }
    return "";
  }
  int files_ = 0;
};

TEST_F(EveryReader, RefusesWhatTheReaderRefuses) {
  struct Case {
    Kind kind;
    const char* good;  // a file of that kind, with @ where the fault goes in
  };
  const Case kinds[] = {
      {kLevel, R"({"objects": [{"name": "A", "position": [0, @, 0]}]})"},
      {kTemplate, R"({"object": {"name": "A", "position": [0, @, 0]}})"},
      {kProject, R"({"levels": ["a.json"], "materials": {"M": {"emission": @}}})"},
      {kModel, R"({"name": "m", "parts": [{"name": "a", "primitive": "box", "scale": [1, @, 1]}]})"},
      {kScript, R"({"events": [{"frame": 1, "mouseX": @}]})"},
  };
  const struct {
    std::string value;  // put in place of @
    const char* reason;
  } faults[] = {
      {"1e400", "beyond the range of a double"},
      {nested(256), "nested deeper than 256"},
      {"{\"k\": 1, \"k\": 2}", "duplicate key \"k\""},
  };
  for (const Case& k : kinds) {
    std::string good = k.good;
    size_t at = good.find('@');
    std::string path;
    std::string fine = read(k.kind, good.substr(0, at) + "0.5" + good.substr(at + 1), &path);
    EXPECT_EQ(fine, "") << good;
    for (const auto& f : faults) {
      std::string message = read(k.kind, good.substr(0, at) + f.value + good.substr(at + 1), &path);
      EXPECT_NE(message.find(path + ": line 1, column "), std::string::npos) << good << "\n" << message;
      EXPECT_NE(message.find(f.reason), std::string::npos) << good << "\n" << message;
    }
    // Whatever follows a NUL byte is not taken as the end of the file.
    std::string message =
        read(k.kind, good.substr(0, at) + "0.5" + good.substr(at + 1) + std::string("\0junk", 5), &path);
    EXPECT_NE(message.find("a NUL byte"), std::string::npos) << good << "\n" << message;
  }
}

// Objects nest as deep as the reader allows, and the places of their mistakes stay exact.
TEST_F(EngineTest, ChildrenNestUpToTheReadersLimit) {
  // The list of objects is level 2; each object and its list of children add two levels.
  auto chain = [](int objects, const std::string& last) {
    std::string text = R"({"objects": [)";
    for (int i = 1; i < objects; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "n")" + last + "}";
    for (int i = 1; i < objects; ++i) text += "]}";
    return text + "]}";
  };
  Result<> deepest = loadLevelText(chain(127, ""));
  ASSERT_TRUE(deepest) << deepest.message();
  std::string path = "n";
  for (int i = 1; i < 127; ++i) path += "/n";
  EXPECT_NE(engine.find(path), nullptr);

  // A component is two levels further in.
  Result<> bad = loadLevelText(chain(126, R"(, "components": [{"type": "Linker", "sped": 1}])"));
  ASSERT_FALSE(bad);
  std::string place = "/objects/0";
  for (int i = 1; i < 126; ++i) place += "/children/0";
  EXPECT_EQ(bad.error().place, place + "/components/0/sped");

  Result<> tooDeep = loadLevelText(chain(128, ""));
  ASSERT_FALSE(tooDeep);
  EXPECT_NE(tooDeep.error().reason.find("nested deeper than 256 levels"), std::string::npos) << tooDeep.message();
}

// Only regular files of a bounded size are read; anything else is refused without reading it.
TEST(JsonReader, ReadsOnlyRegularFilesOfBoundedSize) {
  std::string dir = scratchFile("folder");
  std::filesystem::create_directories(dir);
  std::string fifo = scratchFile("fifo");  // opening it would wait for a writer forever
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string large = scratchFile("large.json");
  std::ofstream(large) << "[]";
  std::filesystem::resize_file(large, kMaxDataFileBytes + 1);
  std::string limit = scratchFile("limit.json");
  std::ofstream(limit) << "[]";
  std::filesystem::resize_file(limit, kMaxDataFileBytes);  // read whole: its NUL bytes are the mistake
  std::string odd = scratchFile("d\xFF.json");
  const struct {
    std::string path;
    const char* message;  // after "path: "
  } cases[] = {
      {scratchFile("missing.json"), "cannot open the file"},
      {dir, "is a directory"},
      {fifo, "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {large, "is larger than 64 MB"},
      {limit, "line 1, column 3: malformed JSON: a NUL byte"},
      {odd, "cannot open the file"},
  };
  for (const auto& c : cases) {
    Result<json> read = readJsonFile(c.path);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error().file, c.path);
    EXPECT_EQ(read.message().rfind(printable(c.path) + ": " + c.message, 0), 0u) << read.message();
  }
  std::filesystem::remove(large);
  std::filesystem::remove(limit);
  std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace bm::test
