/*
 * Draws one DrawList a frame with OpenGL 3.3 or OpenGL ES 3.0. init compiles the shaders and makes
 * the GL objects; models and meshes are then registered, each yielding an index that the draw list
 * refers to. draw culls the instances against the camera and the light, packs them into this
 * frame's buffers and pose texture, renders the shadow map, then the opaque world, the sky,
 * see-through parts and world overlays, smooths the edges and puts the UI on top. All state is in
 * Impl, and its ready flag makes drawing and registering do nothing until init has succeeded. A GL
 * context has to be current for whatever touches GL.
 */
#include "platform/render/renderer.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>

#include "platform/output_file.h"
#include "platform/render/font.h"
#include "platform/render/gl.h"
#include "platform/render/overlay.h"
#include "platform/render/primitives.h"
#include "platform/render/render_defaults.h"
#include "platform/render/sprites.h"
#include "platform/render/window.h"

namespace bm {

namespace {

// ---------------------------------------------------------------------------------------------
// Shaders. One source each, compiled as GLSL 3.30 core on desktop and as GLSL ES 3.00 on
// phones and browsers: only the first lines differ (see shaderHeader). Nothing here may go
// beyond ES 3.00.
//
// Vertex attributes: 0 position (for posed whole models w is the part), 1 normal, 2 colour
// (for whole models: the material slot, one-hot), 3-5 the rows of the instance's world
// matrix, 6 the part's colour (for whole models 6-9: the colours of slots 0-3, and for posed
// ones 10: where the instance's part matrices start in the pose texture).

const char* kInstanceInputs = R"(
layout(location = 3) in vec4 aRow0;
layout(location = 4) in vec4 aRow1;
layout(location = 5) in vec4 aRow2;
vec3 toWorld(vec3 p) {
  vec4 q = vec4(p, 1.0);
  return vec3(dot(aRow0, q), dot(aRow1, q), dot(aRow2, q));
}
)";

// Lighting is worked out per vertex: a software rasteriser pays for every pixel, so the pixel
// shader only looks up the shadow map. Parts are shaded flat (FLAT_SHADING: each triangle
// takes the light of its last vertex, see primitives.h); meshes are shaded smoothly.
const char* kLitVertex = R"(
#ifdef FLAT_SHADING
#define SHADED flat
#else
#define SHADED
#endif
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
#ifdef MERGED_MODEL
layout(location = 6) in vec4 aSlot0;
layout(location = 7) in vec4 aSlot1;
layout(location = 8) in vec4 aSlot2;
layout(location = 9) in vec4 aSlot3;
#else
layout(location = 6) in vec4 aPartColour;
#endif
#ifdef SKINNED
layout(location = 10) in float aPose;
// Model-space matrices of the parts, three texels (rows) each, 1024 texels a line.
uniform sampler2D uPoses;
vec4 poseRow(int texel) { return texelFetch(uPoses, ivec2(texel % 1024, texel / 1024), 0); }
#endif
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec3 uToLight;
uniform vec3 uLightColour;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec2 uFog;
SHADED out vec3 vBase;   // sky light, which shadows leave alone
SHADED out vec3 vSun;    // sunlight, which shadows take away
SHADED out float vAlpha;
// Rim and fog depend on where the camera is, not only on the face: they blend smoothly
// across a face, or large flat faces such as the ground would show their triangles. A flat
// shaded part knows its face normal at its last vertex only (the others carry another face's
// normal, or none), so its rim is worked out per pixel from that normal and the direction to
// the camera; worked out per vertex it jumped at every edge between two faces, which showed
// as a hard seam across the ground's tiles.
#ifdef FLAT_SHADING
flat out vec4 vRimNormal;  // the face normal, and how much rim it may take
out vec3 vToCamera;
#else
out float vRim;
#endif
out float vFog;
out vec3 vShadow;        // place in the shadow map
void main() {
#ifdef SKINNED
  // Rigid skinning: each vertex follows its part's matrix, then the instance's.
  int texel = (int(aPose + 0.5) + int(aPos.w + 0.5)) * 3;
  vec4 m0 = poseRow(texel), m1 = poseRow(texel + 1), m2 = poseRow(texel + 2);
  vec4 local = vec4(dot(m0, vec4(aPos.xyz, 1.0)), dot(m1, vec4(aPos.xyz, 1.0)),
                    dot(m2, vec4(aPos.xyz, 1.0)), 1.0);
  vec3 localNormal = vec3(dot(m0.xyz, aNormal), dot(m1.xyz, aNormal), dot(m2.xyz, aNormal));
#else
  vec4 local = vec4(aPos.xyz, 1.0);
  vec3 localNormal = aNormal;
#endif
  vec3 world = toWorld(local.xyz);
  vec3 n = vec3(dot(aRow0.xyz, localNormal), dot(aRow1.xyz, localNormal),
                dot(aRow2.xyz, localNormal));
  n *= inversesqrt(max(dot(n, n), 1e-12));
#ifdef MERGED_MODEL
  vec4 colour = mat4(aSlot0, aSlot1, aSlot2, aSlot3) * aColour;
#else
  vec4 colour = aColour * aPartColour;
#endif
  vec3 toCamera = uCameraPos - world;
  float dist = length(toCamera);
  float ndl = max(dot(n, uToLight), 0.0);
  // Only on the sides of things: on faces that look up (the ground above all) the rim would
  // only wash the colour out with distance.
#ifdef FLAT_SHADING
  vRimNormal = vec4(n, 1.0 - max(n.y, 0.0));
  vToCamera = toCamera / max(dist, 1e-4);
#else
  vRim = (1.0 - max(dot(n, toCamera / max(dist, 1e-4)), 0.0)) * (1.0 - max(n.y, 0.0));
#endif
  vFog = clamp((dist - uFog.x) * uFog.y, 0.0, 1.0);
  vBase = colour.rgb * uAmbient * (0.8 + 0.2 * n.y);
  vSun = colour.rgb * uLightColour * ndl;
  vAlpha = colour.a;
  vShadow = (uShadowMatrix * vec4(world, 1.0)).xyz;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Adds the light that kLitVertex prepared. The shadow weight falls to zero at the border of the
// map: 0.05 from the edge gives 0.05 * 14 = 0.7, and from 1/14 inwards it is full. Places beyond
// the far depth (z above 1) take no shadow. The 0.0012 taken off the compared depth keeps a lit
// surface from shadowing itself. The rim is cubed, so it stays close to the silhouette, and fog is
// mixed in last so that it covers light and rim alike.
const char* kLitFragment = R"(
#ifdef FLAT_SHADING
#define SHADED flat
#else
#define SHADED
#endif
SHADED in vec3 vBase;
SHADED in vec3 vSun;
SHADED in float vAlpha;
#ifdef FLAT_SHADING
flat in vec4 vRimNormal;
in vec3 vToCamera;
#else
in float vRim;
#endif
in float vFog;
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform vec3 uFogColour;
out vec4 fragColour;
void main() {
  // Fade the shadows out towards the border of the map instead of ending in a hard line.
  vec2 edge = min(vShadow.xy, vec2(1.0) - vShadow.xy);
  float weight = clamp(min(edge.x, edge.y) * 14.0, 0.0, 1.0) * step(vShadow.z, 1.0) * uShadowOn;
  // One lookup: the depth texture's linear filter already blends four comparisons. Pixels
  // that no shadow reaches (beyond the map: the far half of the screen) skip it, which a
  // software rasteriser does for its blocks of pixels that are all such.
  float lit = 1.0;
  if (weight > 0.0) lit = texture(uShadowMap, vec3(vShadow.xy, vShadow.z - 0.0012));
  // A soft rim keeps silhouettes readable against the ground.
#ifdef FLAT_SHADING
  // Faces that look up take no rim: skip the normalisation for the ground's many pixels.
  float rim = vRimNormal.w > 0.0
      ? (1.0 - max(dot(vRimNormal.xyz, normalize(vToCamera)), 0.0)) * vRimNormal.w : 0.0;
#else
  float rim = vRim;
#endif
  vec3 shaded = vBase + vec3(rim * rim * rim * 0.35) + vSun * mix(1.0, lit, weight);
  fragColour = vec4(mix(shaded, uFogColour, vFog), vAlpha);
}
)";

// Places vertices just as kLitVertex does, pose rows first and then the instance's rows. The two
// must stay in step, or a shadow would come away from the thing that casts it.
const char* kDepthVertex = R"(
layout(location = 0) in vec4 aPos;
uniform mat4 uViewProj;
#ifdef SKINNED
layout(location = 10) in float aPose;
uniform sampler2D uPoses;
vec4 poseRow(int texel) { return texelFetch(uPoses, ivec2(texel % 1024, texel / 1024), 0); }
#endif
void main() {
  vec4 p = vec4(aPos.xyz, 1.0);
#ifdef SKINNED
  int texel = (int(aPose + 0.5) + int(aPos.w + 0.5)) * 3;
  p = vec4(dot(poseRow(texel), p), dot(poseRow(texel + 1), p), dot(poseRow(texel + 2), p), 1.0);
#endif
  gl_Position = uViewProj * vec4(toWorld(p.xyz), 1.0);
}
)";

// The shadow framebuffer has no colour attachment, so this output goes nowhere; only the depth is
// kept.
const char* kDepthFragment = R"(
out vec4 fragColour;
void main() { fragColour = vec4(1.0); }
)";

