#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/render/Gl.h"
#include "engine/render/Shader.h"

namespace engine {

// The world's programs and where their uniforms are. Every source builds as GLSL 330 core and
// GLSL ES 300 (ShaderPreamble). Texture units: 0 the main texture, 1 the sun's shadow map,
// 2 the bloom texture.

// Lit and unlit surfaces: material colour × texture × vertex colour, the sun with its shadow,
// hemisphere ambient, up to kMaxObjectLights point and spot lights per object out of
// kMaxFrameLights, emission, fog. Built in variants that leave out what a draw does not use:
// the shadow lookups, the lights the object does not have, or all lighting (unlit materials).
struct SurfaceShader {
    static constexpr int kMaxFrameLights = 8;
    static constexpr int kMaxObjectLights = 4;
    // Variant bits, and above them the number of point and spot lights the variant adds up
    // (0 to kMaxObjectLights): a loop of a known length costs a software rasteriser far less
    // than one that stops at a count it reads. Unlit variants have neither shadows nor lights.
    static constexpr int kSunShadow = 1;
    static constexpr int kUnlit = 2;
    static constexpr int kTextured = 4;
    static constexpr int kLightShift = 3;
    static constexpr int kVariants = (kMaxObjectLights + 1) << kLightShift;

    // The variant a draw needs: unlit, or lit with what it receives; with a texture read
    // unless the material has no texture.
    static int VariantFor(bool unlit, bool shadows, int lights, bool textured);
    static int LightsOf(int variant) { return variant >> kLightShift; }
    static bool Exists(int variant) {
        return variant >= 0 && variant < kVariants &&
               ((variant & kUnlit) == 0 || (variant & ~kTextured) == kUnlit);
    }

    std::unique_ptr<ShaderProgram> program;
    // Per frame.
    GLint viewProjection = -1, shadowMatrix = -1, shadowParams = -1, cameraPosition = -1;
    GLint sunDirection = -1, sunColor = -1, skyAmbient = -1, groundAmbient = -1;
    GLint fogColor = -1, fogRange = -1;
    // Per object.
    GLint model = -1, normalMatrix = -1;
    GLint lightPositionRange = -1, lightColor = -1, lightSpot = -1;
    // Per material.
    GLint color = -1, emission = -1, surface = -1, uvTransform = -1;

    // oneShadowTap: the sun's shadow in one filtered read instead of four (a harder edge).
    bool Build(GlApi api, int variant, bool oneShadowTap, std::string& error);
};

// The variants of the surface program, each built when a frame first needs it.
struct SurfaceShaders {
    std::array<SurfaceShader, SurfaceShader::kVariants> variants;

    const SurfaceShader& operator[](int variant) const {
        return variants[static_cast<size_t>(variant)];
    }
    // Builds the plain lit variant, so that a source that does not build shows at once.
    bool Build(GlApi api, bool oneShadowTap, std::string& error);
    // Whether the variant is built (building it now if not); a failure is logged once.
    bool Ensure(int variant);

  private:
    GlApi api_ = GlApi::Core33;
    bool oneShadowTap_ = false;
    std::array<bool, SurfaceShader::kVariants> failed_{};
};

// Depth only, from the sun: the shadow map.
struct DepthShader {
    std::unique_ptr<ShaderProgram> program;
    GLint modelViewProjection = -1;  // the sun's view-projection times the caster's model

    bool Build(GlApi api, std::string& error);
};

// Where nothing else was drawn: the gradient dome from the horizon to the top and the sun disc.
struct SkyShader {
    std::unique_ptr<ShaderProgram> program;
    GLint inverseViewProjection = -1, skyTop = -1, skyHorizon = -1, ground = -1;
    GLint fogColor = -1, fogAmount = -1, sunDirection = -1, sunColor = -1;

    bool Build(GlApi api, std::string& error);
};

// Quads already placed in the world (particles, texts): texture × vertex colour, with fog.
struct QuadShader {
    std::unique_ptr<ShaderProgram> program;
    GLint viewProjection = -1, cameraPosition = -1, fogColor = -1, fogRange = -1;
    GLint fogMode = -1;  // 0 none, 1 toward the fog colour, 2 fading out (additive)

    bool Build(GlApi api, std::string& error);
};

// The finishing pass of post-processed pictures: bloom, saturation, contrast and vignette over
// the scene colour, read through the edge smoothing in the variant that has it.
struct GradeShader {
    std::unique_ptr<ShaderProgram> program;
    GLint bloomStrength = -1, vignette = -1, saturation = -1, contrast = -1;

    bool Build(GlApi api, bool smoothEdges, std::string& error);
};

// Full-screen passes over the scene colour: copy (upscaling), edge smoothing, the bright pass
// with the bloom's first blur in it, the second blur, grading plain and with edge smoothing.
struct ScreenShaders {
    std::unique_ptr<ShaderProgram> copy;
    std::unique_ptr<ShaderProgram> smooth;
    std::unique_ptr<ShaderProgram> bright;
    GLint brightThreshold = -1, brightStep = -1;
    std::unique_ptr<ShaderProgram> blur;
    GLint blurStep = -1;
    GradeShader grade;
    GradeShader smoothGrade;

    bool Build(GlApi api, std::string& error);
};

}  // namespace engine
