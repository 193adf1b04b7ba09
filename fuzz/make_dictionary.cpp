// Writes a libFuzzer dictionary: the given dictionary files (the JSON tokens and the keys of
// a file format, beside this file), then the game's names: every component type the game
// registers, its fields, "Type.Operation" for its operations, and the layer names, tags,
// material names, templates and models of the project.
//
//   fuzz_dictionary <project.json> <out.dict> [<part.dict>...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game_components.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/layers.h"
#include "platform/project.h"

namespace {
std::string quoted(const std::string& s) {
  std::string out = "\"\\\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\\\"\"";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <project.json> <out.dict> [<part.dict>...]\n", argv[0]);
    return 2;
  }
  bm::registerAllComponents();
  std::set<std::string> names;
  for (const bm::TypeInfo* t : bm::ComponentRegistry::instance().all()) {
    names.insert(t->name);
    for (const bm::FieldInfo& f : t->fields) names.insert(f.name);
    for (const bm::OperationInfo& o : t->operations) names.insert(t->name + "." + o.name);
  }
  bm::Engine engine;
  bm::Project& project = engine.project();
  if (bm::Result<> r = bm::loadProject(argv[1], project); !r) {
    std::fprintf(stderr, "%s\n", r.message().c_str());
    return 2;
  }
  for (int i = 0; i < bm::Layers::kCount; ++i)
    if (!bm::Layers::current().name(i).empty()) names.insert(bm::Layers::current().name(i));
  for (const std::string& tag : bm::Layers::current().tags) names.insert(tag);
  for (const auto& [name, material] : project.materials) names.insert(name);
  for (const std::string* dir : {&project.templateDir, &project.modelDir}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(project.resolve(*dir), ec))
      if (entry.path().extension() == ".json") names.insert(entry.path().stem().string());
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  for (int i = 3; i < argc; ++i) {
    std::ifstream part(argv[i], std::ios::binary);
    if (!part) {
      std::fprintf(stderr, "%s: cannot read the file\n", argv[i]);
      return 2;
    }
    out << part.rdbuf();
  }
  out << "# The game's names.\n";
  for (const std::string& n : names) out << quoted(n) << "\n";
  if (!out.flush()) {
    std::fprintf(stderr, "%s: cannot write the file\n", argv[2]);
    return 2;
  }
  return 0;
}
