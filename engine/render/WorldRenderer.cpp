/*
 * Renders one camera's view of the scene into a viewport: shadow map, opaque surfaces, sky,
 * transparent surfaces, then particles and texts, with smoothing, bloom and grading where asked
 * for. Draw runs the whole frame: it reads the settings, derives the view frustum, collects lights
 * and then objects, and turns those into sorted draw items for the passes. The lists, frustums and
 * stats_ are members refilled along the way, so the private steps depend on the order in which
 * Draw calls them. GL state goes through state_ where it can, and RestoreState hands back a plain
 * state at the end.
 */
#include "engine/render/WorldRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicsScene.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleSystem.h"
#include "engine/graphics/PostProcess.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/render/ParticleBillboards.h"
#include "engine/render/TextCache.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text3D.h"

namespace engine {

namespace {

// Drawn for renderers that have no material: plain white, lit.
const Material kDefaultMaterial{};
// Stands in when the engine provides no RenderSettings.
const RenderSettings kDefaultSettings{};

// The late-afternoon sun when the scene has no directional light: low in the west-south-west,
// warm.
Vector3 DefaultTowardSun() {
    // Works out to about (-0.68, 0.47, -0.57): negative x is west, negative z south. The vector
    // points from the ground to the sun, as Sun::towardSun expects.
    const float elevation = glm::radians(28.0f), azimuth = glm::radians(230.0f);
    return glm::normalize(Vector3(std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
                                  std::cos(elevation) * std::cos(azimuth)));
}
constexpr Vector3 kDefaultSunColor{1.0f, 0.88f, 0.72f};

Vector3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

// The six planes of a view-projection matrix (OpenGL clip space), normalised, pointing in.
void ExtractFrustum(const Matrix4& m, glm::vec4 (&planes)[6]) {
    // GLM indexes a matrix by column first, so a row is gathered across the four columns.
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // A point is inside when -w <= x <= w in clip space, and likewise for y and z. So x + w >= 0
    // gives the left plane as row3 + row0, and w - x >= 0 the right one as row3 - row0.
    planes[0] = row3 + row0;
    planes[1] = row3 - row0;
    planes[2] = row3 + row1;
    planes[3] = row3 - row1;
    planes[4] = row3 + row2;
    planes[5] = row3 - row2;
    for (glm::vec4& p : planes) {
        // With normals of unit length, the plane equation yields true distances, which
        // SphereInFrustum compares with a radius. The guard leaves a degenerate plane as it is
        // instead of dividing by zero.
        const float length = glm::length(Vector3(p));
        if (length > 1e-12f) p /= length;
    }
}

// Compares the centre's distance to each plane with the box's half size along that plane's normal.
// With extents (1, 2, 1) and normal (0, 1, 0) the reach is 2, so a centre 1.5 outside still counts
// as in view. The test errs towards keeping: a box beyond a corner of the frustum can pass all six
// planes.
bool BoxInFrustum(const glm::vec4 (&planes)[6], const Bounds& box) {
    for (const glm::vec4& p : planes) {
        const Vector3 normal(p);
        const float reach = glm::dot(box.extents, glm::abs(normal));
        if (glm::dot(normal, box.center) + p.w + reach < 0.0f) return false;
    }
    return true;
}

// A sphere that just touches a plane still counts as inside.
bool SphereInFrustum(const glm::vec4 (&planes)[6], const Vector3& centre, float radius) {
    for (const glm::vec4& p : planes) {
        if (glm::dot(Vector3(p), centre) + p.w < -radius) return false;
    }
    return true;
}

// Bounds that were never computed for a mesh with vertices: nothing can be culled by them.
bool BoundsKnown(const Mesh& mesh) {
    // A mesh of at most one vertex truly has no extent, so zero is a valid answer there. With more
    // vertices, zero on all three axes means the bounds were not filled in.
    const Vector3& e = mesh.bounds().extents;
    return mesh.vertexCount() <= 1 || e.x != 0.0f || e.y != 0.0f || e.z != 0.0f;
}

glm::mat3 NormalMatrix(const Matrix4& model) {
    const glm::mat3 linear(model);
    // A scale of zero flattens the object; its normals are then taken as they are.
    if (std::abs(glm::determinant(linear)) < 1e-12f) return linear;
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scale: a scale of
    // (2, 1, 1) turns into (0.5, 1, 1) for normals. Their length changes with it.
    return glm::inverseTranspose(linear);
}

// A rasteriser on the CPU pays for every sample of every pixel in shader time.
bool IsSoftwareRasteriser() {
    // Needs a current context. Without a name the renderer is taken for hardware.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return false;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* known : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software"}) {
        if (lower.find(known) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

void WorldRenderer::SetMultisampling(bool allowed) {
    if (allowed == multisampling_) return;
    // Overrides the default that Create derived from the driver and API.
    multisampling_ = allowed;
    qualityApplied_ = false;  // the level is read again on the next frame, in full
}

void WorldRenderer::SetLowLevelSmoothing(bool allowed) {
    if (allowed == lowLevelSmoothing_) return;
    lowLevelSmoothing_ = allowed;
    // Forces ApplyQuality to run again although the quality version has not changed.
    qualityApplied_ = false;
}

std::unique_ptr<WorldRenderer> WorldRenderer::Create(GlApi api, std::string& error) {
    std::unique_ptr<WorldRenderer> world(new WorldRenderer());
    // Has to be known before the surface shaders are built, as Build takes it as a parameter.
    world->softwareRasteriser_ = IsSoftwareRasteriser();
    // On the CPU the shadow is read once per pixel, not four times.
    if (!world->surfaces_.Build(api, world->softwareRasteriser_, error) ||
        !world->depth_.Build(api, error) || !world->sky_.Build(api, error) ||
        !world->quad_.Build(api, error) || !world->screen_.Build(api, error)) {
        error = "world renderer: " + error;
        return nullptr;
    }
    world->textures_ = std::make_unique<WorldTextures>();
    world->quads_ = std::make_unique<WorldQuadBatch>();
    // Holds no attributes. A core profile refuses to draw without a bound vertex array, and
    // DrawFullScreen needs one that feeds nothing in.
    glGenVertexArrays(1, &world->emptyVertexArray_);
    // While bound to a unit, a sampler object overrides the texture's own wrap and filter
    // settings. Surfaces thus tile and use mipmaps whatever their texture is set to; DrawQuads
    // unbinds it again.
    glGenSamplers(1, &world->surfaceSampler_);
    glSamplerParameteri(world->surfaceSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(world->surfaceSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(world->surfaceSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(world->surfaceSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    world->maxSamples_ = ColorTarget::MaxSamples();
    world->api_ = api;
    // Defaults only; SetMultisampling and SetLowLevelSmoothing can change both later.
    world->multisampling_ = !world->softwareRasteriser_ && api != GlApi::Gles30;
    world->lowLevelSmoothing_ = !world->softwareRasteriser_;
    world->maxTextureSize_ = Texture::MaxSize();
    world->frameLights_.reserve(SurfaceShader::kMaxFrameLights);
    return world;
}

WorldRenderer::~WorldRenderer() {
    // Names can only be deleted through a current context; once that is destroyed, these objects
    // have gone with it.
    if (!HasCurrentGlContext()) return;
    if (emptyVertexArray_) glDeleteVertexArrays(1, &emptyVertexArray_);
    if (surfaceSampler_) glDeleteSamplers(1, &surfaceSampler_);
}

// ---------------------------------------------------------------------------------------------
// Settings for the frame

void WorldRenderer::ApplyQuality(const QualitySettings& quality) {
    // Runs each frame but does its work only when the version moved on or a setter asked for a
    // fresh read.
    if (qualityApplied_ && quality.version() == qualityVersion_) return;
    const QualitySettings::Level& level = quality.current();
    renderScale_ = std::clamp(level.renderScale, 0.1f, 1.0f);
    // Where multisampling is not worth its cost, levels that ask for it smooth their edges.
    const bool sampled = level.antiAliasing >= 2 && multisampling_;
    // Shader smoothing steps in for multisampling: a level with antiAliasing 4 gets 4 samples
    // where multisampling is allowed and maxSamples_ reaches that far, and smoothed edges where it
    // is not.
    smoothEdges_ =
        (level.smoothEdges && lowLevelSmoothing_) || (level.antiAliasing >= 2 && !multisampling_);
    // Multisampled targets and the shadow map are costly to remake: kept when asked to.
    if (!qualityApplied_ || quality.expensiveChangesAllowed()) {
        const int samples = sampled ? std::min(level.antiAliasing, maxSamples_) : 0;
        // One sample is no multisampling, so anything below 2 is stored as 0; the rest of the
        // class tests for samples_ of 2 or more.
        samples_ = samples >= 2 ? samples : 0;
        shadowResolution_ = std::clamp(level.shadowResolution, 0, maxTextureSize_);
    }
    qualityVersion_ = quality.version();
    // The version is recorded even when the costly part was held back; that part then waits for
    // the next version or setter call.
    qualityApplied_ = true;
}

// The first directional light in the scene's list is the sun and further ones are ignored. Its
// layer and intensity are not checked, so a light of zero intensity still replaces the default
// sun, with a black one.
WorldRenderer::Sun WorldRenderer::FindSun(Engine& engine) const {
    for (const Light* light : GraphicsScene::Of(engine).lights()) {
        if (light->type != Light::Type::Directional) continue;
        Sun sun;
        // forward() is the way the light travels; shading wants the opposite direction, from the
        // surface to the sun.
        sun.towardSun = -glm::normalize(light->transform().forward());
        sun.color = Rgb(light->color) * light->intensity;
        sun.castsShadows = light->shadows;
        return sun;
    }
    return Sun{DefaultTowardSun(), kDefaultSunColor, true};
}

// Fills frameLights_ with the point and spot lights whose sphere of range touches the view,
// nearest to the camera first. Reads frustum_ and cameraPosition_, so both must be set for this
// frame. Directional lights are left to FindSun.
void WorldRenderer::CollectLights(Engine& engine, const Camera& camera) {
    lightCandidates_.clear();
    for (const Light* light : GraphicsScene::Of(engine).lights()) {
        // Dropping ranges of zero or less also keeps the division by the squared range below from
        // going wrong.
        if (light->type == Light::Type::Directional || light->range <= 0.0f ||
            light->intensity <= 0.0f || !camera.DrawsLayer(light->gameObject().layer())) {
            continue;
        }
        const Vector3 position = light->transform().position();
        if (!SphereInFrustum(frustum_, position, light->range)) continue;
        lightCandidates_.emplace_back(glm::length(position - cameraPosition_), light);
    }
    std::sort(lightCandidates_.begin(), lightCandidates_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    frameLights_.clear();
    for (const auto& [distance, light] : lightCandidates_) {
        // Past the limit the lights farthest from the camera are lost, since the candidates are
        // sorted by distance.
        if (static_cast<int>(frameLights_.size()) == SurfaceShader::kMaxFrameLights) break;
        FrameLight frameLight;
        frameLight.positionRange = glm::vec4(light->transform().position(), light->range);
        frameLight.inverseRangeSquared = 1.0f / (light->range * light->range);
        const Vector3 color = Rgb(light->color) * light->intensity;
        // The cone's edge runs from its outer cosine (dark) to its inner one (fully lit).
        float outerCos = -2.0f, innerCos = -1.0f;  // wider than any direction: all lit
        Vector3 axis(0.0f, 0.0f, 1.0f);
        if (light->type == Light::Type::Spot) {
            // spotAngle is the full cone, so half of it is used; the clamp keeps that half between
            // 0.5 and 89.5 degrees.
            const float outer = glm::radians(std::clamp(light->spotAngle, 1.0f, 179.0f) * 0.5f);
            outerCos = std::cos(outer);
            innerCos = std::cos(outer * 0.75f);
            axis = glm::normalize(light->transform().forward());
        }
        // Packs the falloff as slope and offset, so cosine * slope + offset is 0 at the outer edge
        // and 1 at the inner. For a 60 degree spot: outer cosine 0.866, inner 0.924 (22.5
        // degrees), slope about 17.3, offset about -15.0; a cosine of 0.9 gives roughly 0.59. A
        // point light has slope 1 and offset 2, which is at least 1 in every direction.
        const float slope = 1.0f / std::max(innerCos - outerCos, 1e-6f);
        frameLight.color = glm::vec4(color, -outerCos * slope);
        frameLight.spot = glm::vec4(axis, slope);
        frameLights_.push_back(frameLight);
    }
}

// Picks the lights that reach the object's box and stores them as indices into frameLights_, so
// CollectLights must have run. Reach is tested against the nearest point of the box, while the
// ranking uses the distance to its centre.
void WorldRenderer::ChooseObjectLights(VisibleObject& object) const {
    object.lightCount = 0;
    float distances[SurfaceShader::kMaxObjectLights] = {};
    const Vector3 lo = object.bounds.min(), hi = object.bounds.max();
    for (int i = 0; i < static_cast<int>(frameLights_.size()); ++i) {
        const Vector3 position(frameLights_[static_cast<size_t>(i)].positionRange);
        const float range = frameLights_[static_cast<size_t>(i)].positionRange.w;
        const Vector3 nearest = glm::clamp(position, lo, hi);
        const Vector3 gap = position - nearest;
        // Compares squares and so spares a square root. The gap is zero for a light inside the
        // box.
        if (glm::dot(gap, gap) > range * range) continue;
        // Nearest first; past the last slot the farthest falls off.
        const float distance = glm::length(position - object.bounds.center);
        int slot = object.lightCount;
        while (slot > 0 && distances[slot - 1] > distance) --slot;
        // All slots are taken by lights at least as near.
        if (slot >= SurfaceShader::kMaxObjectLights) continue;
        // With free slots the list grows by one; when full, the last entry is overwritten by the
        // shift. Distances 2, 5, 9 and a new light at 4: slot is 1, the 9 and the 5 move up, and
        // the result is 2, 4, 5, 9.
        const int last = std::min(object.lightCount, SurfaceShader::kMaxObjectLights - 1);
        for (int k = last; k > slot; --k) {
            distances[k] = distances[k - 1];
            object.lights[k] = object.lights[k - 1];
        }
        distances[slot] = distance;
        object.lights[slot] = i;
        object.lightCount = std::min(object.lightCount + 1, SurfaceShader::kMaxObjectLights);
    }
}

// ---------------------------------------------------------------------------------------------
// What is drawn

void WorldRenderer::CollectObjects(Engine& engine, const Camera& camera, bool shadows) {
    // One walk over the renderers fills the visible objects, the shadow casters and the box around
    // all visible receivers. It relies on frustum_, on shadowFrustum_ when shadows are on, and on
    // frameLights_.
    objects_.clear();
    casters_.clear();
    receivers_ = Bounds{};
    receiverCount_ = 0;
    for (const MeshRenderer* renderer : GraphicsScene::Of(engine).meshRenderers()) {
        if (!camera.DrawsLayer(renderer->gameObject().layer())) continue;
        const MeshFilter* filter = renderer->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        const Mesh& mesh = *filter->mesh;
        if (mesh.vertexCount() == 0 || mesh.triangleCount() == 0) continue;

        const Matrix4 model = renderer->transform().localToWorldMatrix();
        const bool known = BoundsKnown(mesh);
        Bounds world = mesh.bounds().Transformed(model);
        // Unknown bounds count as in view: drawing too much costs time, while culling by an empty
        // box would lose the object.
        const bool inView = !known || BoxInFrustum(frustum_, world);
        // Against the loose box around the whole view; CullCasters narrows it down.
        const bool casts =
            shadows && renderer->castShadows && (!known || BoxInFrustum(shadowFrustum_, world));
        if (!inView && !casts) continue;
        // Comes after the culling, so meshes that are neither seen nor cast a shadow are not
        // prepared. A mesh that cannot be prepared is skipped.
        const GpuMesh* gpu = meshes_.Prepare(mesh, frame_);
        if (!gpu) continue;
        // The prepared mesh carries bounds of its own. From here on, sorting, light choice and
        // CullCasters have a usable box.
        if (!known) world = gpu->bounds.Transformed(model);

        if (inView) {
            VisibleObject& object = objects_.emplace_back();
            object.renderer = renderer;
            object.mesh = gpu;
            object.model = model;
            object.normalMatrix = NormalMatrix(model);
            object.bounds = world;
            object.distance = glm::length(world.center - cameraPosition_);
            // The far end of the object, by which opaque items are sorted. A ground plane 10 away
            // with a half diagonal of 50 gets 60 and is drawn after a crate at 20 with a half
            // diagonal of 1, which gets 21.
            object.reach = object.distance + glm::length(world.extents);
            if (!frameLights_.empty()) ChooseObjectLights(object);
            if (renderer->receiveShadows) {
                // The first receiver replaces the default box; growing that one instead would pull
                // its position into the result.
                if (receiverCount_++ == 0) {
                    receivers_ = world;
                } else {
                    receivers_.Encapsulate(world);
                }
            }
        }
        // Independent of inView: something outside the view can still throw its shadow into it.
        if (casts) casters_.push_back({gpu, renderer, model, world});
    }
    stats_.visibleRenderers = static_cast<int>(objects_.size());
}

void WorldRenderer::CullCasters() {
    // Runs once shadowFrustum_ has been fitted to the receivers. It can only take casters away:
    // one that CollectObjects left out does not come back.
    std::erase_if(casters_, [this](const ShadowCaster& caster) {
        return !BoxInFrustum(shadowFrustum_, caster.bounds);
    });
    // Casters only change the vertex array between them: one bind per distinct mesh.
    std::sort(casters_.begin(), casters_.end(), [](const ShadowCaster& a, const ShadowCaster& b) {
        return a.mesh->vertexArray < b.mesh->vertexArray;
    });
    stats_.shadowCasters = static_cast<int>(casters_.size());
}

void WorldRenderer::BuildDrawItems() {
    // Turns each visible sub-mesh into a DrawItem with its material, texture and shader variant
    // resolved. shadowsDrawn_ must be final by now, as it decides which variants are picked, and
    // variantsUsed_ later tells SetFrameUniforms which programs to fill.
    opaque_.clear();
    transparent_.clear();
    variantsUsed_.fill(false);
    for (size_t i = 0; i < objects_.size(); ++i) {
        const VisibleObject& object = objects_[i];
        const auto& subMeshes = object.mesh->subMeshes;
        for (size_t s = 0; s < subMeshes.size(); ++s) {
            if (subMeshes[s].indexCount == 0) continue;
            const Material* material = object.renderer->MaterialForSubMesh(static_cast<int>(s));
            if (!material) material = &kDefaultMaterial;
            // Fully clear glass would change no pixel. An opaque material is drawn whatever its
            // alpha.
            if (material->transparent && material->color.a <= 0.0f) continue;
            const GLuint texture = textures_->Find(material->mainTexture);
            // The variant follows from what the object needs: unlit or lit, sun shadow, its number
            // of lights, and whether there is a real texture. The plain white one counts as none.
            const int variant = SurfaceShader::VariantFor(
                material->unlit, shadowsDrawn_ && object.renderer->receiveShadows,
                object.lightCount, texture != textures_->white());
            // A variant that cannot be had costs just its items, and is not marked as used, so no
            // uniforms are sent to it.
            if (!surfaces_.Ensure(variant)) continue;
            variantsUsed_[static_cast<size_t>(variant)] = true;
            DrawItem item{static_cast<uint32_t>(i), static_cast<uint32_t>(s), material, texture,
                          variant};
            (material->transparent ? transparent_ : opaque_).push_back(item);
        }
    }
    // Opaque: front to back, so that the depth test spares the shading of what is hidden:
    // pixels are where a software rasteriser spends its time, far more than in changing
    // programs. Big things that surround the view (rooms, the ground) come last.
    std::sort(opaque_.begin(), opaque_.end(), [this](const DrawItem& a, const DrawItem& b) {
        // The later keys group equal depths by program and texture. Ending on object and sub-mesh
        // leaves no ties, so the order is the same each time although std::sort is not stable.
        const float da = objects_[a.object].reach, db = objects_[b.object].reach;
        if (da != db) return da < db;
        if (a.variant != b.variant) return a.variant < b.variant;
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.object != b.object) return a.object < b.object;
        return a.subMesh < b.subMesh;
    });
    // Transparent: back to front, so each blends over what is behind it.
    std::sort(transparent_.begin(), transparent_.end(),
              [this](const DrawItem& a, const DrawItem& b) {
                  // Uses the centre's distance here, not the far end as for opaque items.
                  const float da = objects_[a.object].distance, db = objects_[b.object].distance;
                  if (da != db) return da > db;
                  if (a.object != b.object) return a.object < b.object;
                  return a.subMesh < b.subMesh;
              });
}

// ---------------------------------------------------------------------------------------------
// Passes

void WorldRenderer::DrawShadowMap(const Matrix4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMap_.framebuffer());
    glViewport(0, 0, shadowMap_.size(), shadowMap_.size());
    // glClear obeys the depth mask, so writing has to be on before the clear below.
    state_.SetDepth(true, true);
    state_.SetBlend(GlStateCache::Blend::Off);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Pushed back by the slope: surfaces facing the sun do not shadow themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    state_.UseProgram(depth_.program->id());
    int calls = 0;
    for (const ShadowCaster& caster : casters_) {
        // Multiplied once per caster here instead of once per vertex in the shader.
        const Matrix4 modelViewProjection = lightViewProjection * caster.model;
        glUniformMatrix4fv(depth_.modelViewProjection, 1, GL_FALSE,
                           glm::value_ptr(modelViewProjection));
        state_.BindVertexArray(caster.mesh->vertexArray);
        const auto& subMeshes = caster.mesh->subMeshes;
        // Contiguous opaque sub-meshes go in one call; glass casts no shadow.
        size_t s = 0;
        while (s < subMeshes.size()) {
            const Material* material = caster.renderer->MaterialForSubMesh(static_cast<int>(s));
            if (!material) material = &kDefaultMaterial;
            // Skipped here, and a transparent sub-mesh also ends the merging below, so it is left
            // out of the range drawn.
            if (material->transparent || subMeshes[s].indexCount == 0) {
                ++s;
                continue;
            }
            bool doubleSided = material->doubleSided;
            const uint32_t first = subMeshes[s].indexStart;
            uint32_t end = first + subMeshes[s].indexCount;
            size_t next = s + 1;
            // Grows the range while the next sub-mesh begins exactly where it ends. Index ranges
            // 0-300, 300-420 and 500-560: the first two become one call of 420 indices, the third
            // gets its own.
            while (next < subMeshes.size() && subMeshes[next].indexStart == end) {
                const Material* m = caster.renderer->MaterialForSubMesh(static_cast<int>(next));
                if (!m) m = &kDefaultMaterial;
                if (m->transparent) break;
                // One call has one cull mode, so a single double-sided sub-mesh turns culling off
                // for the whole range. That adds back faces to the shadow but loses nothing.
                doubleSided = doubleSided || m->doubleSided;
                end += subMeshes[next].indexCount;
                ++next;
            }
            state_.SetCull(doubleSided ? GlStateCache::Cull::Off : GlStateCache::Cull::Back);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(end - first), caster.mesh->indexType,
                           caster.mesh->IndexOffset(SubMesh{first, end - first}));
            ++calls;
            stats_.shadowTriangles += static_cast<int>((end - first) / 3);
            s = next;
        }
    }
    // Set directly and not through state_, so it has to be undone here or it would shift the depth
    // of the passes that follow.
    glDisable(GL_POLYGON_OFFSET_FILL);
    stats_.shadowDrawCalls = calls;
}

void WorldRenderer::SetFrameUniforms(const Camera& camera, const RenderSettings& settings,
                                     const Sun& sun, const Matrix4& shadowMatrix, bool shadows,
                                     float shadowDistance) {
    // Uniforms belong to a program, so the same frame values go to each variant in use and to the
    // quads' program. Needs variantsUsed_ from BuildDrawItems.
    const Vector3 sky = Rgb(settings.skyAmbient) * settings.ambientIntensity;
    const Vector3 ground = Rgb(settings.groundAmbient) * settings.ambientIntensity;
    const Vector3 fogColor = Rgb(settings.fogColor);
    const float far = camera.farClipPlane;
    const float start = far * Clamp01(settings.fogStartFraction);
    // Holds the start and the inverse length of the fog, so (distance - start) * factor runs from
    // 0 to 1. A far plane of 200 and a start fraction of 0.6 give 120 and 1/80. Fog that is off
    // has a factor of 0, which makes the result 0 at any distance.
    const glm::vec2 fog = settings.fog ? glm::vec2(start, 1.0f / std::max(far - start, 0.001f))
                                       : glm::vec2(1e30f, 0.0f);
    const float texel = shadows ? 1.0f / static_cast<float>(shadowMap_.size()) : 0.0f;

    // Only the variants this frame draws with.
    for (int v = 0; v < SurfaceShader::kVariants; ++v) {
        if (!variantsUsed_[static_cast<size_t>(v)]) continue;
        const SurfaceShader& shader = surfaces_[v];
        state_.UseProgram(shader.program->id());
        glUniformMatrix4fv(shader.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection_));
        glUniform3fv(shader.cameraPosition, 1, glm::value_ptr(cameraPosition_));
        glUniform3fv(shader.fogColor, 1, glm::value_ptr(fogColor));
        glUniform2fv(shader.fogRange, 1, glm::value_ptr(fog));
        // Unlit variants take no sun, ambient light or shadow.
        if (v & SurfaceShader::kUnlit) continue;
        glUniform3fv(shader.sunDirection, 1, glm::value_ptr(sun.towardSun));
        glUniform3fv(shader.sunColor, 1, glm::value_ptr(sun.color));
        glUniform3fv(shader.skyAmbient, 1, glm::value_ptr(sky));
        glUniform3fv(shader.groundAmbient, 1, glm::value_ptr(ground));
        if (v & SurfaceShader::kSunShadow) {
            glUniformMatrix4fv(shader.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
            // The third value is one over 15% of the shadow distance, 1/6 for a distance of 40;
            // the lower bound avoids dividing by zero.
            glUniform4f(shader.shadowParams, texel, shadows ? 1.0f : 0.0f,
                        1.0f / (0.15f * std::max(shadowDistance, 1e-3f)), shadowNormalOffset_);
        }
    }

    // The quads' program fogs the same way.
    state_.UseProgram(quad_.program->id());
    glUniformMatrix4fv(quad_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection_));
    glUniform3fv(quad_.cameraPosition, 1, glm::value_ptr(cameraPosition_));
    glUniform3fv(quad_.fogColor, 1, glm::value_ptr(fogColor));
    glUniform2fv(quad_.fogRange, 1, glm::value_ptr(fog));
}

void WorldRenderer::SetObjectLights(const SurfaceShader& shader,
                                    const VisibleObject& object) const {
    constexpr int kSlots = SurfaceShader::kMaxObjectLights;
    glm::vec4 positions[kSlots], colors[kSlots], spots[kSlots];
    const int count = std::clamp(object.lightCount, 0, kSlots);
    // Resolves the object's indices into the packed arrays the shader reads. The fourth position
    // component changes its meaning here: range in frameLights_, inverse squared range in the
    // shader.
    for (int k = 0; k < count; ++k) {
        const FrameLight& light = frameLights_[static_cast<size_t>(object.lights[k])];
        positions[k] = glm::vec4(Vector3(light.positionRange), light.inverseRangeSquared);
        colors[k] = light.color;
        spots[k] = light.spot;
    }
    // Nothing was filled in, so there is nothing to send. The uploads below pass count for the
    // same reason: the slots beyond it are uninitialised.
    if (count == 0) return;
    glUniform4fv(shader.lightPositionRange, count, glm::value_ptr(positions[0]));
    glUniform4fv(shader.lightColor, count, glm::value_ptr(colors[0]));
    glUniform4fv(shader.lightSpot, count, glm::value_ptr(spots[0]));
}

void WorldRenderer::DrawSurfaces(const std::vector<DrawItem>& items, bool transparent) {
    if (items.empty()) return;
    state_.SetBlend(transparent ? GlStateCache::Blend::Alpha : GlStateCache::Blend::Off);
    // Transparent surfaces are tested against the opaque depth but write none, so they do not hide
    // one another.
    state_.SetDepth(true, !transparent);
    // The last* values mirror what the current program was given, so uniforms are sent only when
    // they change. This pays off where sorting puts items with the same program, material or
    // object side by side.
    const SurfaceShader* shader = nullptr;
    const Material* lastMaterial = nullptr;
    // No real value matches: the four components always lie between 0 and 1.
    glm::vec4 lastSurface(-1.0f);
    int lastObject = -1;
    int lastLightCount = -1;
    int lastLights[SurfaceShader::kMaxObjectLights] = {-1, -1, -1, -1};
    for (const DrawItem& item : items) {
        const VisibleObject& object = objects_[item.object];
        const Material& material = *item.material;
        if (shader != &surfaces_[item.variant]) {
            // Another program: what the last one was given is not this one's.
            shader = &surfaces_[item.variant];
            state_.UseProgram(shader->program->id());
            lastMaterial = nullptr;
            lastSurface = glm::vec4(-1.0f);
            lastObject = -1;
            lastLightCount = -1;
        }
        state_.SetCull(material.doubleSided ? GlStateCache::Cull::Off : GlStateCache::Cull::Back);
        state_.BindTexture(0, item.texture);
        // Compared by address: two materials with equal contents are sent twice, which is
        // harmless.
        if (&material != lastMaterial) {
            lastMaterial = &material;
            const Color& c = material.color;
            glUniform4f(shader->color, c.r, c.g, c.b, c.a);
            glUniform3f(shader->emission, material.emission.r, material.emission.g,
                        material.emission.b);
            glUniform4f(shader->uvTransform, material.textureScale.x, material.textureScale.y,
                        material.textureOffset.x, material.textureOffset.y);
        }
        const glm::vec4 surface(Clamp01(material.smoothness), material.unlit ? 1.0f : 0.0f,
                                object.renderer->receiveShadows ? 1.0f : 0.0f,
                                transparent ? 1.0f : 0.0f);
        if (surface != lastSurface) {
            lastSurface = surface;
            glUniform4fv(shader->surface, 1, glm::value_ptr(surface));
        }
        if (static_cast<int>(item.object) != lastObject) {
            lastObject = static_cast<int>(item.object);
            glUniformMatrix4fv(shader->model, 1, GL_FALSE, glm::value_ptr(object.model));
            glUniformMatrix3fv(shader->normalMatrix, 1, GL_FALSE,
                               glm::value_ptr(object.normalMatrix));
            // Compares indices into frameLights_, and only the slots in use. Neighbouring objects
            // lit by the same lights in the same order share one upload.
            const bool sameLights =
                object.lightCount == lastLightCount &&
                std::equal(object.lights, object.lights + object.lightCount, lastLights);
            // A variant without lights skips both the upload and the record of it.
            if (!sameLights && SurfaceShader::LightsOf(item.variant) > 0) {
                lastLightCount = object.lightCount;
                std::copy(object.lights, object.lights + SurfaceShader::kMaxObjectLights,
                          lastLights);
                SetObjectLights(*shader, object);
            }
        }
        state_.BindVertexArray(object.mesh->vertexArray);
        const SubMesh& subMesh = object.mesh->subMeshes[item.subMesh];
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(subMesh.indexCount),
                       object.mesh->indexType, object.mesh->IndexOffset(subMesh));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(subMesh.indexCount / 3);
    }
}

void WorldRenderer::DrawSky(const RenderSettings& settings, const Sun& sun, bool fog) {
    state_.UseProgram(sky_.program->id());
    state_.SetBlend(GlStateCache::Blend::Off);
    // Drawn after the opaque surfaces with the depth test on, so hidden sky is not shaded. It
    // writes no depth, and transparent surfaces still test against the opaque ones.
    state_.SetDepth(true, false);
    state_.SetCull(GlStateCache::Cull::Off);
    // Lets the shader go back from a screen position to a direction in the world.
    const Matrix4 inverse = glm::inverse(viewProjection_);
    glUniformMatrix4fv(sky_.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(sky_.skyTop, 1, glm::value_ptr(Rgb(settings.skyTop)));
    glUniform3fv(sky_.skyHorizon, 1, glm::value_ptr(Rgb(settings.skyHorizon)));
    glUniform3fv(sky_.ground, 1, glm::value_ptr(Rgb(settings.groundAmbient)));
    glUniform3fv(sky_.fogColor, 1, glm::value_ptr(Rgb(settings.fogColor)));
    glUniform1f(sky_.fogAmount, fog ? 1.0f : 0.0f);
    glUniform3fv(sky_.sunDirection, 1, glm::value_ptr(sun.towardSun));
    // Limits bright suns: an intensity of 3 lights surfaces threefold, but the sky gets at most 1
    // per channel.
    const Vector3 sunColor = glm::min(sun.color, Vector3(1.0f));
    glUniform3fv(sky_.sunColor, 1, glm::value_ptr(sunColor));
    DrawFullScreen();
}

void WorldRenderer::DrawFullScreen() {
    // Three vertices without attributes make one triangle that covers the viewport; the shader has
    // only the vertex number to place them by.
    state_.BindVertexArray(emptyVertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void WorldRenderer::DrawQuads(Engine& engine, const Camera& camera, TextCache& textCache) {
    quads_->Clear();
    // The camera's own axes in world space, shared by all billboards of the frame; forward is +Z.
    BillboardAxes axes;
    const Quaternion rotation = camera.transform().rotation();
    axes.right = rotation * Vector3(1, 0, 0);
    axes.up = rotation * Vector3(0, 1, 0);
    axes.forward = rotation * Vector3(0, 0, 1);

    // Blended systems back to front; glowing ones add up in any order, after them.
    particles_.clear();
    for (const ParticleSystem* system : GraphicsScene::Of(engine).particleSystems()) {
        if (system->particleCount() == 0 || !camera.DrawsLayer(system->gameObject().layer())) {
            continue;
        }
        const float distance = glm::length(system->transform().position() - cameraPosition_);
        // The sort is descending and blended distances are never negative, so a key of -1 -
        // distance places glowing systems after all blended ones. Blended systems at 5 and 12 and
        // a glowing one at 3 get 5, 12 and -4, and are drawn as 12, 5, -4.
        particles_.push_back({system->additive ? -1.0f - distance : distance, system});
    }
    std::sort(
        particles_.begin(), particles_.end(),
        [](const SortedParticles& a, const SortedParticles& b) { return a.distance > b.distance; });
    int particleCount = 0;
    for (const SortedParticles& entry : particles_) {
        const ParticleSystem& system = *entry.system;
        const Material* material = system.material.get();
        // A system without a material or a texture name gets the built-in soft sprite; Find is not
        // asked with an empty name.
        const GLuint texture = material && !material->mainTexture.empty()
                                   ? textures_->Find(material->mainTexture)
                                   : textures_->softSprite();
        if (system.additive) {
            quads_->Use(texture, GlStateCache::Blend::Additive, WorldQuadBatch::Fog::Fade);
        } else {
            quads_->Use(texture, GlStateCache::Blend::Alpha, WorldQuadBatch::Fog::Blend);
        }
        particleCount +=
            AddParticleBillboards(system, axes, material ? material->color : Color{}, *quads_);
    }
    stats_.particles = particleCount;

    texts_.clear();
    // Texts join the batch after the particles. Neither writes depth, so a text is blended over
    // particles even when they are nearer.
    for (const Text3D* text : GraphicsScene::Of(engine).texts()) CollectText(*text, camera);
    AddTexts(textCache);

    // Takes the tiling sampler off unit 0, so the quads' textures use their own wrap and filter
    // settings.
    glBindSampler(0, 0);
    quads_->Draw(quad_, state_);
}

void WorldRenderer::CollectText(const Text3D& text, const Camera& camera) {
    const GameObject& object = text.gameObject();
    // Besides sparing invisible work, this keeps font sizes of zero or less out of AddTexts, which
    // divides by the pixel size.
    if (text.text.empty() || text.color.a <= 0.0f || text.fontSize <= 0 ||
        text.characterSize <= 0.0f || !camera.DrawsLayer(object.layer())) {
        return;
    }
    const float distance = glm::length(object.transform().position() - cameraPosition_);
    texts_.push_back({distance, &text});
}

void WorldRenderer::AddTexts(TextCache& textCache) {
    std::sort(texts_.begin(), texts_.end(),
              [](const SortedText& a, const SortedText& b) { return a.distance > b.distance; });
    int drawn = 0;
    for (const SortedText& entry : texts_) {
        const Text3D& text = *entry.text;
        // Caps the glyph size, while the scale below makes up for it: a fontSize of twice the cap
        // is rendered at the cap and each pixel is shown twice as large.
        const int pixelSize = std::min(text.fontSize, TextCache::kMaxPixelSize);
        const Texture* texture = textCache.Get(text.text, pixelSize, true, 0, Text::Align::Center);
        if (!texture) continue;
        // Glyphs rendered at most kMaxPixelSize high still take the size fontSize asks for.
        const float metresPerPixel = text.characterSize * kTextMetresPerFontPixel *
                                     static_cast<float>(text.fontSize) /
                                     static_cast<float>(pixelSize);
        // Half sizes on both sides of the origin centre the text on its object.
        const float halfWidth = texture->width() * metresPerPixel * 0.5f;
        const float halfHeight = texture->height() * metresPerPixel * 0.5f;
        // Read along the object's +X, upright along +Y, by a camera looking down its +Z.
        const Matrix4 model = text.transform().localToWorldMatrix();
        // Goes through the full matrix, so the object's scale and rotation shape the text as well.
        const auto at = [&model](float x, float y) {
            return Vector3(model * glm::vec4(x, y, 0.0f, 1.0f));
        };
        const Vector3 corners[4] = {at(-halfWidth, -halfHeight), at(halfWidth, -halfHeight),
                                    at(halfWidth, halfHeight), at(-halfWidth, halfHeight)};
        quads_->Use(texture->id(), GlStateCache::Blend::Alpha, WorldQuadBatch::Fog::None);
        quads_->Add(corners, text.color);
        ++drawn;
    }
    stats_.texts = drawn;
}

void WorldRenderer::PresentOffscreen(const PostProcess* post, bool smooth,
                                     const PixelRect& viewport) {
    // Multisampled and nothing more to do: the samples are averaged straight into the viewport.
    // GLES wants matching formats and places there, which the window may not have.
    if (!post && !smooth && scene_.samples() > 1 && api_ == GlApi::Core33 &&
        scene_.width() == viewport.width && scene_.height() == viewport.height) {
        // Skips the copy pass altogether; it needs equal sizes because a multisampled resolve
        // cannot scale.
        scene_.ResolveInto(0, viewport.x, viewport.y);
        ++stats_.passes;
        Probe("resolve");
        return;
    }
    // The screen shaders read an ordinary texture, so the samples must be averaged into one first.
    if (scene_.samples() > 1) {
        scene_.Resolve();
        ++stats_.passes;
    }
    state_.SetDepth(false, false);
    state_.SetBlend(GlStateCache::Blend::Off);
    state_.SetCull(GlStateCache::Cull::Off);

    const bool bloom = post && post->bloomStrength > 0.0f;
    bool bloomReady = false;
    if (bloom) {
        // Half of 1920x1080 is 960x540. The lower bound keeps a target one pixel wide or high from
        // becoming empty.
        const int width = std::max(1, scene_.width() / 2),
                  height = std::max(1, scene_.height() / 2);
        // If either target is refused, the picture is still graded, with a bloom strength of 0.
        bloomReady =
            bloomA_.Ensure(width, height, 0, false) && bloomB_.Ensure(width, height, 0, false);
        if (bloomReady) {
            // What glows, blurred across, then blurred down: two passes at half size.
            glViewport(0, 0, width, height);
            // The scene goes into B and B into A, because a texture must not be read while it is
            // being drawn to. The scissor test is off at this point, as Draw left it for the
            // offscreen target.
            bloomB_.BindForDrawing();
            state_.UseProgram(screen_.bright->id());
            glUniform1f(screen_.brightThreshold, post->bloomThreshold);
            // One texel across, none down; the second pass steps the other way. Blurring each axis
            // in turn takes far fewer reads than a square of the same width.
            glUniform2f(screen_.brightStep, 1.0f / static_cast<float>(width), 0.0f);
            state_.BindTexture(0, scene_.texture());
            DrawFullScreen();

            bloomA_.BindForDrawing();
            state_.UseProgram(screen_.blur->id());
            glUniform2f(screen_.blurStep, 0.0f, 1.0f / static_cast<float>(height));
            state_.BindTexture(0, bloomB_.texture());
            DrawFullScreen();
            stats_.passes += 2;
            Probe("bloom");
        }
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    // Keeps the final pass inside the camera's own part of the window.
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    glEnable(GL_SCISSOR_TEST);
    state_.BindTexture(0, scene_.texture());
    if (post) {
        // Smoothing and grading share one program when both are wanted, which saves a full-screen
        // pass.
        const GradeShader& grade = smooth ? screen_.smoothGrade : screen_.grade;
        state_.UseProgram(grade.program->id());
        glUniform1f(grade.bloomStrength, bloomReady ? post->bloomStrength : 0.0f);
        glUniform1f(grade.vignette, Clamp01(post->vignette));
        glUniform1f(grade.saturation, std::max(post->saturation, 0.0f));
        glUniform1f(grade.contrast, std::max(post->contrast, 0.0f));
        // The grade program has its bloom input on unit 2 either way; white fills it when there is
        // no bloom.
        state_.BindTexture(2, bloomReady ? bloomA_.texture() : textures_->white());
    } else if (smooth) {
        state_.UseProgram(screen_.smooth->id());
    } else {
        state_.UseProgram(screen_.copy->id());
    }
    DrawFullScreen();
    ++stats_.passes;
    Probe(post ? "grading" : smooth ? "smoothing" : "copy");
}

void WorldRenderer::RestoreState(const PixelRect& viewport) {
    // Undoes by direct GL calls what the passes changed, for code that draws afterwards without
    // knowing state_.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
    glBindSampler(0, 0);
    // Counts down so that unit 0 is the active one at the end. Unit 0 held the pictures, 1 the
    // shadow map and 2 the bloom.
    for (int unit = 2; unit >= 0; --unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUseProgram(0);
    glBindVertexArray(0);
    // The calls above went past the cache, so what it remembers no longer holds.
    state_.Reset();
}

// ---------------------------------------------------------------------------------------------
// The frame

void WorldRenderer::Draw(Engine& engine, const Camera& camera, const PixelRect& viewport,
                         const SpriteRegistry* sprites, TextCache& textCache) {
    // Also protects the aspect ratio from a division by zero. frame_ and stats_ keep their values
    // from the last real frame.
    if (viewport.width <= 0 || viewport.height <= 0) return;
    ++frame_;
    stats_ = Stats{};
    const QualitySettings* quality = engine.Get<QualitySettings>();
    ApplyQuality(quality ? *quality : defaultQuality_);
    const RenderSettings* provided = engine.Get<RenderSettings>();
    const RenderSettings& settings = provided ? *provided : kDefaultSettings;
    // Has to come before the passes ask textures_ for anything, as it brings this frame's sprite
    // sources.
    textures_->BeginFrame(sprites, engine.Get<SpriteLibrary>());

    const float aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
    viewProjection_ = camera.ProjectionMatrix(aspect) * camera.ViewMatrix();
    cameraPosition_ = camera.transform().position();
    ExtractFrustum(viewProjection_, frustum_);

    const Sun sun = FindSun(engine);
    // A black sun lights nothing, so there is nothing for a shadow to take away.
    bool shadows = shadowResolution_ > 0 && sun.castsShadows && glm::length(sun.color) > 0.0f;
    if (shadows && !shadowMap_.Resize(shadowResolution_)) {
        Log::Warning("render: the driver refuses a shadow map of " +
                     std::to_string(shadowResolution_) + "; drawing without shadows");
        // Stays 0 until ApplyQuality next reads the level, so a refusing driver is not asked, nor
        // the warning logged, each frame.
        shadowResolution_ = 0;
        shadows = false;
    }
    // Happens only when the resolution itself is 0. A sun that stops casting for a while keeps its
    // map and need not have it remade.
    if (!shadows && shadowResolution_ == 0) shadowMap_.Resize(0);
    const float shadowDistance = std::min(kShadowDistance, camera.farClipPlane);
    ShadowMap::Fit fit;
    if (shadows) {
        // A first, loose fit around the whole view. CollectObjects needs some light volume to find
        // casters, while the tight one needs the receivers that CollectObjects finds.
        fit =
            ShadowMap::FitToView(camera, aspect, -sun.towardSun, shadowDistance, shadowMap_.size());
        ExtractFrustum(fit.viewProjection, shadowFrustum_);
    }

    // Before the objects, since each visible object picks its lights from frameLights_.
    CollectLights(engine, camera);
    CollectObjects(engine, camera, shadows);
    if (shadows && receiverCount_ > 0) {
        // Fitted again to what in view receives a shadow: sharper shadows, fewer casters.
        fit = ShadowMap::FitToView(camera, aspect, -sun.towardSun, shadowDistance,
                                   shadowMap_.size(), &receivers_);
        ExtractFrustum(fit.viewProjection, shadowFrustum_);
        CullCasters();
    }
    // Nothing in view to fall on, or nothing to cast one: no shadow pass.
    shadows = shadows && receiverCount_ > 0 && !casters_.empty();
    // One and a half shadow texels in world units: a texel of 0.04 gives 0.06. It follows the fit,
    // so sharper maps get a smaller offset.
    if (shadows) shadowNormalOffset_ = fit.texelSize * 1.5f;
    // BuildDrawItems reads this to choose variants, so it must be settled first.
    shadowsDrawn_ = shadows;
    BuildDrawItems();

    // Where the world is drawn: straight into the viewport when nothing asks for more.
    const PostProcess* post = camera.GetComponent<PostProcess>();
    if (post && !post->isActiveAndEnabled()) post = nullptr;
    // The scale applies to each side: 0.75 of 1280x720 is 960x540, a bit over half the pixels.
    const int width = std::max(1, static_cast<int>(std::lround(viewport.width * renderScale_)));
    const int height = std::max(1, static_cast<int>(std::lround(viewport.height * renderScale_)));
    // Multisampled pictures need no smoothing on top.
    const bool smooth = smoothEdges_ && samples_ < 2;
    bool offscreen =
        post || smooth || samples_ > 1 || width != viewport.width || height != viewport.height;
    if (offscreen && !scene_.Ensure(width, height, samples_, true)) {
        if (samples_ > 1) {
            Log::Warning("render: no " + std::to_string(samples_) +
                         "x multisampled framebuffer here; drawing without multisampling");
            // Remembered, so later frames do not ask again until the quality level is read anew.
            samples_ = 0;
        }
        // If even the plain target is refused, the world goes straight into the viewport, without
        // scaling, smoothing or post-processing.
        offscreen = scene_.Ensure(width, height, 0, true);
    }

    // Other code has used GL since the last frame, so the cache must not trust what it remembers.
    state_.Reset();
    glFrontFace(GL_CW);  // see Mesh: front faces run clockwise through our cameras
    glDepthFunc(GL_LEQUAL);
    Matrix4 shadowMatrix(1.0f);
    if (shadows) {
        // glClear is clipped by the scissor rectangle; left on, it would clear only part of the
        // shadow map.
        glDisable(GL_SCISSOR_TEST);
        DrawShadowMap(fit.viewProjection);
        ++stats_.passes;
        Probe("shadow map");
        // Maps clip space from -1..1 to the 0..1 of texture coordinates and stored depth: halve,
        // then add 0.5. The scale stands on the right, so it applies first.
        const Matrix4 bias =
            glm::translate(Matrix4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4(1.0f), Vector3(0.5f));
        shadowMatrix = bias * fit.viewProjection;
        stats_.shadowResolution = shadowMap_.size();
    }

    if (offscreen) {
        scene_.BindForDrawing();
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        stats_.renderWidth = width;
        stats_.renderHeight = height;
        stats_.samples = scene_.samples();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
        glEnable(GL_SCISSOR_TEST);
        stats_.renderWidth = viewport.width;
        stats_.renderHeight = viewport.height;
    }
    stats_.offscreen = offscreen;
    // False when the target was refused, so that the stats and the choice of the last pass below
    // match what was really drawn.
    stats_.postProcessed = post != nullptr && offscreen;
    stats_.smoothed = smooth && offscreen;

    // Sky cameras clear to the horizon colour, which the dome then covers.
    const Color clear =
        camera.clearFlags == Camera::ClearFlags::Sky ? settings.skyHorizon : camera.backgroundColor;
    // The depth mask must be on for the clear to reach the depth buffer.
    state_.SetDepth(true, true);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    // The sky covers every pixel nothing else drew; on a software rasteriser, where every
    // cleared pixel costs, only depth is cleared under it (a tiled GPU wants the colour too).
    const bool skyCoversAll = camera.clearFlags == Camera::ClearFlags::Sky && softwareRasteriser_;
    glClear(skyCoversAll ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    ++stats_.passes;
    // Only possible now: BuildDrawItems has marked the variants in use, and the shadow matrix is
    // known.
    SetFrameUniforms(camera, settings, sun, shadowMatrix, shadows, shadowDistance);
    // Bound once for all surfaces; they use unit 0 for their own texture.
    state_.BindTexture(1, shadowMap_.samplingTexture());
    glBindSampler(0, surfaceSampler_);
    Probe("clear");
    DrawSurfaces(opaque_, false);
    Probe("opaque");
    if (camera.clearFlags == Camera::ClearFlags::Sky) {
        DrawSky(settings, sun, settings.fog);
        Probe("sky");
    }
    // After the sky, so that glass blends over it; drawn earlier, the sky would paint over glass
    // that has nothing solid behind it.
    DrawSurfaces(transparent_, true);
    Probe("transparent");
    DrawQuads(engine, camera, textCache);
    Probe("particles and texts");
    // Read before the final passes, so the count covers drawing the world and not presenting it.
    stats_.stateChanges = state_.stateChanges();

    if (offscreen) {
        // Depth is done with; a tiled GPU then need not write it back to memory.
        scene_.DiscardDepth();
        PresentOffscreen(stats_.postProcessed ? post : nullptr, stats_.smoothed, viewport);
    }
    RestoreState(viewport);
    // Takes the same frame number that Prepare was given, after the last draw that uses those
    // meshes.
    meshes_.EndFrame(frame_);
}

}  // namespace engine