// Sky, lines, particles, labels and UI; see overlay.h for the modes.
const char* kOverlayVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aColour2;
layout(location = 4) in vec4 aParams;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColour;
out vec4 vColour2;
out vec4 vParams;
void main() {
  vUv = aUv;
  vColour = aColour;
  vColour2 = aColour2;
  vParams = aParams;
  gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

// The mode in vParams.x picks the shape: about 1 is distance-field text, with an outline in
// vColour2 when vParams.y is below 0.499; about 2 is a sprite's coverage; above 2.5 is a rounded
// box with half size vParams.yz and corner radius vParams.w; anything lower is plain colour. For a
// box of half size (50, 20) and radius 8, the pixel at (50, 0) has q = (8, -12), so dist = 8 - 8 =
// 0 and half the alpha: the edge fades over one pixel.
const char* kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColour;
in vec4 vColour2;
in vec4 vParams;
uniform sampler2D uFont;
uniform sampler2D uSprites;
out vec4 fragColour;
void main() {
  // Sample and differentiate up front: derivatives are only defined outside branches.
  float d = texture(uFont, vUv).r;
  float w = max(fwidth(d) * 0.7, 0.002);
  float coverage = texture(uSprites, vUv).r;
  float mode = vParams.x;
  vec4 c = vColour;
  if (mode > 0.5 && mode < 1.5) {
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    if (vParams.y >= 0.499) {
      c.a *= fill;
    } else {
      float outer = smoothstep(vParams.y - w, vParams.y + w, d);
      c = vec4(mix(vColour2.rgb, vColour.rgb, fill), mix(vColour2.a, vColour.a, fill) * outer);
    }
  } else if (mode > 1.5 && mode < 2.5) {
    c.a *= coverage;
  } else if (mode > 2.5) {
    vec2 q = abs(vUv) - (vParams.yz - vec2(vParams.w));
    float dist = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - vParams.w;
    c.a *= clamp(0.5 - dist, 0.0, 1.0);
  }
  if (c.a <= 0.0) discard;
  fragColour = c;
}
)";

// Flat vertex colour only: the sky may cover much of the screen and must stay cheap.
const char* kSkyFragment = R"(
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; }
)";

