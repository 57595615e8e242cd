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
// the shadow lookups, the point and spot light loop, or all lighting (unlit materials).
struct SurfaceShader {
    static constexpr int kMaxFrameLights = 8;
    static constexpr int kMaxObjectLights = 4;
    // Variant bits. Unlit variants have neither shadows nor lights.
    static constexpr int kSunShadow = 1;
    static constexpr int kPointLights = 2;
    static constexpr int kUnlit = 4;
    static constexpr int kTextured = 8;
    static constexpr int kVariants = 16;

    // The variant a draw needs: unlit, or lit with what it receives; with a texture read
    // unless the material has no texture.
    static int VariantFor(bool unlit, bool shadows, bool lights, bool textured);
    static bool Exists(int variant) {
        return (variant & kUnlit) == 0 || (variant & (kSunShadow | kPointLights)) == 0;
    }

    std::unique_ptr<ShaderProgram> program;
    // Per frame.
    GLint viewProjection = -1, shadowMatrix = -1, shadowParams = -1, cameraPosition = -1;
    GLint sunDirection = -1, sunColor = -1, skyAmbient = -1, groundAmbient = -1;
    GLint fogColor = -1, fogRange = -1;
    GLint lightPositionRange = -1, lightColor = -1, lightSpot = -1;
    // Per object.
    GLint model = -1, normalMatrix = -1, lightIndex = -1, lightCount = -1;
    // Per material.
    GLint color = -1, emission = -1, surface = -1, uvTransform = -1;

    bool Build(GlApi api, int variant, std::string& error);
};

// Every variant of the surface program (unbuilt where SurfaceShader::Exists is false).
struct SurfaceShaders {
    std::array<SurfaceShader, SurfaceShader::kVariants> variants;

    const SurfaceShader& operator[](int variant) const {
        return variants[static_cast<size_t>(variant)];
    }
    bool Build(GlApi api, std::string& error);
};

// Depth only, from the sun: the shadow map.
struct DepthShader {
    std::unique_ptr<ShaderProgram> program;
    GLint lightViewProjection = -1, model = -1;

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
    GLint texel = -1;  // one source pixel in texture coordinates, for the smoothing

    bool Build(GlApi api, bool smoothEdges, std::string& error);
};

// Full-screen passes over the scene colour: copy (upscaling), edge smoothing, the bright pass
// with the bloom's first blur in it, the second blur, grading plain and with edge smoothing.
struct ScreenShaders {
    std::unique_ptr<ShaderProgram> copy;
    std::unique_ptr<ShaderProgram> smooth;
    GLint smoothTexel = -1;
    std::unique_ptr<ShaderProgram> bright;
    GLint brightThreshold = -1, brightStep = -1;
    std::unique_ptr<ShaderProgram> blur;
    GLint blurStep = -1;
    GradeShader grade;
    GradeShader smoothGrade;

    bool Build(GlApi api, std::string& error);
};

}  // namespace engine
