#pragma once
// The headless scene dump and the run report.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bm {

class Engine;
class SceneObject;

/// Every scene object, depth first: its id ("<name>#<serial>", unique in the dump), path
/// (names from the top; many objects may share one), name, tag, layer, active flags, world
/// position, rotation (Euler degrees, each in (-180, 180]) and scale (the product down the
/// hierarchy), the same three local to the parent, and each component's described fields.
/// A reference to an object or component reads as the id of the object (null for none).
nlohmann::json dumpScene(const Engine& engine);
nlohmann::json dumpObject(const SceneObject& o);

/// Parts of the run report that other modules add (the game adds the army's state).
namespace Report {
using Contributor = std::function<void(nlohmann::json&)>;
void addContributor(Contributor c);
void fill(nlohmann::json& report);
}  // namespace Report

}  // namespace bm