// Anti-aliasing as a pass over the finished picture (when the driver offers no multisampling,
// or when asked for): a triangle covering the screen, made from gl_VertexID.
const char* kFullScreenVertex = R"(
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// FXAA, in a form cheap enough for a software rasteriser: five fetches (the pixel and its four
// neighbours) give the local contrast and the gradient; a pixel on an edge is replaced by the
// mean of two filtered taps along the edge, which reach up to eight pixels for edges near the
// horizontal or the vertical, where stairs show most. Pixels with little contrast around them
// keep their colour. A software rasteriser shades blocks of pixels together: where any pixel
// of a block is on an edge, every one pays for every tap, so each tap was weighed (see
// docs/rendering.md); a block with no edge in it stops after the five fetches.
const char* kFxaaFragment = R"(
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 fragColour;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec2 uv = gl_FragCoord.xy * uTexel;
  vec3 rgbM = texelFetch(uScene, p, 0).rgb;
  float lM = luma(rgbM);
  float lN = luma(texelFetch(uScene, p + ivec2(0, 1), 0).rgb);
  float lS = luma(texelFetch(uScene, p + ivec2(0, -1), 0).rgb);
  float lE = luma(texelFetch(uScene, p + ivec2(1, 0), 0).rgb);
  float lW = luma(texelFetch(uScene, p + ivec2(-1, 0), 0).rgb);
  float lMin = min(lM, min(min(lN, lS), min(lE, lW)));
  float lMax = max(lM, max(max(lN, lS), max(lE, lW)));
  // Pixels with little contrast keep their colour, and skip the taps: blocks of pixels that
  // all do (most of the screen) are spared them.
  if (lMax - lMin < max(0.04, lMax * 0.1)) {
    fragColour = vec4(rgbM, 1.0);
    return;
  }
  // Along the edge: the gradient turned a quarter; stretched so that its shorter side is one
  // pixel, at most eight.
  vec2 dir = vec2(lS - lN, lE - lW);
  float reduce = max((lN + lS + lE + lW) * (0.25 / 8.0), 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * uTexel;
  vec3 rgbA = 0.5 * (texture(uScene, uv + dir * (1.0 / 3.0 - 0.5)).rgb +
                     texture(uScene, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
  fragColour = vec4(rgbA, 1.0);
}
)";

// GLSL wants #version before anything else, so the header comes first and the defines are added
// behind it. ES has no default precision for floats in the fragment stage nor for shadow samplers,
// hence the precision lines.
std::string shaderHeader(bool gles) {
  if (!gles) return "#version 330 core\n";
  return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
         "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
}

// Clamps before scaling, so values outside 0 to 1 cannot wrap around in the byte. 0.5 becomes
// 127.5 and rounds to 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.f)); }

// Per-instance data of a part or mesh: rows of the world matrix, then its colour.
struct PartEntry {
  // pointInstances reads these by offset as four Vec4 in a row, so neither their order nor the
  // lack of gaps may change.
  Vec4 r0, r1, r2, colour;
};
// Per-instance data of a whole model drawn as one merged mesh: rows, one colour a slot, and
// where its part matrices start in the pose texture.
struct ModelEntry {
  // The rows have to come first and the colours directly behind them: pointInstances steps through
  // them one Vec4 at a time.
  Vec4 r0, r1, r2;
  std::array<Vec4, draw::kMaxSlots> colours;
  // Counted in parts, not texels; the shader multiplies by three. It is a float because it is fed
  // through a float attribute, and the shader rounds it back.
  float pose;
};

// glm stores columns, m[column][row], while the shader takes dot products with rows, so this
// transposes. The translation ends up in the w components: a move by (5, 0, 0) gives r0 = (1, 0,
// 0, 5). The fourth row is dropped, which is right for affine matrices only.
void rowsOf(const Mat4& m, Vec4& r0, Vec4& r1, Vec4& r2) {
  r0 = {m[0][0], m[1][0], m[2][0], m[3][0]};
  r1 = {m[0][1], m[1][1], m[2][1], m[3][1]};
  r2 = {m[0][2], m[1][2], m[2][2], m[3][2]};
}

// Also used for meshes, whose tint takes the place of the part's colour.
PartEntry partEntry(const Mat4& m, const Vec4& colour) {
  PartEntry e;
  rowsOf(m, e.r0, e.r1, e.r2);
  e.colour = colour;
  return e;
}

// Vertex of meshes and merged models.
struct PackedVertex {
  float pos[4];  // w: the part, in a merged model
  float normal[3];
  uint8_t colour[4];
};

// The longest of the three axis columns: a scale of (1, 2, 3) gives 3, whatever the rotation.
// Multiplying a bounding radius by it keeps the sphere large enough under uneven scaling.
float maxScale(const Mat4& m) {
  return std::sqrt(
      std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

// Planes of a view-projection volume, pointing inwards, for sphere tests.
struct Frustum {
  // Left, right, bottom, top, near and far; xyz is the inward normal and w the offset.
  std::array<Vec4, 6> planes;
  // A point is inside when -w <= x, y, z <= w in clip space. Each of these is a sum or difference
  // of two rows of the matrix: x >= -w becomes (row 3 + row 0) . p >= 0. It serves perspective and
  // orthographic matrices alike.
  explicit Frustum(const Mat4& vp) {
    Vec4 row[4];
    for (int i = 0; i < 4; ++i) row[i] = {vp[0][i], vp[1][i], vp[2][i], vp[3][i]};
    planes = {row[3] + row[0], row[3] - row[0], row[3] + row[1], row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    // With normals of length one the plane equation gives a true distance, which sees compares
    // with a radius.
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
  }
  // A sphere is dropped only when it lies wholly behind one plane: with a radius of 2, a centre 1
  // outside still counts as seen, one 3 outside does not. Near the corners a sphere outside the
  // volume may pass, which costs a draw but loses nothing.
  bool sees(const Vec3& c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// A model reaching farther than this from its origin (metres) is taken for ground under the
// level: it is drawn after the rest of the opaque world.
constexpr float kSpansLevel = 100.f;

// init fills this with a braced list, so the order of the fields has to match the one there. A
// location of -1 is ignored by glUniform, so a uniform that a variant does not use needs no
// special case.
struct LitUniforms {
  GLint viewProj = -1, shadowMatrix = -1, shadowOn = -1, toLight = -1, lightColour = -1, ambient = -1, cameraPos = -1,
        fogColour = -1, fog = -1;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Renderer::Impl {
  // Set at the very end of init and cleared by shutdown. Settings that shape GL objects (shadow
  // map size, anti-aliasing) can change only while it is false.
  bool ready = false;
  bool gles = false;
  // The size used when a draw list names no viewport of its own.
  int windowW = 0, windowH = 0;
  // The size of the last frame drawn, which readPixels reads back.
  int lastW = 0, lastH = 0;
  std::string fontPath;
  int shadowSize = 1024;
  // Combined with the list's own shadow flag in each draw, so it can be switched at any time.
  bool shadowsAllowed = true;
  std::optional<AntiAliasing> aaAsked;  // else the platform's (render_defaults.h)
  int samplesAsked = 0;
  std::string aaName = "none";

  // The order matches kLitDefines in init; the values index litProgram and lit.
  enum Lit { kParts, kMeshes, kModels, kPosedModels, kLitCount };
  std::array<GLuint, kLitCount> litProgram{};
  std::array<LitUniforms, kLitCount> lit{};
  enum Depth { kDepthParts, kDepthPosed, kDepthCount };
  std::array<GLuint, kDepthCount> depthProgram{};
  std::array<GLint, kDepthCount> depthViewProj{};
  GLuint overlayProgram = 0, skyProgram = 0;
  GLint overlayMatrix = -1, skyMatrix = -1;
  // Anti-aliasing: the world is drawn into sceneFbo (multisampled for Msaa, a texture for
  // Fxaa), then resolved or filtered into the window; the screen UI is drawn after that.
  AntiAliasing aa = AntiAliasing::None;
  // The sample count for Msaa, after limiting it to what the driver offers.
  int samples = 0;
  // sceneColour names a renderbuffer under Msaa and a texture otherwise, so aa must not change
  // while a target exists: releaseSceneTarget goes by it.
  GLuint sceneFbo = 0, sceneColour = 0, sceneDepth = 0;
  // Zero while there is no target, which never equals a real viewport, so draw then makes one.
  int sceneW = 0, sceneH = 0;
  // Whether the first resolve into the window has been tested for errors; the test is made only
  // once, since glGetError can stall the driver.
  bool resolveChecked = false;
  // The full-screen triangle reads no attributes, but a core profile still refuses to draw without
  // a vertex array bound.
  GLuint fxaaProgram = 0, emptyVao = 0;
  GLint fxaaTexel = -1;
  Result<> makeSceneTarget(int w, int h);
  void releaseSceneTarget();
  // The shaders have this width written out as 1024 in poseRow; change both together.
  static constexpr int kPoseTexWidth = 1024;

  // A mesh on the GPU with its bounding sphere in its own space. Copies share the same GL names;
  // only shutdown deletes them.
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    int indices = 0;
    Vec3 centre{0.f};
    float radius = 0.f;
  };
  std::array<GpuMesh, kPrimitiveCount> primitives;
  std::vector<GpuMesh> meshes;

  // What is needed to draw a see-through model part by part.
  struct Part {
    int primitive;
    int slot;
  };
  struct Model {
    std::vector<Part> parts;
    // One matrix a part, in the order of parts; used for see-through models that are not posed.
    std::vector<Mat4> rest;
    int restPose = 0;       // where the rest pose starts in the pose texture, in parts
    bool oneSided = false;  // has planes or quads, which must not be culled
    // Lets draw ignore the alpha of colour slots that no part of the model uses.
    std::array<bool, draw::kMaxSlots> usesSlot{};
    float radius = 1.f;       // around the model's origin, covering every pose
    bool spansLevel = false;  // ground and the like: drawn after everything else opaque
    GpuMesh merged;           // all parts in their rest pose, for instances that are not posed
    GpuMesh skinned;          // all parts about their own origins, placed by their pose matrices
  };
  std::vector<Model> models;

  // Each frame writes the next buffer or map of a ring: rewriting one that an earlier frame
  // still reads would make the driver wait for that frame to finish.
  static constexpr int kRing = 3;
  std::array<GLuint, kRing> partBuffer{}, modelBuffer{};
  std::array<GLuint, kRing> shadowTex{}, shadowFbo{};
  std::array<GLuint, kRing> poseTex{};
  // Lines allocated in each ring texture, which may be more than a frame fills. Zero means that
  // the texture has no storage yet.
  std::array<int, kRing> poseRows{};
  std::vector<Vec4> restRows;  // rest poses of every model, at the start of each pose texture
  // Counts the frames drawn; its remainder by kRing picks the buffers.
  int frame = 0;
  GLuint fontTex = 0, spriteTex = 0;
  GLuint overlayVao = 0, overlayVbo = 0;

  render::Font font;
  bool fontWarned = false;
  render::SpriteAtlas sprites;

  // Per-frame lists, kept to avoid reallocating.
  std::array<std::vector<PartEntry>, kPrimitiveCount> opaque, shadowParts;
  // Whole models by model id: in their rest pose, and posed.
  std::vector<std::vector<ModelEntry>> opaqueModels, shadowModels, opaquePosed, shadowPosed;
  // Kept one by one, since blending needs an order across all models.
  struct Transparent {
    PartEntry entry;
    int primitive;
    // Distance along the camera's forward axis, the key for sorting back to front.
    float depth;
  };
  std::vector<Transparent> transparent;
  std::vector<PartEntry> partUpload;
  std::vector<ModelEntry> modelUpload;
  std::vector<Vec4> poseUpload;
  // Scratch list used for the sky, the world overlays and the UI in turn; each user clears it
  // before filling it.
  std::vector<render::OverlayVertex> overlay;

  Result<> compile(GLuint& program, const char* vs, const char* fs, const std::string& defines, bool instanced);
  void loadFont();
  GpuMesh upload(const std::vector<PackedVertex>& vertices, const std::vector<uint32_t>& indices);
  void pointInstances(GLuint buffer, size_t offset, GLsizei stride, int colours);
  void drawInstanced(const GpuMesh& mesh, GLuint buffer, size_t offset, GLsizei stride, int colours, int count,
                     RenderStats& stats);
  void drawOverlay(const Mat4& matrix, GLuint program, GLint matrixAt, RenderStats& stats);
};

// Builds one program from a vertex and a fragment source. Both stages get the same defines, as
// their outputs and inputs have to agree on FLAT_SHADING. For instanced programs kInstanceInputs
// goes in front of the vertex source, which calls its toWorld.
Result<> Renderer::Impl::compile(GLuint& program, const char* vs, const char* fs, const std::string& defines,
                                 bool instanced) {
  const std::string header = shaderHeader(gles) + defines;
  // Returns 0 and fills err when the source does not compile; the failed shader is already deleted
  // then.
  auto stage = [&](GLenum type, const std::string& src, std::string& err) -> GLuint {
    GLuint s = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      err = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader does not compile: " + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  std::string err;
  GLuint v = stage(GL_VERTEX_SHADER, header + (instanced ? kInstanceInputs : "") + vs, err);
  if (!v) return refusal(err);
  GLuint f = stage(GL_FRAGMENT_SHADER, header + fs, err);
  if (!f) {
    glDeleteShader(v);
    return refusal(err);
  }
  program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  // Shaders that are still attached are only marked here; GL frees them along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    return refusal(std::string("shader program does not link: ") + log);
  }
  return {};
}

// Called by init and again by setFontPath; the texture name is made once and then refilled.
// Failing to load is not fatal: text is left out and the reason is printed once for each path set.
void Renderer::Impl::loadFont() {
  const std::string path = render::resolveFontPath(fontPath);
  if (Result<> loaded = font.load(path); !loaded) {
    if (!fontWarned)
      std::fprintf(stderr, "botmarch: %s; text will not be drawn (set BOTMARCH_FONT to a .ttf)\n",
                   loaded.message().c_str());
    fontWarned = true;
  }
  if (!fontTex) glGenTextures(1, &fontTex);
  glBindTexture(GL_TEXTURE_2D, fontTex);
  // Rows of one byte a pixel need not be a multiple of four long, as GL's default alignment of 4
  // would assume; without this an odd width would come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const uint8_t empty = 0;
  if (font.loaded())
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.atlas().data());
  else  // keep the texture unit valid without a font
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &empty);
  // Has to follow the upload of level 0. The filter below reads mipmaps, and without them the
  // texture would be incomplete and not give its contents.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Copies vertices and indices into static buffers and records their layout in a vertex array. The
// bounding sphere is the one around the bounding box: a cube from -1 to 1 gets centre 0 and radius
// 1.73. Instance attributes are left to pointInstances, as their place changes from draw to draw.
Renderer::Impl::GpuMesh Renderer::Impl::upload(const std::vector<PackedVertex>& vertices,
                                               const std::vector<uint32_t>& indices) {
  GpuMesh g;
  g.indices = static_cast<int>(indices.size());
  Vec3 lo(1e30f), hi(-1e30f);
  for (const PackedVertex& v : vertices) {
    lo = glm::min(lo, Vec3(v.pos[0], v.pos[1], v.pos[2]));
    hi = glm::max(hi, Vec3(v.pos[0], v.pos[1], v.pos[2]));
  }
  // Without vertices lo and hi still hold their start values, which would give an absurd sphere;
  // the centre and radius stay 0 instead.
  if (!vertices.empty()) {
    g.centre = (lo + hi) * 0.5f;
    g.radius = glm::length(hi - lo) * 0.5f;
  }
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(PackedVertex)), vertices.data(),
               GL_STATIC_DRAW);
  constexpr GLsizei stride = sizeof(PackedVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PackedVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PackedVertex, normal)));
  glEnableVertexAttribArray(2);
  // Normalised, so that a byte of 255 reaches the shader as exactly 1: the one-hot slot of a
  // merged model then picks its colour undimmed.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(PackedVertex, colour)));
  // The index buffer's binding belongs to the vertex array, so it is bound while g.vao is still
  // current and must not be unbound before it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  return g;
}

// Points attributes 3 and up at the instances that start at a byte offset. GL 3.3 and ES 3.0 have
// no draw call that takes a first instance, so the offset goes into the pointers and they are set
// anew for each draw. The mesh's vertex array has to be bound already, since it is what records
// them. One colour uses locations 3 to 6; whole models go on to 9.
void Renderer::Impl::pointInstances(GLuint buffer, size_t offset, GLsizei stride, int colours) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  for (int k = 0; k < 3 + colours; ++k) {
    const auto at = static_cast<GLuint>(3 + k);
    glEnableVertexAttribArray(at);
    glVertexAttribPointer(at, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset + static_cast<size_t>(k) * sizeof(Vec4)));
    // A divisor of 1 moves on once an instance instead of once a vertex.
    glVertexAttribDivisor(at, 1);
  }
  // The number of colours doubles as the sign of a ModelEntry. The unposed program does not read
  // location 10, so setting it there does no harm.
  if (colours == draw::kMaxSlots) {  // a whole model: also where its pose starts
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset + offsetof(ModelEntry, pose)));
    glVertexAttribDivisor(10, 1);
  }
}

