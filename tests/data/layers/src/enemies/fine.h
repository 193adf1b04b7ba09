#pragma once
// A game header that keeps to the standard library and platform/.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/physics/physics.h"
#include "platform/ui.h"
