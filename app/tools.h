#pragma once
// The designer's subcommands: "botmarch check FILE...", "botmarch preview LEVEL --out PNG" and
// "botmarch icon PNG" (the game's icon, for packaging).
// Each reads the command line after its own name and returns the exit status: 0 when all is
// well, 2 for a problem found, a level that does not load, or a wrong command line.
namespace bm {

/// Loads each level file as a run does, then runs the level checks; one line per problem,
/// "file: place: reason", on standard output.
int runCheck(int argc, char** argv);
/// Draws a level from above into a PNG (only in the full botmarch: it needs cairo).
int runPreview(int argc, char** argv);
/// Draws the game's icon into a PNG (only in the full botmarch: it needs a window).
int runIcon(int argc, char** argv);

}  // namespace bm
