#pragma once
// Low-poly meshes of the model primitives (see platform/model.h for their sizes), shaded flat
// for the faceted look. Flat shading takes each triangle's lighting from its last vertex (the
// "provoking" vertex of GL and GLES), so every triangle is ordered to end on a vertex whose
// normal is that triangle's face normal; vertices are shared wherever that allows, and only
// duplicated where a corner would need two normals. A box keeps its 8 corners.
//
// Triangles wind so that (b - a) x (c - a) points out of the surface.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/model.h"

namespace bm::render {

struct PrimitiveMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // face normal of the triangles that end on this vertex
  std::vector<uint32_t> indices;
};

/// Boxes have 8 vertices, spheres 8 x 6 segments, cylinders 10 sides, capsules 8 x 6.
PrimitiveMesh buildPrimitive(Primitive p);

}  // namespace bm::render
