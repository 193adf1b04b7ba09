#pragma once
// The project file: the level list, the layer table, tags, the layer collision matrix and the
// shared materials.
#include <map>
#include <string>
#include <vector>

#include "platform/assets.h"

namespace bm {

struct Project {
  std::string file;                      // the project file itself
  std::string contentDir;                // folder the paths below are relative to
  std::vector<std::string> levels;       // level files, in level-list order
  std::string templateDir = "templates";
  std::string modelDir = "models";
  std::map<std::string, MaterialRef> materials;

  std::string resolve(const std::string& relative) const;
};

/// Reads a project file and applies its layers and tags to Layers::current().
/// False with a message naming the file, the place and the reason.
bool loadProject(const std::string& path, Project& out, std::string* error);

}  // namespace bm
