#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/graphics/QualitySettings.h"
#include "engine/render/GlStateCache.h"
#include "engine/render/MeshCache.h"
#include "engine/render/PassProbe.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/WorldQuadBatch.h"
#include "engine/render/WorldShaders.h"
#include "engine/render/WorldTextures.h"

namespace engine {

class Camera;
class Engine;
class GameObject;
class Light;
class MeshRenderer;
class ParticleSystem;
class PostProcess;
class SpriteRegistry;
class Text3D;
class TextCache;
struct Material;
struct RenderSettings;

// A rectangle of the window's framebuffer in GL pixels (origin bottom-left).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Draws the 3D world as one camera sees it: what GraphicsScene lists (mesh renderers, lights,
// particle systems) and the Text3D objects of the loaded scenes.
//
// One frame: the sun's shadow map (QualitySettings' shadowResolution > 0), the opaque surfaces
// grouped by texture and material, the sky where nothing was drawn (Sky cameras), transparent
// surfaces back to front without depth writes, particles, world texts; then, when the world
// was drawn at a scaled size, multisampled, edge-smoothed or post-processed, the copy into the
// viewport with edge smoothing, bloom, vignette and grading as asked for. Quality changes apply on
// the next frame; with expensiveChangesAllowed() false the multisampling and shadow map stay as
// they were.
//
// Needs the window's context to be current; leaves framebuffer 0 bound with the viewport and
// scissor on the given rectangle, and depth, blending and culling off, as the UI expects.
class WorldRenderer {
  public:
    // Shadows reach this far from the camera (or to its far clip when that is nearer).
    static constexpr float kShadowDistance = 80.0f;
    // A Text3D line of fontSize pixels is fontSize × characterSize × this many metres tall.
    static constexpr float kTextMetresPerFontPixel = 0.01f;

    struct Stats {
        int renderWidth = 0, renderHeight = 0;  // the world's picture, before any upscaling
        int samples = 0;                        // multisampling in use (0: none)
        int shadowResolution = 0;               // 0: no shadow map this frame
        bool offscreen = false;  // drawn into a framebuffer of its own, then into the viewport
        bool postProcessed = false;
        bool smoothed = false;  // the edge-smoothing pass ran
        int visibleRenderers = 0;
        int shadowCasters = 0;
        int drawCalls = 0;  // surfaces, opaque and transparent
        int triangles = 0;  // of those surfaces
        int shadowDrawCalls = 0;
        int shadowTriangles = 0;
        // Framebuffers drawn into, one after the other (shadow map, scene, bloom, the
        // viewport): each waits for the one before on a GPU, more so on a software one.
        int passes = 0;
        int particles = 0;
        int texts = 0;
        int stateChanges = 0;  // OpenGL state calls the surface and quad passes made
    };

    // nullptr with the reason in error when a shader does not build.
    static std::unique_ptr<WorldRenderer> Create(GlApi api, std::string& error);
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // sprites (may be nullptr) is looked in first for material textures, then the engine's
    // SpriteLibrary; texts are rendered through textCache.
    void Draw(Engine& engine, const Camera& camera, const PixelRect& viewport,
              const SpriteRegistry* sprites, TextCache& textCache);

    // Whether levels that ask for multisampling get it. Off by default on software
    // rasterisers and on phone-class (GLES) devices, where those levels smooth their edges in
    // one cheap pass instead; what else each level means stays. Applies on the next frame.
    bool multisampling() const { return multisampling_; }
    void SetMultisampling(bool allowed);
    bool softwareRasteriser() const { return softwareRasteriser_; }
    // Whether levels that ask for the smoothing pass without multisampling (the lowest ones)
    // get it. Off by default on software rasterisers: there the pass, and the picture drawn
    // aside for it, cost about as much as the whole world, and those levels are chosen for
    // speed; levels that ask for multisampling still smooth. Applies on the next frame.
    bool lowLevelSmoothing() const { return lowLevelSmoothing_; }
    void SetLowLevelSmoothing(bool allowed);

    const Stats& stats() const { return stats_; }
    const MeshCache& meshes() const { return meshes_; }

    // Told after each pass (see PassProbe); empty by default.
    PassProbe passProbe;

