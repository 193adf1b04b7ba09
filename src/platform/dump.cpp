/*
 * Turns the live scene into JSON and gathers additions to the run report. dumpScene flattens the
 * object tree into one array; dumpObject writes each entry and has the registered fields of its
 * components dump themselves, with IdDump supplying reference ids. The report half is independent:
 * contributors must be added before fill runs them.
 */
#include "platform/dump.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/fields.h"

namespace bm {
namespace {
/// References name the object's unique name, which is the "id" of exactly one dumped object;
/// paths may be shared by many objects (every row is "Army/Rows/Row").
class IdDump : public DumpContext {
 public:
  std::string refOf(const SceneObject* o) const override { return o ? o->uniqueName() : std::string(); }
};

json vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

/// One angle in (-180, 180]: a reader sees -10, not 350. Adding 0 turns -0 into 0.
float signedDegrees(float a) {
  // fmod keeps the sign and leaves a value within (-360, 360), so one correction is enough: 350
  // becomes -10, -190 becomes 170, -180 becomes 180.
  a = std::fmod(a, 360.f);
  if (a > 180.f) a -= 360.f;
  if (a <= -180.f) a += 360.f;
  return a + 0.f;
}
json angles(const Vec3& degrees) {
  return vec({signedDegrees(degrees.x), signedDegrees(degrees.y), signedDegrees(degrees.z)});
}

std::vector<Report::Contributor>& contributors() {
  // Built on the first call, so registration works even from another source file's static
  // initialiser.
  static std::vector<Report::Contributor> c;
  return c;
}
}  // namespace

json dumpObject(const SceneObject& o) {
  IdDump ctx;
  json j;
  j["id"] = o.uniqueName();
  j["path"] = o.path();
  j["name"] = o.name();
  j["tag"] = o.tag();
  const std::string& layerName = Layers::current().name(o.layer());
  // A layer without a name is written as its number, so readers must accept either type.
  j["layer"] = layerName.empty() ? json(o.layer()) : json(layerName);
  j["active"] = o.activeSelf();
  j["activeInHierarchy"] = o.activeInHierarchy();
  j["position"] = vec(o.position());
  j["rotation"] = angles(o.eulerAngles());
  j["scale"] = vec(o.lossyScale());
  j["localPosition"] = vec(o.localPosition());
  j["localRotation"] = angles(o.localEulerAngles());
  j["localScale"] = vec(o.localScale());
  json comps = json::array();
  for (auto& c : o.components()) {
    json cj;
    cj["type"] = c->typeName();
    cj["enabled"] = c->enabled();
    for (auto& f : c->type().fields) cj[f.name] = f.dump(*c, ctx);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  return j;
}

json dumpScene(const Engine& engine) {
  json objects = json::array();
  // Inactive objects are visited too.
  engine.forEachObject([&](SceneObject& o) { objects.push_back(dumpObject(o)); });
  json j;
  j["objects"] = std::move(objects);
  return j;
}

void Report::addContributor(Contributor c) { contributors().push_back(std::move(c)); }

void Report::fill(json& report) {
  // Runs in registration order on one shared object, so a later contributor can overwrite an
  // earlier one's keys.
  for (auto& c : contributors()) c(report);
}

}  // namespace bm
