#pragma once
// The project file: the level list, the layer table, tags, the layer collision matrix and the
// shared materials.
#include <map>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/json_file.h"
#include "platform/layers.h"

namespace bm {

struct Project {
  std::string file;                 // the project file itself
  std::string contentDir;           // folder the paths below are relative to
  std::vector<std::string> levels;  // level files, in level-list order
  std::string templateDir = "templates";
  std::string modelDir = "models";
  std::map<std::string, MaterialRef> materials;
  Layers layers;  // the layer table and tags

  std::string resolve(const std::string& relative) const;
};

/// Reads a project file into `out`, its layer table and tags with it (an engine's project holds
/// the engine's Layers::current()). A wrong file leaves `out` as it was, and the error names the file, the place and
/// the reason.
Result<> loadProject(const std::string& path, Project& out);

}  // namespace bm