// Draws count instances of one mesh whose data starts at a byte offset in the buffer. The caller
// has already chosen the program. An empty run returns before any GL call and does not count as a
// draw.
void Renderer::Impl::drawInstanced(const GpuMesh& mesh, GLuint buffer, size_t offset, GLsizei stride, int colours,
                                   int count, RenderStats& stats) {
  if (count <= 0 || mesh.indices == 0) return;
  glBindVertexArray(mesh.vao);
  pointInstances(buffer, offset, stride, colours);
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indices, GL_UNSIGNED_INT, nullptr, count);
  ++stats.drawCalls;
  // A box of 36 indices drawn 5 times counts 5 * 12 = 60 triangles. Shadow draws are counted as
  // well.
  stats.triangles += static_cast<int64_t>(count) * (mesh.indices / 3);
}

// Sends the scratch list as plain triangles in one call. The buffer gets new storage each time, so
// one buffer serves several calls a frame without waiting for the earlier ones. Within a call
// triangles blend in list order, so what was added later lies on top.
void Renderer::Impl::drawOverlay(const Mat4& matrix, GLuint program, GLint matrixAt, RenderStats& stats) {
  if (overlay.empty()) return;
  glUseProgram(program);
  glUniformMatrix4fv(matrixAt, 1, GL_FALSE, glm::value_ptr(matrix));
  glBindVertexArray(overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlay.size() * sizeof(render::OverlayVertex)), overlay.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size()));
  ++stats.drawCalls;
  stats.triangles += static_cast<int64_t>(overlay.size() / 3);
}

// ---------------------------------------------------------------------------------------------

