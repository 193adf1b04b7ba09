#include "platform/install_paths.h"

#include <filesystem>
#include <system_error>

namespace bm {

namespace fs = std::filesystem;

std::string executableDir() {
#ifdef __EMSCRIPTEN__
  // A browser's file system is laid out as an installed prefix and has no executable file in
  // it: the game counts as living in its bin/, beside share/botmarch/.
  return "/bin";
#else
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
#endif
}

std::vector<std::string> placesBesideExecutable(std::string_view installed, std::string_view inSourceTree) {
  const std::string dir = executableDir();
  if (dir.empty()) return {};
  const fs::path prefix = fs::path(dir).parent_path();
  std::vector<std::string> places{(prefix / kInstalledDataDir / installed).lexically_normal().string()};
  if (!inSourceTree.empty()) places.push_back((prefix / inSourceTree).lexically_normal().string());
  return places;
}

std::optional<std::string> firstExisting(const std::vector<std::string>& places, std::string_view marker) {
  for (const std::string& place : places) {
    std::error_code ec;
    const fs::path p = marker.empty() ? fs::path(place) : fs::path(place) / marker;
    if (marker.empty() ? fs::exists(p, ec) : fs::is_regular_file(p, ec)) return place;
  }
  return std::nullopt;
}

}  // namespace bm
