/*
 * Remembers the OpenGL state last set through it and skips calls that would set the same again.
 * Each setter compares, counts a change, calls OpenGL and then stores the new value. State changed
 * behind its back makes the memory wrong, so Reset must follow before the setters can be relied
 * on.
 */
#include "engine/render/GlStateCache.h"

namespace engine {

void GlStateCache::Reset() {
    // -1 means unknown and equals no wanted value, so the next setter always reaches OpenGL. Reset
    // itself makes no OpenGL call.
    blend_ = depthTest_ = depthWrite_ = cull_ = -1;
    program_ = vertexArray_ = -1;
    for (long& texture : textures_) texture = -1;
    activeUnit_ = -1;
    stateChanges_ = 0;
}

void GlStateCache::SetBlend(Blend blend) {
    const int wanted = static_cast<int>(blend);
    if (blend_ == wanted) return;
    ++stateChanges_;
    if (blend == Blend::Off) {
        glDisable(GL_BLEND);
    } else {
        // True for unknown as well as off; going from one blend mode to another needs only the new
        // function.
        if (blend_ <= static_cast<int>(Blend::Off)) glEnable(GL_BLEND);
        // The destination's alpha is kept: the picture is shown opaque anyway.
        if (blend == Blend::Alpha) {
            // With a source alpha of 0.25 the result is a quarter source and three quarters
            // destination.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        } else {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        }
    }
    blend_ = wanted;
}

void GlStateCache::SetDepth(bool test, bool write) {
    if (depthTest_ != static_cast<int>(test)) {
        ++stateChanges_;
        if (test) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        depthTest_ = test;
    }
    if (depthWrite_ != static_cast<int>(write)) {
        ++stateChanges_;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
        depthWrite_ = write;
    }
}

void GlStateCache::SetCull(Cull cull) {
    const int wanted = static_cast<int>(cull);
    if (cull_ == wanted) return;
    ++stateChanges_;
    if (cull == Cull::Back) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    cull_ = wanted;
}

void GlStateCache::UseProgram(GLuint program) {
    if (program_ == static_cast<long>(program)) return;
    ++stateChanges_;
    glUseProgram(program);
    program_ = program;
}

void GlStateCache::BindVertexArray(GLuint vertexArray) {
    if (vertexArray_ == static_cast<long>(vertexArray)) return;
    ++stateChanges_;
    glBindVertexArray(vertexArray);
    vertexArray_ = vertexArray;
}

void GlStateCache::BindTexture(int unit, GLuint texture) {
    // A unit outside the table is ignored without a call or a count.
    if (unit < 0 || unit >= kTextureUnits) return;
    if (textures_[unit] == static_cast<long>(texture)) return;
    ++stateChanges_;
    // glBindTexture acts on the active unit, so that is switched first; the switch is not counted
    // separately.
    if (activeUnit_ != unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        activeUnit_ = unit;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    textures_[unit] = texture;
}

}  // namespace engine
