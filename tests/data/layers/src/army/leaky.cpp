// A game file that reaches past platform/: every include after the first three is refused.
#include "platform/engine.h"

#include <vector>
#include "enemies/fine.h"
#include <SDL2/SDL.h>
#include "platform/render/renderer.h"
// [0, 1): an interval in a comment; a semicolon;
#  include <btBulletDynamicsCommon.h>
#include "platform/input/keys.h"
#include <stdio.h>
#include "app/options.h"
