#pragma once
// Where the game's own files lie, found from the running executable rather than from where it
// was built. Installed, a prefix holds bin/botmarch and share/botmarch/ (content/, fonts/);
// the executables of a build folder inside the source tree (build/botmarch) find the source
// tree's content/ one folder up. Moving either as a whole keeps it working.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

/// The game's data folder under an install prefix.
constexpr const char* kInstalledDataDir = "share/botmarch";

/// The folder of the running executable (read from /proc/self/exe; "/bin" in a browser, whose
/// file system is an installed prefix); "" where the system does not tell.
std::string executableDir();

/// The places where a file or folder of the game may lie next to the executable, in the order
/// to try them: `<exe folder>/../share/botmarch/<installed>`, then `<exe folder>/../<inSourceTree>`
/// when that is given. Paths are normalised ("/opt/game/share/botmarch/content"); none when
/// the executable's folder is unknown.
std::vector<std::string> placesBesideExecutable(std::string_view installed, std::string_view inSourceTree = {});

/// The first of `places` that exists; with a `marker`, the first folder holding a file of that
/// name (a content folder is one with project.json in it).
std::optional<std::string> firstExisting(const std::vector<std::string>& places, std::string_view marker = {});

}  // namespace bm