Result<> Renderer::Impl::makeSceneTarget(int w, int h) {
  // Drops the previous target first, so calling again is how the size is changed. aa must already
  // hold the mode that the new target is for, and must be the mode the old one was made with. If
  // the framebuffer turns out incomplete everything is released again and the size stays zero.
  releaseSceneTarget();
  w = std::max(w, 1);
  h = std::max(h, 1);
  glGenFramebuffers(1, &sceneFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glGenRenderbuffers(1, &sceneDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  // Colour and depth need the same number of samples, or the framebuffer is incomplete.
  if (aa == AntiAliasing::Msaa) {
    glGenRenderbuffers(1, &sceneColour);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColour);
    // Binding the colour buffer displaced the depth buffer, and storage is given to whichever is
    // bound.
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  } else {
    glGenTextures(1, &sceneColour);
    glBindTexture(GL_TEXTURE_2D, sceneColour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Linear filtering matters to FXAA: its taps fall between pixels and rely on the blend of
    // their neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour, 0);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    releaseSceneTarget();
    return refusal("the anti-aliased frame buffer is not complete");
  }
  sceneW = w;
  sceneH = h;
  return {};
}

// Goes by aa to tell a renderbuffer from a texture, so callers that switch the mode have to call
// this before they do. It does nothing when there is no target.
void Renderer::Impl::releaseSceneTarget() {
  if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
  if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
  if (sceneColour) {
    if (aa == AntiAliasing::Msaa)
      glDeleteRenderbuffers(1, &sceneColour);
    else
      glDeleteTextures(1, &sceneColour);
  }
  // The size goes with the names, so that the next draw sees a mismatch and builds a new target.
  sceneFbo = sceneColour = sceneDepth = 0;
  sceneW = sceneH = 0;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// The GL context still has to be current here if the renderer was initialised and not yet shut
// down.
Renderer::~Renderer() { shutdown(); }

// Before init the path is only stored, and init loads it. Afterwards the font is loaded at once,
// and a new path may warn anew.
void Renderer::setFontPath(const std::string& path) {
  impl_->fontPath = path;
  if (impl_->ready) {
    impl_->fontWarned = false;
    impl_->loadFont();
  }
}

// Ignored once the renderer is ready, as the depth textures have their size by then. 100 becomes
// 256, and 10000 becomes 4096.
void Renderer::setShadowMapSize(int texels) {
  if (!impl_->ready) impl_->shadowSize = std::clamp(texels, 256, 4096);
}

// Ignored once the renderer is ready. For Msaa a sample count below 2 stands for the default of 4,
// chosen in init.
void Renderer::setAntiAliasing(AntiAliasing mode, int samples) {
  if (impl_->ready) return;
  impl_->aaAsked = mode;
  impl_->samplesAsked = samples;
}

std::string Renderer::antiAliasingName() const { return impl_->aaName; }

void Renderer::setShadowsAllowed(bool allowed) { impl_->shadowsAllowed = allowed; }

bool Renderer::hasFont() const { return impl_->font.loaded(); }

bool Renderer::hasSprite(const std::string& name) const { return impl_->sprites.find(name) >= 0; }

float Renderer::textWidth(const std::string& text, float size) const { return impl_->font.width(text, size); }

// Sets up all GL objects, and returns at once when that has been done. The context's kind is found
// first, since compile needs it for the shader header. A refusal on the way leaves ready false, so
// draw and the register calls keep doing nothing.
Result<> Renderer::init(Window& window) {
  Impl& d = *impl_;
  if (d.ready) return {};
  BM_ASSERT(window.isOpen(), "the renderer needs an open window");
  d.gles = gl::isEs();
  // The version is compared as two digits: 33 for GL 3.3, 30 for ES 3.0.
  if (gl::version() < (d.gles ? 30 : 33))
    return refusal(std::string("OpenGL ") + (d.gles ? "ES 3.0" : "3.3") + " is needed, the driver gives " +
                   reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  d.windowW = window.width();
  d.windowH = window.height();

  // In the order of the Lit enum. Meshes get no define and so are shaded smoothly, with one colour
  // an instance.
  static const char* kLitDefines[Impl::kLitCount] = {
      "#define FLAT_SHADING 1\n", "", "#define FLAT_SHADING 1\n#define MERGED_MODEL 1\n",
      "#define FLAT_SHADING 1\n#define MERGED_MODEL 1\n#define SKINNED 1\n"};
  for (size_t v = 0; v < Impl::kLitCount; ++v)
    if (Result<> e = d.compile(d.litProgram[v], kLitVertex, kLitFragment, kLitDefines[v], true); !e) return e;
  for (size_t v = 0; v < Impl::kDepthCount; ++v)
    if (Result<> e = d.compile(d.depthProgram[v], kDepthVertex, kDepthFragment,
                               v == Impl::kDepthPosed ? "#define SKINNED 1\n" : "", true);
        !e)
      return e;
  if (Result<> e = d.compile(d.overlayProgram, kOverlayVertex, kOverlayFragment, "", false); !e) return e;
  if (Result<> e = d.compile(d.skyProgram, kOverlayVertex, kSkyFragment, "", false); !e) return e;
  if (Result<> e = d.compile(d.fxaaProgram, kFullScreenVertex, kFxaaFragment, "", false); !e) return e;
  glGenVertexArrays(1, &d.emptyVao);
  // An explicit request wins; otherwise the platform decides by the pixel density of the window.
  d.aa = d.aaAsked.value_or(render::defaultAntiAliasing(window.pixelRatio()));
  d.aaName = "none";
  if (d.aa == AntiAliasing::Msaa) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // Asked for 8 with a driver limit of 4 gives 4; asked for 0 or 1 means 4. A limit below 2
    // leaves nothing to multisample, and FXAA takes over.
    d.samples = std::min(d.samplesAsked > 1 ? d.samplesAsked : 4, static_cast<int>(most));
    if (d.samples >= 2) {
      d.aaName = "msaa " + std::to_string(d.samples) + "x";
    } else {
      d.aa = AntiAliasing::Fxaa;
      d.aaName = "fxaa (the driver offers no multisampling)";
    }
  } else if (d.aa == AntiAliasing::Fxaa) {
    d.aaName = "fxaa";
  }
  if (d.aa != AntiAliasing::None) {
    if (Result<> e = d.makeSceneTarget(d.windowW, d.windowH); !e) {
      // makeSceneTarget has released its half-made objects by now, so the mode may change. If
      // FXAA's target fails too, init gives up.
      if (d.aa == AntiAliasing::Msaa) {  // multisampling offered but not for this target
        d.aa = AntiAliasing::Fxaa;
        d.aaName = "fxaa (" + e.error().reason + ")";
        e = d.makeSceneTarget(d.windowW, d.windowH);
      }
      if (!e) return e;
    }
  }

  auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
  for (size_t v = 0; v < Impl::kLitCount; ++v) {
    GLuint p = d.litProgram[v];
    d.lit[v] = {loc(p, "uViewProj"),  loc(p, "uShadowMatrix"), loc(p, "uShadowOn"),
                loc(p, "uToLight"),   loc(p, "uLightColour"),  loc(p, "uAmbient"),
                loc(p, "uCameraPos"), loc(p, "uFogColour"),    loc(p, "uFog")};
    // Sampler uniforms are set once, as the texture units are fixed: 1 shadow map, 2 font, 3
    // sprites, 4 poses, 5 the scene for FXAA. Left at unit 0, the shadow sampler and the pose
    // sampler would share it, and GL refuses to draw with two sampler types on one unit. glUniform
    // acts on the program in use, hence the glUseProgram.
    glUseProgram(p);
    glUniform1i(loc(p, "uShadowMap"), 1);
    glUniform1i(loc(p, "uPoses"), 4);
  }
  for (size_t v = 0; v < Impl::kDepthCount; ++v) {
    d.depthViewProj[v] = loc(d.depthProgram[v], "uViewProj");
    glUseProgram(d.depthProgram[v]);
    glUniform1i(loc(d.depthProgram[v], "uPoses"), 4);
  }
  d.fxaaTexel = loc(d.fxaaProgram, "uTexel");
  glUseProgram(d.fxaaProgram);
  glUniform1i(loc(d.fxaaProgram, "uScene"), 5);
  d.skyMatrix = loc(d.skyProgram, "uMatrix");
  d.overlayMatrix = loc(d.overlayProgram, "uMatrix");
  glUseProgram(d.overlayProgram);
  glUniform1i(loc(d.overlayProgram, "uFont"), 2);
  glUniform1i(loc(d.overlayProgram, "uSprites"), 3);
  glUseProgram(0);

  // Stored by the value of the Primitive enum, which is how draw finds them.
  for (int i = 0; i < kPrimitiveCount; ++i) {
    render::PrimitiveMesh m = render::buildPrimitive(static_cast<Primitive>(i));
    std::vector<PackedVertex> vertices;
    for (size_t v = 0; v < m.positions.size(); ++v)
      vertices.push_back({{m.positions[v].x, m.positions[v].y, m.positions[v].z, 0.f},
                          {m.normals[v].x, m.normals[v].y, m.normals[v].z},
                          {255, 255, 255, 255}});
    d.primitives[static_cast<size_t>(i)] = d.upload(vertices, m.indices);
    // Parts take their colour from the instance alone.
    glBindVertexArray(d.primitives[static_cast<size_t>(i)].vao);
    // With the array off, the shader gets the constant that drawParts sets with glVertexAttrib4f.
    glDisableVertexAttribArray(2);
  }
  glBindVertexArray(0);

  glGenBuffers(Impl::kRing, d.partBuffer.data());
  glGenTextures(Impl::kRing, d.poseTex.data());
  for (GLuint t : d.poseTex) {
    glBindTexture(GL_TEXTURE_2D, t);
    // The texture has no mipmaps, so the default filter would leave it incomplete; 32-bit float
    // textures cannot be relied on to filter linearly in ES 3.0 either. Storage comes later, in
    // draw, once the number of matrices is known.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glGenBuffers(Impl::kRing, d.modelBuffer.data());

  // Shadow maps: depth textures, compared in the shader with hardware filtering.
  glGenTextures(Impl::kRing, d.shadowTex.data());
  glGenFramebuffers(Impl::kRing, d.shadowFbo.data());
  for (size_t i = 0; i < Impl::kRing; ++i) {
    glBindTexture(GL_TEXTURE_2D, d.shadowTex[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, d.shadowSize, d.shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler2DShadow needs the comparison switched on; it yields 1 where the fragment is no
    // deeper than the stored depth, which means lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, d.shadowTex[i], 0);
    // There is no colour attachment, so drawing to and reading from colour are turned off; desktop
    // GL could call the framebuffer incomplete otherwise.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) return refusal("the shadow map framebuffer is not complete");
  }

  d.sprites = render::buildSprites(128);
  glGenTextures(1, &d.spriteTex);
  glBindTexture(GL_TEXTURE_2D, d.spriteTex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, d.sprites.width, d.sprites.height, 0, GL_RED, GL_UNSIGNED_BYTE,
               d.sprites.pixels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  d.loadFont();

  glGenVertexArrays(1, &d.overlayVao);
  glGenBuffers(1, &d.overlayVbo);
  glBindVertexArray(d.overlayVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.overlayVbo);
  using render::OverlayVertex;
  // The layout is recorded once, because the overlay always lives in this one buffer; drawOverlay
  // only replaces the contents.
  constexpr GLsizei stride = sizeof(OverlayVertex);
  auto attribute = [&](GLuint at, GLint size, GLenum type, GLboolean norm, size_t offset) {
    glEnableVertexAttribArray(at);
    glVertexAttribPointer(at, size, type, norm, stride, reinterpret_cast<void*>(offset));
  };
  attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(OverlayVertex, pos));
  attribute(1, 2, GL_FLOAT, GL_FALSE, offsetof(OverlayVertex, uv));
  attribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(OverlayVertex, colour));
  attribute(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(OverlayVertex, colour2));
  attribute(4, 4, GL_FLOAT, GL_FALSE, offsetof(OverlayVertex, params));
  glBindVertexArray(0);

  d.ready = true;
  return {};
}

// Deletes everything init and the register calls made, and zeroes the names. Model and mesh
// indices handed out before are void after this. Calling it twice, or before init, does nothing.
void Renderer::shutdown() {
  Impl& d = *impl_;
  if (!d.ready) return;
  auto release = [](Impl::GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    g = {};
  };
  for (auto& g : d.primitives) release(g);
  for (auto& g : d.meshes) release(g);
  for (auto& m : d.models) {
    release(m.merged);
    release(m.skinned);
  }
  d.meshes.clear();
  d.models.clear();
  glDeleteBuffers(Impl::kRing, d.partBuffer.data());
  glDeleteBuffers(Impl::kRing, d.modelBuffer.data());
  glDeleteTextures(Impl::kRing, d.shadowTex.data());
  glDeleteTextures(Impl::kRing, d.poseTex.data());
  d.poseTex = {};
  // Has to be cleared along with the textures: with an old count draw would take a new texture for
  // one that already has storage, and write into nothing.
  d.poseRows = {};
  // Each model's restPose points into this list, so the two are emptied together.
  d.restRows.clear();
  glDeleteFramebuffers(Impl::kRing, d.shadowFbo.data());
  const GLuint textures[] = {d.fontTex, d.spriteTex};
  glDeleteTextures(2, textures);
  glDeleteVertexArrays(1, &d.overlayVao);
  glDeleteBuffers(1, &d.overlayVbo);
  for (GLuint p : d.litProgram) glDeleteProgram(p);
  for (GLuint p : d.depthProgram) glDeleteProgram(p);
  glDeleteProgram(d.overlayProgram);
  glDeleteProgram(d.skyProgram);
  glDeleteProgram(d.fxaaProgram);
  glDeleteVertexArrays(1, &d.emptyVao);
  // Relies on aa still naming the mode that the target was built for.
  d.releaseSceneTarget();
  d.fxaaProgram = d.emptyVao = 0;
  d.partBuffer = d.modelBuffer = d.shadowTex = d.shadowFbo = {};
  d.litProgram = {};
  d.fontTex = d.spriteTex = d.overlayVao = d.overlayVbo = 0;
  d.depthProgram = {};
  d.overlayProgram = d.skyProgram = 0;
  d.ready = false;
}

// Turns a model definition into two merged meshes, one baked in the rest pose and one with each
// part about its own origin, plus its rest matrices for the pose texture. Returns the index that
// draw lists use, or -1 before init.
int Renderer::registerModel(const ModelDef& def) {
  Impl& d = *impl_;
  if (!d.ready) return -1;
  Impl::Model m;
  evaluatePose(def, PoseState{}, 0.f, m.rest);
  float radius = 0.f;
  std::vector<PackedVertex> baked, local;
  std::vector<uint32_t> indices;
  for (size_t i = 0; i < def.parts.size(); ++i) {
    const ModelPart& part = def.parts[i];
    // Slots out of range go to the nearest valid one, as the slot indexes both the vertex colour
    // and the instance's colours.
    const int slot = std::clamp(part.slot, 0, draw::kMaxSlots - 1);
    m.parts.push_back({static_cast<int>(part.primitive), slot});
    m.usesSlot[static_cast<size_t>(slot)] = true;
    if (part.primitive == Primitive::Plane || part.primitive == Primitive::Quad) m.oneSided = true;
    const Mat4& r = m.rest[i];
    // The farthest corner of the unit cube is 0.87 from its centre; a capsule reaches 1.
    const float reach = maxScale(r) * (part.primitive == Primitive::Capsule ? 1.f : 0.87f);
    // A part scaled by 2 whose centre is 3 from the origin reaches 3 + 1.74 = 4.74. The sphere is
    // centred on the model's origin, so draw can test it with the instance's translation alone.
    radius = std::max(radius, glm::length(Vec3(r[3])) + reach);

    // The merged meshes: every part's primitive with its slot one-hot in the vertex colour,
    // once moved to its rest place and once about its own origin, tagged with the part (for
    // the matrices of the pose texture to move).
    render::PrimitiveMesh prim = render::buildPrimitive(part.primitive);
    // The inverse transpose keeps normals at right angles to their faces when a part is scaled
    // unevenly; the plain matrix would tilt them.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(r)));
    // Indices of a primitive start at 0, so they are shifted by the vertices already there. baked
    // and local grow together, vertex for vertex, which is why one index list serves both.
    const auto first = static_cast<uint32_t>(local.size());
    for (size_t v = 0; v < prim.positions.size(); ++v) {
      const Vec3& p = prim.positions[v];
      const Vec3& n = prim.normals[v];
      // The part's number travels in w, and the shader adds it to the instance's pose start to
      // find its matrix.
      PackedVertex pv{{p.x, p.y, p.z, static_cast<float>(i)}, {n.x, n.y, n.z}, {0, 0, 0, 0}};
      // The shader multiplies the matrix of four slot colours by this: slot 2 is (0, 0, 1, 0) and
      // yields the third colour as it is.
      pv.colour[slot] = 255;
      local.push_back(pv);
      const Vec3 q = Vec3(r * Vec4(p, 1.f));
      Vec3 qn = normalMatrix * n;
      // A vertex that no triangle ends on may carry no normal; normalising a zero vector would
      // give NaN.
      if (glm::dot(qn, qn) > 0.f) qn = glm::normalize(qn);
      pv = {{q.x, q.y, q.z, 0.f}, {qn.x, qn.y, qn.z}, {0, 0, 0, 0}};
      pv.colour[slot] = 255;
      baked.push_back(pv);
    }
    for (uint32_t idx : prim.indices) indices.push_back(first + idx);
  }
  m.radius = radius * 1.15f;  // room for the poses' bob and bounce
  // Measured with the margin included: a reach of 87 gives 100.05 and already counts as ground.
  m.spansLevel = m.radius > kSpansLevel;
  m.merged = d.upload(baked, indices);
  m.skinned = d.upload(local, indices);
  // Counted in parts, three rows each: if the first model has 5 parts, the list holds 15 rows and
  // the second model starts at 5.
  m.restPose = static_cast<int>(d.restRows.size() / 3);
  for (const Mat4& r : m.rest) {
    Vec4 r0, r1, r2;
    rowsOf(r, r0, r1, r2);
    // Only ever added to the end while the renderer runs, so the restPose of earlier models stays
    // right.
    d.restRows.insert(d.restRows.end(), {r0, r1, r2});
  }
  d.models.push_back(std::move(m));
  return static_cast<int>(d.models.size()) - 1;
}

// Packs the vertices, turning colours into bytes, and keeps the indices as given. Returns the
// index for draw lists, or -1 before init.
int Renderer::registerMesh(const MeshData& data) {
  Impl& d = *impl_;
  if (!d.ready) return -1;
  std::vector<PackedVertex> packed;
  packed.reserve(data.vertices.size());
  for (const MeshVertex& v : data.vertices)
    packed.push_back({{v.position.x, v.position.y, v.position.z, 0.f},
                      {v.normal.x, v.normal.y, v.normal.z},
                      {toByte(v.colour.x), toByte(v.colour.y), toByte(v.colour.z), toByte(v.colour.w)}});
  d.meshes.push_back(d.upload(packed, data.indices));
  return static_cast<int>(d.meshes.size()) - 1;
}

// Only notes the size; the next draw compares it with the scene target and rebuilds that if
// needed.
void Renderer::resize(int width, int height) {
  impl_->windowW = width;
  impl_->windowH = height;
}

// Draws one frame. The CPU side comes first: cull, sort, lay out and upload all instances. The
// passes then draw ranges of those buffers, so the offsets worked out while laying out have to
// match the order of the upload.
void Renderer::draw(const draw::DrawList& list) {
  Impl& d = *impl_;
  stats_ = {};
  if (!d.ready) return;
  RenderStats& st = stats_;

  // A list that gives no viewport takes the window's size. A size of zero, as of a minimised
  // window, draws nothing and would otherwise divide by zero in the aspect ratio.
  const int vw = list.viewport.x > 0.f ? static_cast<int>(list.viewport.x) : d.windowW;
  const int vh = list.viewport.y > 0.f ? static_cast<int>(list.viewport.y) : d.windowH;
  if (vw <= 0 || vh <= 0) return;
  d.lastW = vw;
  d.lastH = vh;

  // Camera: its own +z is forward and +x is right on screen. GL's eye space looks down -z, so
  // mirror z after moving the world into camera space.
  const draw::Camera& cam = list.camera;
  // Normalised because a quaternion of another length would not give clean unit axes for the view.
  const Quat camRot = glm::normalize(cam.rotation);
  render::OverlayView view;
  view.position = cam.position;
  view.right = camRot * kRight;
  view.up = camRot * kUp;
  view.forward = camRot * kForward;
  view.nearPlane = cam.nearPlane;
  view.tanHalfFovY = std::tan(glm::radians(cam.fovY) * 0.5f);
  view.viewportHeight = static_cast<float>(vh);
  const Mat4 camWorld = glm::translate(Mat4(1.f), cam.position) * glm::mat4_cast(camRot);
  // A point 10 m ahead of the camera has z = +10 in camera space and -10 after the mirror, as
  // glm::perspective expects. The mirror also reverses the winding on screen, which the main pass
  // allows for with GL_CW.
  const Mat4 viewMatrix = glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f)) * glm::inverse(camWorld);
  const Mat4 proj = glm::perspective(glm::radians(cam.fovY), static_cast<float>(vw) / static_cast<float>(vh),
                                     cam.nearPlane, cam.farPlane);
  const Mat4 viewProj = proj * viewMatrix;
  const Frustum frustum(viewProj);

  // Light: an orthographic box around the focus point, snapped to whole texels so that
  // shadows do not crawl as the focus moves.
  const draw::Light& light = list.light;
  // A direction too short to normalise is replaced by light from straight above.
  const Vec3 lightDir = glm::length(light.direction) > 1e-6f ? glm::normalize(light.direction) : -kUp;
  // lookAt breaks down when the up vector is parallel to the view, so a nearly vertical light
  // takes kForward as its up.
  const Mat4 lightView = glm::lookAt(Vec3(0.f), lightDir, std::fabs(lightDir.y) > 0.99f ? kForward : kUp);
  Vec3 f = Vec3(lightView * Vec4(light.shadowFocus, 1.f));
  const float R = std::max(light.shadowRadius, 1.f);
  // The width of one shadow texel in metres: a radius of 32 on a map of 1024 gives 64 / 1024 =
  // 0.0625.
  const float texel = 2.f * R / static_cast<float>(d.shadowSize);
  // With that texel, 1.30 is 20.8 texels, floored to 20, so 1.25. The box moves in whole texels
  // and a still edge keeps falling on the same ones.
  f.x = std::floor(f.x / texel) * texel;
  f.y = std::floor(f.y / texel) * texel;
  // The light looks down its -z, so the focus lies at distance -f.z. The box reaches 120 m to
  // either side of it, which takes in casters well in front of the area that is shown.
  const Mat4 lightViewProj = glm::ortho(f.x - R, f.x + R, f.y - R, f.y + R, -f.z - 120.f, -f.z + 120.f) * lightView;
  const Frustum lightBox(lightViewProj);
  const bool shadows = light.shadows && d.shadowsAllowed;

  // Gather. An opaque model instance is one instance of its merged mesh, posed by its part
  // matrices in the pose texture; a see-through one is drawn part by part, to be sorted.
  const int listPose = static_cast<int>(d.restRows.size() / 3);
  for (auto& v : d.opaque) v.clear();
  for (auto& v : d.shadowParts) v.clear();
  for (auto* lists : {&d.opaqueModels, &d.shadowModels, &d.opaquePosed, &d.shadowPosed}) {
    // These lists are indexed by model id, and models may have been registered since the last
    // frame. Clearing keeps the memory for reuse.
    lists->resize(d.models.size());
    for (auto& v : *lists) v.clear();
  }
  d.transparent.clear();
  const int modelCount = static_cast<int>(d.models.size());
  for (const draw::ModelInstance& inst : list.models) {
    // Unknown models, including the -1 of a failed registration, are passed over.
    if (inst.model < 0 || inst.model >= modelCount) continue;
    const Vec3 origin = Vec3(inst.world[3]);
    int id = inst.model;
    bool low = false;
    const float distance = glm::length(origin - cam.position);
    // The far model is tried first, then the nearer level of detail; each needs a known id and a
    // distance above zero. With lodDistance 40 and farDistance 120, an instance at 60 uses
    // lodModel and one at 150 farModel, or lodModel if it has no far one.
    if (inst.farModel >= 0 && inst.farModel < modelCount && inst.farDistance > 0.f && distance > inst.farDistance) {
      id = inst.farModel;
      low = true;
    } else if (inst.lodModel >= 0 && inst.lodModel < modelCount && inst.lodDistance > 0.f &&
               distance > inst.lodDistance) {
      id = inst.lodModel;
      low = true;
    }
    const Impl::Model& model = d.models[static_cast<size_t>(id)];
    const float radius = model.radius * maxScale(inst.world);
    const bool inView = frustum.sees(origin, radius);
    // Tested apart from the view: a thing behind the camera may still throw its shadow into the
    // picture.
    const bool inShadow = shadows && inst.castShadow && lightBox.sees(origin, radius);
    if (!inView && !inShadow) continue;
    if (inView) {
      ++st.modelsDrawn;
      if (low) ++st.modelsLowDetail;
    }
    const bool posed =
        !low && inst.pose >= 0 && static_cast<size_t>(inst.pose) + model.parts.size() <= list.poseMatrices.size();
    bool opaque = true;
    for (size_t s = 0; s < draw::kMaxSlots; ++s)
      if (model.usesSlot[s] && inst.colours[s].w < 1.f) opaque = false;
    // The usual case: all colours in use are solid, so the whole model is a single instance of a
    // merged mesh, and the GPU moves the parts.
    if (opaque) {
      ModelEntry e;
      rowsOf(inst.world, e.r0, e.r1, e.r2);
      e.colours = inst.colours;
      e.pose = static_cast<float>(posed ? listPose + inst.pose : model.restPose);
      if (inView) (posed ? d.opaquePosed : d.opaqueModels)[static_cast<size_t>(id)].push_back(e);
      if (inShadow) (posed ? d.shadowPosed : d.shadowModels)[static_cast<size_t>(id)].push_back(e);
      continue;
    }
    // Part by part the matrices are combined here on the CPU. Both sources hold one matrix for
    // each part, in the same order.
    const Mat4* pose = posed ? list.poseMatrices.data() + inst.pose : model.rest.data();
    for (size_t i = 0; i < model.parts.size(); ++i) {
      const Impl::Part& part = model.parts[i];
      const Vec4& colour = inst.colours[static_cast<size_t>(part.slot)];
      // Fully transparent parts are left out altogether, shadow included.
      if (colour.w <= 0.f) continue;
      const PartEntry e = partEntry(inst.world * pose[i], colour);
      if (inView) {
        if (colour.w < 1.f) {
          // The w components of the rows are the translation, so this is the part's origin in the
          // world.
          const Vec3 centre{e.r0.w, e.r1.w, e.r2.w};
          d.transparent.push_back({e, part.primitive, glm::dot(centre - cam.position, view.forward)});
        } else {
          // A solid part of a partly see-through model goes with the opaque ones, where it writes
          // depth.
          d.opaque[static_cast<size_t>(part.primitive)].push_back(e);
        }
      }
      // Mostly see-through parts (a fading panel) cast no shadow.
      if (inShadow && colour.w >= 0.5f) d.shadowParts[static_cast<size_t>(part.primitive)].push_back(e);
    }
  }
  // Farthest first, as blending needs. The sort has to come before the upload, since the draw loop
  // finds each entry by its place in this list.
  std::sort(d.transparent.begin(), d.transparent.end(),
            [](const Impl::Transparent& a, const Impl::Transparent& b) { return a.depth > b.depth; });

  // Lay the instances out in this frame's buffers: parts (opaque, shadow, see-through), then
  // meshes; merged models (opaque, shadow) in the other buffer.
  d.partUpload.clear();
  d.modelUpload.clear();
  std::array<size_t, kPrimitiveCount> opaqueAt{}, shadowAt{};
  // Returns where the appended run starts, counted in entries; the draw calls turn it into bytes.
  auto append = [&](const std::vector<PartEntry>& v) {
    size_t at = d.partUpload.size();
    d.partUpload.insert(d.partUpload.end(), v.begin(), v.end());
    return at;
  };
  for (size_t p = 0; p < kPrimitiveCount; ++p) {
    opaqueAt[p] = append(d.opaque[p]);
    st.instances += static_cast<int>(d.opaque[p].size());
  }
  for (size_t p = 0; p < kPrimitiveCount; ++p) {
    shadowAt[p] = append(d.shadowParts[p]);
    st.shadowInstances += static_cast<int>(d.shadowParts[p].size());
  }
  const size_t transparentAt = d.partUpload.size();
  for (const auto& t : d.transparent) d.partUpload.push_back(t.entry);
  st.instances += static_cast<int>(d.transparent.size());
  const size_t meshAt = d.partUpload.size();
  struct MeshDraw {
    int mesh;
    bool inView, inShadow;
  };
  std::vector<MeshDraw> meshDraws;
  for (const draw::MeshInstance& mi : list.meshes) {
    // Pushed even for an unknown mesh, so that entry meshAt + i always belongs to meshDraws[i].
    d.partUpload.push_back(partEntry(mi.world, mi.tint));
    if (mi.mesh < 0 || mi.mesh >= static_cast<int>(d.meshes.size())) {
      meshDraws.push_back({-1, false, false});
      continue;
    }
    const Impl::GpuMesh& g = d.meshes[static_cast<size_t>(mi.mesh)];
    // Unlike a model's, a mesh's sphere is centred on its own bounds, which may lie far from its
    // origin, so the centre is transformed too.
    const Vec3 c = Vec3(mi.world * Vec4(g.centre, 1.f));
    const float r = g.radius * maxScale(mi.world);
    meshDraws.push_back({mi.mesh, frustum.sees(c, r), shadows && mi.castShadow && lightBox.sees(c, r)});
  }
  // Where each model's list starts in the model buffer, for each of the four lists.
  auto layModels = [&](const std::vector<std::vector<ModelEntry>>& lists, int& counter) {
    // The returned starts are indexed by model id and count entries in the shared buffer; models
    // without instances get a start too, but are skipped when drawing.
    std::vector<size_t> at(lists.size());
    for (size_t m = 0; m < lists.size(); ++m) {
      at[m] = d.modelUpload.size();
      d.modelUpload.insert(d.modelUpload.end(), lists[m].begin(), lists[m].end());
      counter += static_cast<int>(lists[m].size());
    }
    return at;
  };
  const std::vector<size_t> opaqueModelAt = layModels(d.opaqueModels, st.instances);
  const std::vector<size_t> opaquePosedAt = layModels(d.opaquePosed, st.instances);
  const std::vector<size_t> shadowModelAt = layModels(d.shadowModels, st.shadowInstances);
  const std::vector<size_t> shadowPosedAt = layModels(d.shadowPosed, st.shadowInstances);

  // Frames take 0, 1, 2, 0 and so on. The instance buffers, pose texture and shadow map of a frame
  // all share this index.
  const size_t ring = static_cast<size_t>(d.frame++ % Impl::kRing);
  const GLuint parts = d.partBuffer[ring], merged = d.modelBuffer[ring];
  glBindBuffer(GL_ARRAY_BUFFER, parts);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.partUpload.size() * sizeof(PartEntry)), d.partUpload.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, merged);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.modelUpload.size() * sizeof(ModelEntry)),
               d.modelUpload.data(), GL_STREAM_DRAW);
  // Pose texture: the rest poses, then the list's part matrices, three rows each.
  d.poseUpload.assign(d.restRows.begin(), d.restRows.end());
  for (const Mat4& m : list.poseMatrices) {
    Vec4 r0, r1, r2;
    rowsOf(m, r0, r1, r2);
    d.poseUpload.insert(d.poseUpload.end(), {r0, r1, r2});
  }
  // Rounds up to whole lines: 400 parts are 1200 texels, and (1200 + 1023) / 1024 gives 2 lines.
  // At least one line is kept, so the texture has storage even when there are no matrices.
  const int poseRows =
      std::max(1, static_cast<int>((d.poseUpload.size() + Impl::kPoseTexWidth - 1) / Impl::kPoseTexWidth));
  // The upload below reads full lines, so the last one is filled up with zeros; it would read past
  // the end of the vector otherwise.
  d.poseUpload.resize(static_cast<size_t>(poseRows * Impl::kPoseTexWidth), Vec4(0.f));
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_2D, d.poseTex[ring]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Grows by at least doubling, so a slowly rising number of poses seldom reallocates: 4 lines
  // wanted where 3 exist make 6. The texture never shrinks, and only the lines in use are written.
  if (poseRows > d.poseRows[ring]) {
    d.poseRows[ring] = std::max(poseRows, 2 * d.poseRows[ring]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, Impl::kPoseTexWidth, d.poseRows[ring], 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Impl::kPoseTexWidth, poseRows, GL_RGBA, GL_FLOAT, d.poseUpload.data());
  glActiveTexture(GL_TEXTURE0);

  constexpr GLsizei kPartStride = sizeof(PartEntry), kModelStride = sizeof(ModelEntry);
  // In the shadow pass, closed shapes draw only the faces towards the light (half the
  // triangles to rasterise); planes and quads cast from both sides.
  bool shadowPass = false;
  // Acts in the shadow pass alone; outside it, the culling set by the current pass stays as it is.
  auto cullUnlessOneSided = [&](bool oneSided) {
    if (!shadowPass) return;
    if (oneSided)
      glDisable(GL_CULL_FACE);
    else
      glEnable(GL_CULL_FACE);
  };
  auto drawParts = [&](size_t p, size_t at, size_t count) {
    cullUnlessOneSided(p == static_cast<size_t>(Primitive::Plane) || p == static_cast<size_t>(Primitive::Quad));
    // Parts have no vertex colours: theirs is the instance's alone.
    glVertexAttrib4f(2, 1.f, 1.f, 1.f, 1.f);
    d.drawInstanced(d.primitives[p], parts, at * sizeof(PartEntry), kPartStride, 1, static_cast<int>(count), st);
  };
  // Which models a call draws: all, or only those smaller or larger than a level's ground.
  enum class Sizes { All, Small, Large };
  auto drawModels = [&](const std::vector<std::vector<ModelEntry>>& lists, const std::vector<size_t>& at, bool posed,
                        Sizes sizes = Sizes::All) {
    for (size_t m = 0; m < lists.size(); ++m) {
      if (lists[m].empty()) continue;
      // Small skips the models that span the level, and Large skips all others.
      if (sizes != Sizes::All && d.models[m].spansLevel != (sizes == Sizes::Large)) continue;
      cullUnlessOneSided(d.models[m].oneSided);
      d.drawInstanced(posed ? d.models[m].skinned : d.models[m].merged, merged, at[m] * sizeof(ModelEntry),
                      kModelStride, draw::kMaxSlots, static_cast<int>(lists[m].size()), st);
    }
  };
  auto drawMesh = [&](size_t i) {
    cullUnlessOneSided(true);  // a mesh may be open
    // Each mesh is a draw of its own with a single instance, found at its place behind the parts.
    d.drawInstanced(d.meshes[static_cast<size_t>(meshDraws[i].mesh)], parts, (meshAt + i) * sizeof(PartEntry),
                    kPartStride, 1, 1, st);
  };

  // --- Shadow pass
  glEnable(GL_DEPTH_TEST);
  // LEQUAL rather than LESS: the sky lies at the far plane and has to pass where the depth is
  // still the cleared 1.
  glDepthFunc(GL_LEQUAL);
  // A clear obeys the depth mask as well, so it has to be on before either pass clears its depth.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  if (shadows) {
    glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo[ring]);
    glViewport(0, 0, d.shadowSize, d.shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    shadowPass = true;
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);  // the light's view has no mirror
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more so on slopes, so that lit faces do not
    // come out speckled with their own shadow. It adds to the small bias in kLitFragment.
    glPolygonOffset(1.5f, 3.f);
    for (size_t v = 0; v < Impl::kDepthCount; ++v) {
      // Uniforms belong to a program, so both depth programs need the light's matrix.
      glUseProgram(d.depthProgram[v]);
      glUniformMatrix4fv(d.depthViewProj[v], 1, GL_FALSE, glm::value_ptr(lightViewProj));
    }
    glUseProgram(d.depthProgram[Impl::kDepthParts]);
    for (size_t p = 0; p < kPrimitiveCount; ++p) drawParts(p, shadowAt[p], d.shadowParts[p].size());
    drawModels(d.shadowModels, shadowModelAt, false);
    for (size_t i = 0; i < meshDraws.size(); ++i)
      if (meshDraws[i].inShadow) drawMesh(i);
    glUseProgram(d.depthProgram[Impl::kDepthPosed]);
    drawModels(d.shadowPosed, shadowPosedAt, true);
    // From here the helpers leave culling alone.
    shadowPass = false;
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // --- Main pass, into the anti-aliased target when there is one
  if (d.aa != AntiAliasing::None && (d.sceneW != vw || d.sceneH != vh)) {
    if (Result<> made = d.makeSceneTarget(vw, vh); !made) {
      std::fprintf(stderr, "botmarch: %s; drawing without anti-aliasing\n", made.message().c_str());
      // Lasting, not for this frame only: later frames also draw straight into the window and do
      // not try again.
      d.aa = AntiAliasing::None;
      d.aaName = "none (" + made.error().reason + ")";
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, d.aa != AntiAliasing::None ? d.sceneFbo : 0);
  glViewport(0, 0, vw, vh);
  const Vec4& sky = list.sky.clear;
  // The same colour serves as the fog colour below, so distant things fade into the cleared
  // background.
  glClearColor(sky.x, sky.y, sky.z, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, d.shadowTex[ring]);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, d.fontTex);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, d.spriteTex);
  glActiveTexture(GL_TEXTURE0);

  // Takes the light's clip space from -1..1 to the 0..1 of texture coordinates and stored depth:
  // the scale acts first, so -1 becomes -0.5 and then 0.
  const Mat4 bias = glm::translate(Mat4(1.f), Vec3(0.5f)) * glm::scale(Mat4(1.f), Vec3(0.5f));
  const Mat4 shadowMatrix = bias * lightViewProj;
  const Vec3 toLight = -lightDir;
  const Vec3 fogColour = Vec3(sky);
  const float fogSpan = list.sky.fogEnd - list.sky.fogStart;
  for (size_t v = 0; v < Impl::kLitCount; ++v) {
    const LitUniforms& u = d.lit[v];
    glUseProgram(d.litProgram[v]);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    // At 0 the shadow weight is zero everywhere, so what an older frame left in the map is not
    // read.
    glUniform1f(u.shadowOn, shadows ? 1.f : 0.f);
    glUniform3fv(u.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(u.lightColour, 1, glm::value_ptr(light.colour));
    glUniform3fv(u.ambient, 1, glm::value_ptr(light.ambient));
    glUniform3fv(u.cameraPos, 1, glm::value_ptr(cam.position));
    glUniform3fv(u.fogColour, 1, glm::value_ptr(fogColour));
    // Start and one over the span: fog from 50 to 150 sends 0.01, and at 100 m the shader gets
    // (100 - 50) * 0.01 = 0.5. An empty or reversed span sends 0, which means no fog.
    glUniform2f(u.fog, list.sky.fogStart, fogSpan > 0.f ? 1.f / fogSpan : 0.f);
  }

  // The z mirror of the view turns outward-wound triangles clockwise on screen.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  // Models first, then meshes (the road), then models that span the level (the ground), so
  // that the depth test skips the pixels that nearer things already cover: the rasteriser
  // shades what passes the test only, and the road covers half of the ground in view.
  glUseProgram(d.litProgram[Impl::kParts]);
  for (size_t p = 0; p < kPrimitiveCount; ++p) drawParts(p, opaqueAt[p], d.opaque[p].size());
  glUseProgram(d.litProgram[Impl::kModels]);
  drawModels(d.opaqueModels, opaqueModelAt, false, Sizes::Small);
  glUseProgram(d.litProgram[Impl::kPosedModels]);
  drawModels(d.opaquePosed, opaquePosedAt, true);
  glUseProgram(d.litProgram[Impl::kMeshes]);
  for (size_t i = 0; i < meshDraws.size(); ++i)
    if (meshDraws[i].inView) drawMesh(i);
  glUseProgram(d.litProgram[Impl::kModels]);
  drawModels(d.opaqueModels, opaqueModelAt, false, Sizes::Large);

  // The sky after the opaque world, at the far plane: only uncovered pixels are shaded.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  if (list.sky.gradient) {
    d.overlay.clear();
    render::addSky(d.overlay, sky, list.sky.top);
    // The identity matrix, because the sky's vertices are already given in clip space.
    d.drawOverlay(Mat4(1.f), d.skyProgram, d.skyMatrix, st);
  }

  // See-through parts, back to front, in runs of the same primitive.
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has a factor of its own so that the target stays opaque: 0.5 over 1 gives 0.5 + 1 * 0.5
  // = 1, where the colour's factors would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(d.litProgram[Impl::kParts]);
  // Only neighbours are joined, so the order from back to front survives: box, box, sphere, box
  // makes three draws, not two.
  for (size_t i = 0; i < d.transparent.size();) {
    size_t j = i;
    while (j < d.transparent.size() && d.transparent[j].primitive == d.transparent[i].primitive) ++j;
    drawParts(static_cast<size_t>(d.transparent[i].primitive), transparentAt + i, j - i);
    i = j;
  }

  // Lines, particles, images and labels, depth-tested against the world.
  glDisable(GL_CULL_FACE);
  // All of these go out in one call and write no depth, so among themselves the order of adding
  // decides: texts lie over images, images over particles, particles over lines.
  d.overlay.clear();
  for (const draw::Line& line : list.lines) render::addLine(d.overlay, line, view);
  for (const draw::ParticleBurst& b : list.particles) render::addParticles(d.overlay, b, view, d.sprites);
  for (const draw::WorldImage& im : list.images) render::addWorldImage(d.overlay, im, d.sprites, view);
  for (const draw::WorldText& t : list.texts) render::addWorldText(d.overlay, t, view, d.font);
  d.drawOverlay(viewProj, d.overlayProgram, d.overlayMatrix, st);

  // The world into the window: resolved from its samples, or filtered by FXAA. The UI is
  // drawn after that, at the window's own resolution (its text and shapes smooth their own
  // edges).
  glDisable(GL_DEPTH_TEST);
  if (d.aa == AntiAliasing::Msaa) {
    // Throws away errors left by earlier calls, so that the check after the blit speaks of the
    // blit alone.
    if (!d.resolveChecked)
      while (glGetError() != GL_NO_ERROR) {
      }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Source and destination have the same size, as a resolve from samples requires.
    glBlitFramebuffer(0, 0, vw, vh, 0, 0, vw, vh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A driver may refuse to resolve into a window of another pixel format (GLES does):
    // checked on the first frame, and then FXAA from the next frame on.
    if (!d.resolveChecked) {
      d.resolveChecked = true;
      if (glGetError() != GL_NO_ERROR) {
        // Released while aa still says Msaa, so that the colour buffer is deleted as a
        // renderbuffer. The next draw then builds the texture for FXAA.
        d.releaseSceneTarget();
        d.aa = AntiAliasing::Fxaa;
        d.aaName = "fxaa (the driver cannot resolve samples into the window)";
      }
    }
  } else if (d.aa == AntiAliasing::Fxaa) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The pass replaces every pixel of the window, so nothing may be mixed with what was there
    // before.
    glDisable(GL_BLEND);
    glUseProgram(d.fxaaProgram);
    glUniform2f(d.fxaaTexel, 1.f / static_cast<float>(vw), 1.f / static_cast<float>(vh));
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, d.sceneColour);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(d.emptyVao);
    // Three vertices at (-1, -1), (3, -1) and (-1, 3): one triangle that covers the whole screen,
    // with no diagonal seam.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++st.drawCalls;
    ++st.triangles;
    // The UI that follows is blended.
    glEnable(GL_BLEND);
  }

  // Screen UI over everything, in list order.
  d.overlay.clear();
  render::addUi(d.overlay, list.ui, d.font, d.sprites);
  // Pixel coordinates with the origin at the top left and y downwards, as the top and bottom are
  // swapped. Depth testing is off by now, so later elements cover earlier ones.
  d.drawOverlay(glm::ortho(0.f, static_cast<float>(vw), static_cast<float>(vh), 0.f, -1.f, 1.f), d.overlayProgram,
                d.overlayMatrix, st);

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

