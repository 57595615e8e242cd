#pragma once

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/render/Gl.h"

namespace engine {

class Camera;

// A framebuffer drawn into and then read as a texture: colour (RGBA8, linear filtering) and,
// when asked for, depth. With samples > 1 drawing goes into multisampled buffers that
// Resolve() averages into the texture. Needs the window's context to be current.
class ColorTarget {
  public:
    ColorTarget() = default;
    ~ColorTarget() { Release(); }
    ColorTarget(const ColorTarget&) = delete;
    ColorTarget& operator=(const ColorTarget&) = delete;

    // (Re)creates the buffers when the size, samples or depth differ from what is there.
    // False (and nothing kept) when the driver refuses the framebuffer.
    bool Ensure(int width, int height, int samples, bool depth);
    void Release();

    // Binds the framebuffer to draw into; the viewport is the caller's.
    void BindForDrawing() const;
    // Multisampled: averages the samples into the texture (and lets the samples go).
    // Otherwise nothing to do.
    void Resolve() const;
    // Copies (multisampled: averages) the colour into another framebuffer's pixels from
    // (x, y), the same size; the scissor test applies.
    void ResolveInto(GLuint framebuffer, int x, int y) const;
    // Tells the driver the depth buffer's content is not needed any more.
    void DiscardDepth() const;

    GLuint texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }
    explicit operator bool() const { return texture_ != 0; }

    // The most samples the context's renderbuffers take (0 or 1: no multisampling).
    static int MaxSamples();

  private:
    GLuint framebuffer_ = 0;    // what is drawn into
    GLuint resolveBuffer_ = 0;  // multisampled: the framebuffer around the texture
    GLuint texture_ = 0;
    GLuint colorSamples_ = 0;  // multisampled colour renderbuffer
    GLuint depthBuffer_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    bool depth_ = false;
};

// The sun's shadow map: a depth texture compared in the shader (hardware PCF), and a 1×1 map
// that lights everything for frames without shadows, so the shader's sampler always has a
// texture.
class ShadowMap {
  public:
    // Casters up to this far beyond the fitted view, toward the sun, still cast shadows in it.
    static constexpr float kCasterReach = 60.0f;

    ShadowMap() = default;
    ~ShadowMap() { Release(); }
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // 0 releases the map (the 1×1 stand-in stays). False when the driver refuses it.
    bool Resize(int size);
    void Release();

    int size() const { return size_; }
    GLuint framebuffer() const { return framebuffer_; }
    // The texture to sample: the map, or the always-lit stand-in without one.
    GLuint samplingTexture();

    struct Fit {
        Matrix4 viewProjection{1.0f};
        float texelSize = 0.0f;  // metres one texel of the map covers
    };
    // The sun's view and projection: a box around the camera's view from its near plane to
    // `distance`, cut down to the receivers' bounds when given (what in view can show a
    // shadow), reaching kCasterReach further toward the sun. Its sizes change in whole metres
    // and its centre in whole texels of a map of `size`, so shadow edges stay still while the
    // camera moves.
    static Fit FitToView(const Camera& camera, float aspect, const Vector3& lightDirection,
                         float distance, int size, const Bounds* receivers = nullptr);

  private:
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    GLuint standIn_ = 0;
    int size_ = 0;
};

}  // namespace engine
