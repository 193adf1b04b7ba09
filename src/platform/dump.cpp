#include "platform/dump.h"

#include "platform/engine.h"
#include "platform/fields.h"

namespace bm {
namespace {
class PathDump : public DumpContext {
 public:
  std::string pathOf(const SceneObject* o) const override { return o ? o->path() : std::string(); }
};

json vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

std::vector<Report::Contributor>& contributors() {
  static std::vector<Report::Contributor> c;
  return c;
}
}  // namespace

json dumpObject(const SceneObject& o) {
  PathDump ctx;
  json j;
  j["path"] = o.path();
  j["name"] = o.name();
  j["tag"] = o.tag();
  const std::string& layerName = Layers::current().name(o.layer());
  j["layer"] = layerName.empty() ? json(o.layer()) : json(layerName);
  j["active"] = o.activeSelf();
  j["activeInHierarchy"] = o.activeInHierarchy();
  j["position"] = vec(o.position());
  j["rotation"] = vec(o.eulerAngles());
  j["scale"] = vec(o.localScale());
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
  engine.forEachObject([&](SceneObject& o) { objects.push_back(dumpObject(o)); });
  json j;
  j["objects"] = std::move(objects);
  return j;
}

void Report::addContributor(Contributor c) { contributors().push_back(std::move(c)); }

void Report::fill(json& report) {
  for (auto& c : contributors()) c(report);
}

}  // namespace bm
