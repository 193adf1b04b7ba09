#pragma once
// The command line of a designer's tool (check, preview): CLI11 reads it, --help prints the
// tool's own help, and a mistake is one line "botmarch <tool>: <what is wrong>" on stderr.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>

namespace bm {

/// Parses the tool's command line (its name first); nullopt to go on, or the exit status when
/// the tool is done already: 0 after --help, 2 after a mistake.
inline std::optional<int> parseToolCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), e.what());
    return 2;
  }
  return std::nullopt;
}

/// A tool's command line that parsed but lacks what the tool needs: one line
/// "botmarch <tool>: <what is missing>" on stderr, and exit status 2.
inline int refuseToolCommandLine(const CLI::App& app, const char* what) {
  std::fprintf(stderr, "%s: %s (see --help)\n", app.get_name().c_str(), what);
  return 2;
}

}  // namespace bm
