#pragma once
#include "options.h"

namespace bm {
/// Plays the game in a window until it is closed (or --frames run out); returns the exit status.
int runWindowed(const Options& options);
}  // namespace bm
