#pragma once
// The headless scene dump and the run report.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bm {

class Engine;
class SceneObject;

/// Every scene object, depth first: path, name, tag, layer, active flags, world position,
/// Euler rotation, local scale, and each component's described fields.
nlohmann::json dumpScene(const Engine& engine);
nlohmann::json dumpObject(const SceneObject& o);

/// Parts of the run report that other modules add (the game adds the army's state).
namespace Report {
using Contributor = std::function<void(nlohmann::json&)>;
void addContributor(Contributor c);
void fill(nlohmann::json& report);
}  // namespace Report

}  // namespace bm
