#include "platform/render/primitives.h"

#include <cmath>

namespace bm::render {

namespace {

constexpr float kPi = 3.14159265f;

// Closed convex shapes centred on the origin: turn every triangle to face away from it.
void orientOutwards(PrimitiveMesh& m) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3& a = m.positions[m.indices[i]];
    const Vec3& b = m.positions[m.indices[i + 1]];
    const Vec3& c = m.positions[m.indices[i + 2]];
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, a + b + c) < 0.f) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

void quad(PrimitiveMesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

PrimitiveMesh box() {
  PrimitiveMesh m;
  for (int i = 0; i < 8; ++i)
    m.positions.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
  quad(m, 1, 3, 7, 5);  // +x
  quad(m, 0, 4, 6, 2);  // -x
  quad(m, 2, 6, 7, 3);  // +y
  quad(m, 0, 1, 5, 4);  // -y
  quad(m, 4, 5, 7, 6);  // +z
  quad(m, 0, 2, 3, 1);  // -z
  orientOutwards(m);
  return m;
}

// Rings from top to bottom given as (y, radius); poles where the radius is 0.
PrimitiveMesh lathe(const std::vector<Vec2>& rings, int sides) {
  PrimitiveMesh m;
  std::vector<uint32_t> start;
  for (const Vec2& r : rings) {
    start.push_back(static_cast<uint32_t>(m.positions.size()));
    if (r.y <= 0.f) {
      m.positions.push_back({0.f, r.x, 0.f});
      continue;
    }
    for (int s = 0; s < sides; ++s) {
      float a = 2.f * kPi * static_cast<float>(s) / static_cast<float>(sides);
      m.positions.push_back({r.y * std::cos(a), r.x, r.y * std::sin(a)});
    }
  }
  auto at = [&](size_t ring, int s) {
    return rings[ring].y <= 0.f ? start[ring] : start[ring] + static_cast<uint32_t>(s % sides);
  };
  for (size_t r = 0; r + 1 < rings.size(); ++r) {
    for (int s = 0; s < sides; ++s) {
      uint32_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
      if (rings[r].y <= 0.f) {
        m.indices.insert(m.indices.end(), {a, c, d});
      } else if (rings[r + 1].y <= 0.f) {
        m.indices.insert(m.indices.end(), {a, b, c});
      } else {
        quad(m, a, b, c, d);
      }
    }
  }
  orientOutwards(m);
  return m;
}

PrimitiveMesh sphere(int rings, int sides, float halfHeight) {
  // Half-spheres of radius 0.5 split by a straight middle of height 2 * halfHeight.
  std::vector<Vec2> r;
  for (int i = 0; i <= rings; ++i) {
    float lat = kPi * static_cast<float>(i) / static_cast<float>(rings);  // 0 at the top
    float y = 0.5f * std::cos(lat), rad = 0.5f * std::sin(lat);
    if (i == rings / 2 && halfHeight > 0.f) {
      r.push_back({halfHeight, rad});
      r.push_back({-halfHeight, rad});
      continue;
    }
    y += (i < rings / 2) ? halfHeight : -halfHeight;
    r.push_back({y, (i == 0 || i == rings) ? 0.f : rad});
  }
  return lathe(r, sides);
}

// Gives every triangle a last vertex that carries its face normal (see the header).
void assignFaceNormals(PrimitiveMesh& m) {
  m.normals.assign(m.positions.size(), Vec3(0.f));
  std::vector<bool> used(m.positions.size(), false);
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    uint32_t* tri = &m.indices[t];
    Vec3 n = glm::normalize(
        glm::cross(m.positions[tri[1]] - m.positions[tri[0]], m.positions[tri[2]] - m.positions[tri[0]]));
    int pick = -1;
    for (int k = 0; k < 3 && pick < 0; ++k)  // a corner already lit with this very normal
      if (used[tri[k]] && glm::dot(m.normals[tri[k]], n) > 0.9999f) pick = k;
    for (int k = 0; k < 3 && pick < 0; ++k)  // else a corner not yet used
      if (!used[tri[k]]) pick = k;
    if (pick < 0) {  // else a copy of the first corner
      m.positions.push_back(m.positions[tri[0]]);
      m.normals.push_back(Vec3(0.f));
      used.push_back(false);
      tri[0] = static_cast<uint32_t>(m.positions.size() - 1);
      pick = 0;
    }
    used[tri[pick]] = true;
    m.normals[tri[pick]] = n;
    // Rotating the three indices keeps the winding.
    while (pick != 2) {
      std::swap(tri[0], tri[1]);
      std::swap(tri[1], tri[2]);
      pick = (pick + 2) % 3;
    }
  }
}

PrimitiveMesh buildShape(Primitive p) {
  switch (p) {
    case Primitive::Box:
      return box();
    case Primitive::Sphere:
      return sphere(6, 8, 0.f);
    case Primitive::Capsule:
      return sphere(6, 8, 0.5f);
    case Primitive::Cylinder:
      return lathe({{0.5f, 0.f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, 0.f}}, 10);
    case Primitive::Plane: {
      PrimitiveMesh m;
      m.positions = {{-0.5f, 0.f, -0.5f}, {0.5f, 0.f, -0.5f}, {0.5f, 0.f, 0.5f}, {-0.5f, 0.f, 0.5f}};
      m.indices = {0, 2, 1, 0, 3, 2};  // (b - a) x (c - a) = +y
      return m;
    }
    case Primitive::Quad: {
      PrimitiveMesh m;
      m.positions = {{-0.5f, -0.5f, 0.f}, {0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 0.f}, {-0.5f, 0.5f, 0.f}};
      m.indices = {0, 3, 2, 0, 2, 1};  // (b - a) x (c - a) = -z, towards a viewer in front
      return m;
    }
  }
  return {};
}

}  // namespace

PrimitiveMesh buildPrimitive(Primitive p) {
  PrimitiveMesh m = buildShape(p);
  assignFaceNormals(m);
  return m;
}

}  // namespace bm::render
