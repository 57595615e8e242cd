/*
 * Builds the off-screen surfaces a frame is drawn into: a colour target with optional samples and
 * depth, and a depth texture for shadows with the matrix that fills it. Drawing into a
 * multisampled ColorTarget lands in a renderbuffer and reaches the texture only through Resolve;
 * without samples the texture is attached directly. Both classes delete their old GL objects
 * before building new ones, and a build ends with framebuffer 0 bound, so a target has to be bound
 * again before drawing. FitToView is arithmetic alone and makes no GL calls.
 */
#include "engine/render/RenderTargets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/graphics/Camera.h"

namespace engine {

namespace {

GLuint MakeColorTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Allocates storage only; the pixels are undefined until something is drawn or resolved into
    // them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

GLuint MakeRenderbuffer(GLenum format, int width, int height, int samples) {
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    if (samples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return buffer;
}

// Judges whichever framebuffer is bound now, so call it before binding another.
bool Complete() {
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void SetDepthCompare(GLenum filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A shader lookup then returns the result of "reference <= stored depth" instead of the depth
    // itself. With a linear filter, neighbouring results can be blended, which softens shadow
    // edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// Whether the context can drop attachments it will not need (GLES 3.0, desktop 4.3): mobile
// GPUs then skip writing them back to memory.
bool CanInvalidate() {
    // Asked once and remembered, so the first call needs a current context.
    static const bool can = !epoxy_is_desktop_gl() || epoxy_gl_version() >= 43;
    return can;
}

void Invalidate(GLuint framebuffer, GLsizei count, const GLenum* attachments) {
    // Framebuffer 0 is the window's, whose buffers go by other attachment names, and it is also
    // what an unbuilt target holds.
    if (!CanInvalidate() || framebuffer == 0) return;
    // The framebuffer stays bound afterwards, but only on contexts that get this far, so callers
    // should not count on either binding.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ColorTarget

int ColorTarget::MaxSamples() {
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    return samples;
}

bool ColorTarget::Ensure(int width, int height, int samples, bool depth) {
    // 0 and 1 both mean no multisampling; folding them together keeps a switch between them from
    // rebuilding the target.
    if (samples < 2) samples = 0;
    // A failed build leaves no texture, so the same request tries again instead of matching here.
    if (texture_ && width == width_ && height == height_ && samples == samples_ &&
        depth == depth_) {
        return true;
    }
    // Runs before the size check, so asking for an empty size frees the target and returns false.
    Release();
    if (width <= 0 || height <= 0) return false;
    width_ = width;
    height_ = height;
    samples_ = samples;
    depth_ = depth;

    // Made in both cases: it is the drawing surface without samples and the destination of Resolve
    // with them.
    texture_ = MakeColorTexture(width, height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    bool complete = true;
    if (samples > 1) {
        colorSamples_ = MakeRenderbuffer(GL_RGBA8, width, height, samples);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colorSamples_);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    }
    if (depth) {
        // Depth takes the same sample count as colour; a framebuffer with mixed counts is
        // incomplete.
        depthBuffer_ = MakeRenderbuffer(GL_DEPTH24_STENCIL8, width, height, samples);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer_);
    }
    complete = Complete();
    // A resolve blits from one framebuffer to another, so the texture needs a framebuffer of its
    // own.
    if (complete && samples > 1) {
        glGenFramebuffers(1, &resolveBuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveBuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        complete = Complete();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Draw only after a true return: a released target holds framebuffer 0, and BindForDrawing
    // would then select the window.
    if (!complete) Release();
    return complete;
}

void ColorTarget::Release() {
    if (HasCurrentGlContext()) {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (resolveBuffer_) glDeleteFramebuffers(1, &resolveBuffer_);
        if (texture_) glDeleteTextures(1, &texture_);
        if (colorSamples_) glDeleteRenderbuffers(1, &colorSamples_);
        if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
    }
    framebuffer_ = resolveBuffer_ = texture_ = colorSamples_ = depthBuffer_ = 0;
    width_ = height_ = samples_ = 0;
    depth_ = false;
}

void ColorTarget::BindForDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void ColorTarget::Resolve() const {
    // Without samples the drawing is already in the texture. This path leaves the framebuffer
    // binding as it was, while the one below ends on framebuffer 0.
    if (samples_ < 2) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveBuffer_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    const GLenum samples[] = {GL_COLOR_ATTACHMENT0};
    // The samples are undefined from here on, so draw the target anew before resolving it again.
    Invalidate(framebuffer_, 1, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copies pixel for pixel to (x, y) in the given framebuffer, bypassing the texture: a multisampled
// target's texture keeps its earlier content. The samples are not discarded here. An enabled
// scissor test clips the blit.
void ColorTarget::ResolveInto(GLuint framebuffer, int x, int y) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(0, 0, width_, height_, x, y, x + width_, y + height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Call it once nothing will test against this depth any more, since its contents may be gone
// afterwards.
void ColorTarget::DiscardDepth() const {
    if (!depth_) return;
    const GLenum depth[] = {GL_DEPTH_STENCIL_ATTACHMENT};
    Invalidate(framebuffer_, 1, depth);
}

// ---------------------------------------------------------------------------------------------
// ShadowMap

bool ShadowMap::Resize(int size) {
    // Size 0 needs no texture to count as done. After a failed build size_ is 0, so asking for the
    // real size again retries.
    if (size == size_ && (size == 0 || texture_)) return true;
    if (HasCurrentGlContext()) {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (texture_) glDeleteTextures(1, &texture_);
    }
    framebuffer_ = texture_ = 0;
    size_ = 0;
    // Having no map is a valid state, not a failure; samplingTexture covers it.
    if (size <= 0) return true;

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    SetDepthCompare(GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so colour writes and reads are switched off. The setting is
    // stored in the framebuffer and needs making only once.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = Complete();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Release();
        return false;
    }
    // Set last, so a non-zero size_ means a complete map.
    size_ = size;
    return true;
}

void ShadowMap::Release() {
    if (HasCurrentGlContext()) {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (texture_) glDeleteTextures(1, &texture_);
        if (standIn_) glDeleteTextures(1, &standIn_);
    }
    framebuffer_ = texture_ = standIn_ = 0;
    size_ = 0;
}

GLuint ShadowMap::samplingTexture() {
    if (texture_) return texture_;
    if (!standIn_) {
        const uint32_t farthest = 0xFFFFFFFFu;
        glGenTextures(1, &standIn_);
        glBindTexture(GL_TEXTURE_2D, standIn_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, &farthest);
        SetDepthCompare(GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return standIn_;
}

// Boxes the camera's view in a frame looking along the light, trims the box to the receivers, then
// rounds its size and snaps its position so that shadows hold still. Returns the world-to-clip
// matrix and the width of a shadow texel in world units. The light direction needs a length above
// zero, as it is normalised first.
ShadowMap::Fit ShadowMap::FitToView(const Camera& camera, float aspect,
                                    const Vector3& lightDirection, float distance, int size,
                                    const Bounds* receivers) {
    const Vector3 direction = glm::normalize(lightDirection);
    // An up vector parallel to the view direction leaves lookAt without a sideways axis, so within
    // about 8 degrees of vertical the z axis takes over.
    const Vector3 up = std::abs(direction.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    // Rotation only, so the box below can snap to texels in a frame that never moves.
    const Matrix4 view = glm::lookAtLH(Vector3(0.0f), direction, up);

    // The box, in the sun's frame, around the camera's view from its near plane to `distance`.
    const float nearPlane = camera.nearClipPlane;
    // Keeps the view's depth above zero even when the distance lies in front of the near plane.
    const float farPlane = std::max(distance, nearPlane + 0.01f);
    Vector3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    for (float z : {nearPlane, farPlane}) {
        for (float y : {0.0f, 1.0f}) {
            for (float x : {0.0f, 1.0f}) {
                const Vector3 corner =
                    Vector3(view * glm::vec4(camera.ViewportToWorldPoint({x, y, z}, aspect), 1));
                low = glm::min(low, corner);
                high = glm::max(high, corner);
            }
        }
    }
    // Only where something in view can show a shadow.
    if (receivers) {
        Vector3 receiverLow(std::numeric_limits<float>::max());
        Vector3 receiverHigh(-std::numeric_limits<float>::max());
        const Vector3 lo = receivers->min(), hi = receivers->max();
        for (int i = 0; i < 8; ++i) {
            // The bits of i choose low or high per axis: i = 5 is binary 101, giving hi.x, lo.y
            // and hi.z.
            const Vector3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
            const Vector3 p = Vector3(view * glm::vec4(corner, 1.0f));
            receiverLow = glm::min(receiverLow, p);
            receiverHigh = glm::max(receiverHigh, p);
        }
        const Vector3 clippedLow = glm::max(low, receiverLow);
        const Vector3 clippedHigh = glm::min(high, receiverHigh);
        // When the two boxes do not overlap, the clipped one would be inside out, so the whole
        // view box stays.
        if (glm::all(glm::lessThanEqual(clippedLow, clippedHigh))) {
            low = clippedLow;
            high = clippedHigh;
        }
    }

    // Half sizes in whole metres, so the box keeps its size (and its shadow edges stay still)
    // while the view moves a little; its centre moves in whole texels.
    const Vector3 centre = (low + high) * 0.5f;
    // A width of 37.2 gives 18.6 + 0.25, rounded up to 19. The added quarter covers the shift from
    // snapping the centre down below, as long as a texel is no wider than that.
    const float halfX = std::max(1.0f, std::ceil((high.x - low.x) * 0.5f + 0.25f));
    const float halfY = std::max(1.0f, std::ceil((high.y - low.y) * 0.5f + 0.25f));
    const float texels = static_cast<float>(std::max(size, 1));
    const float texelX = 2.0f * halfX / texels, texelY = 2.0f * halfY / texels;
    // With halfX 19 and 2048 texels, a texel is about 0.01855 wide, and a centre at 5.0 snaps to
    // 269 texels, about 4.991. Unsnapped, shadow edges would crawl as the camera moves.
    const float x = std::floor(centre.x / texelX) * texelX;
    const float y = std::floor(centre.y / texelY) * texelY;
    // Depth grows along the light, so the near side is pulled back by kCasterReach to catch
    // casters standing between the light and the box. The half unit at the far side keeps the
    // farthest receivers off the clip plane.
    const Matrix4 projection = glm::orthoLH_NO(x - halfX, x + halfX, y - halfY, y + halfY,
                                               low.z - kCasterReach, high.z + 0.5f);
    // The two axes can differ in texel size; the coarser one is reported.
    return {projection * view, std::max(texelX, texelY)};
}

}  // namespace engine
