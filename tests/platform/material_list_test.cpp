// A renderer's materials: clones share one list until one of them changes a slot, and a
// renderer's own copy of a material never reaches the renderers it shared the list with.
#include <gtest/gtest.h>

#include "test_support.h"

namespace bm::test {
namespace {

TEST_F(EngineTest, ClonesShareTheirMaterialsUntilOneChangesASlot) {
  Result<> loaded = loadLevelText(R"({"materials": {"Blue": {"color": [0, 0, 1]}, "Red": {"color": [1, 0, 0]}},
      "objects": [{"name": "Body", "components": [{"type": "MeshRenderer", "model": "robot", "materials": ["Blue", "Red"]}]}]})");
  ASSERT_TRUE(loaded) << loaded.message();
  SceneObject* body = engine.find("Body");
  MeshRenderer& original = *body->getComponent<MeshRenderer>();
  MeshRenderer& tinted = *engine.instantiate(*body)->getComponent<MeshRenderer>();
  MeshRenderer& sibling = *engine.instantiate(*body)->getComponent<MeshRenderer>();
  ASSERT_TRUE(tinted.materials.sharesWith(original.materials));
  const MaterialRef red = original.materials[1];

  Material* own = tinted.ownMaterial(1);
  ASSERT_NE(own, nullptr);
  own->color = {0.f, 1.f, 0.f, 1.f};
  EXPECT_EQ(tinted.ownMaterial(1), own) << "the copy is made once";
  EXPECT_FALSE(tinted.materials.sharesWith(original.materials));
  EXPECT_EQ(tinted.materials[0], original.materials[0]) << "the other slots still name the shared materials";
  for (MeshRenderer* r : {&original, &sibling}) {
    EXPECT_EQ(r->materials[1], red);
    EXPECT_EQ(r->materials[1]->color, Vec4(1.f, 0.f, 0.f, 1.f));
  }
  EXPECT_TRUE(sibling.materials.sharesWith(original.materials));

  // A body drawn dead: slot 0 changes on this renderer alone, or is added to an empty list.
  sibling.materials.setFirst(red);
  EXPECT_EQ(sibling.materials, (std::vector<MaterialRef>{red, red}));
  EXPECT_EQ(original.materials[0]->name, "Blue");
  MaterialList none;
  none.setFirst(red);
  EXPECT_EQ(none, (std::vector<MaterialRef>{red}));
}

}  // namespace
}  // namespace bm::test