  private:
    struct FrameLight {
        glm::vec4 positionRange;  // xyz, range
        float inverseRangeSquared = 0.0f;
        glm::vec4 color;  // colour × intensity, the cone's offset (see the surface shader)
        glm::vec4 spot;   // direction, the cone's slope
    };
    struct VisibleObject {
        const MeshRenderer* renderer = nullptr;
        const GpuMesh* mesh = nullptr;
        Matrix4 model{1.0f};
        glm::mat3 normalMatrix{1.0f};
        Bounds bounds;
        float distance = 0.0f;  // camera to the centre of its bounds
        float reach = 0.0f;     // camera to the far side of the sphere around its bounds
        int lights[SurfaceShader::kMaxObjectLights] = {};
        int lightCount = 0;
    };
    struct ShadowCaster {
        const GpuMesh* mesh = nullptr;
        const MeshRenderer* renderer = nullptr;
        Matrix4 model{1.0f};
        Bounds bounds;  // in the world
    };
    struct DrawItem {
        uint32_t object = 0;   // index into objects_
        uint32_t subMesh = 0;  // index into the GpuMesh's sub-meshes
        const Material* material = nullptr;
        GLuint texture = 0;
        int variant = 0;  // of the surface program (SurfaceShader::VariantFor)
    };
    struct Sun {
        Vector3 towardSun{0, 1, 0};
        Vector3 color{1, 1, 1};
        bool castsShadows = true;
    };
    struct SortedParticles {
        float distance = 0.0f;
        const ParticleSystem* system = nullptr;
    };
    struct SortedText {
        float distance = 0.0f;
        const Text3D* text = nullptr;
    };

    WorldRenderer() = default;
    void ApplyQuality(const QualitySettings& quality);
    Sun FindSun(Engine& engine) const;
    void CollectLights(Engine& engine, const Camera& camera);
    void CollectObjects(Engine& engine, const Camera& camera, bool shadows);
    void ChooseObjectLights(VisibleObject& object) const;
    // Keeps the casters inside the fitted shadow box, in drawing order.
    void CullCasters();
    void BuildDrawItems();
    void DrawShadowMap(const Matrix4& lightViewProjection);
    void SetFrameUniforms(const Camera& camera, const RenderSettings& settings, const Sun& sun,
                          const Matrix4& shadowMatrix, bool shadows, float shadowDistance);
    void DrawSurfaces(const std::vector<DrawItem>& items, bool transparent);
    void SetObjectLights(const SurfaceShader& shader, const VisibleObject& object) const;
    void DrawSky(const RenderSettings& settings, const Sun& sun, bool fog);
    void DrawQuads(Engine& engine, const Camera& camera, TextCache& textCache);
    void CollectText(const Text3D& text, const Camera& camera);
    void AddTexts(TextCache& textCache);
    void PresentOffscreen(const PostProcess* post, bool smooth, const PixelRect& viewport);
    void DrawFullScreen();
    void RestoreState(const PixelRect& viewport);
    void Probe(const char* pass) const {
        if (passProbe) passProbe(pass);
    }

    SurfaceShaders surfaces_;
    DepthShader depth_;
    SkyShader sky_;
    QuadShader quad_;
    ScreenShaders screen_;
    std::unique_ptr<WorldTextures> textures_;
    std::unique_ptr<WorldQuadBatch> quads_;
    MeshCache meshes_;
    GlStateCache state_;
    ColorTarget scene_;
    ColorTarget bloomA_, bloomB_;
    ShadowMap shadowMap_;
    GLuint emptyVertexArray_ = 0;  // full-screen triangles come from gl_VertexID
    GLuint surfaceSampler_ = 0;    // material textures repeat and use their mipmaps
    int maxSamples_ = 0;
    GlApi api_ = GlApi::Core33;
    bool softwareRasteriser_ = false;
    bool multisampling_ = true;
    bool lowLevelSmoothing_ = true;
    int maxTextureSize_ = 2048;

    QualitySettings defaultQuality_;
    uint64_t qualityVersion_ = 0;
    bool qualityApplied_ = false;
    float renderScale_ = 1.0f;
    int samples_ = 0;
    bool smoothEdges_ = false;
    int shadowResolution_ = 0;
    bool shadowsDrawn_ = false;  // this frame has a shadow map
    std::array<bool, SurfaceShader::kVariants> variantsUsed_{};
    float shadowNormalOffset_ = 0.0f;  // metres receivers look up their shadow out of the surface

    int64_t frame_ = 0;
    Stats stats_;
    Matrix4 viewProjection_{1.0f};
    glm::vec4 frustum_[6];
    glm::vec4 shadowFrustum_[6];
    Vector3 cameraPosition_{0.0f};
    std::vector<FrameLight> frameLights_;
    std::vector<std::pair<float, const Light*>> lightCandidates_;  // reused for sorting
    std::vector<VisibleObject> objects_;
    std::vector<ShadowCaster> casters_;
    Bounds receivers_;  // around the objects in view that receive shadows
    int receiverCount_ = 0;
    std::vector<DrawItem> opaque_;
    std::vector<DrawItem> transparent_;
    std::vector<SortedParticles> particles_;
    std::vector<SortedText> texts_;
};

}  // namespace engine