// Waits until the GPU has carried out everything sent so far.
void Renderer::finish() {
  if (impl_->ready) glFinish();
}

std::string Renderer::deviceName() const {
  if (!impl_->ready) return {};
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

// Reads the last frame as RGBA, top row first. It takes the framebuffer that is bound, which draw
// leaves as the window, so call it before the buffers are swapped and before anything else binds
// one. width and height are set even when the result is empty.
std::vector<uint8_t> Renderer::readPixels(int& width, int& height) {
  Impl& d = *impl_;
  width = d.lastW;
  height = d.lastH;
  std::vector<uint8_t> pixels;
  if (!d.ready || width <= 0 || height <= 0) return pixels;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL gives the bottom row first.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> row(stride);
  // Swaps rows from the outside in: of 5 rows, 0 changes with 4 and 1 with 3, and the middle one
  // stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = pixels.data() + static_cast<size_t>(y) * stride;
    uint8_t* b = pixels.data() + static_cast<size_t>(height - 1 - y) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
  return pixels;
}

// Needs a frame drawn before it; an encoding error and a writing error both come back in the
// result.
Result<> Renderer::writePng(const std::string& path) {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels = readPixels(w, h);
  if (pixels.empty()) return refusal("nothing has been drawn yet");
  // The window has no use for alpha; store the picture opaque.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  // Encoded in memory and written by the one checked writer: stb's own file writing does not
  // notice a full disk.
  std::string png;
  // stb hands over the encoded data through this callback, possibly in several pieces, so it
  // appends. It takes a plain function pointer, which is why the string comes in through the first
  // argument and not by capture.
  auto append = [](void* to, void* data, int size) {
    static_cast<std::string*>(to)->append(static_cast<char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, w, h, 4, pixels.data(), w * 4))
    return Error{path, "", "cannot encode the picture"};
  return writeOutputFile(path, png);
}

}  // namespace bm
