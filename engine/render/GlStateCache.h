#pragma once

#include "engine/render/Gl.h"

namespace engine {

// Remembers the OpenGL state the world renderer last set, so a draw loop changes blending,
// depth, culling, program, vertex array and textures only when a draw needs something else.
// Reset() forgets everything (other code may have touched the context in between).
class GlStateCache {
  public:
    enum class Blend { Off, Alpha, Additive };
    enum class Cull { Back, Off };
    static constexpr int kTextureUnits = 4;

    void Reset();

    void SetBlend(Blend blend);
    void SetDepth(bool test, bool write);
    void SetCull(Cull cull);
    void UseProgram(GLuint program);
    void BindVertexArray(GLuint vertexArray);
    void BindTexture(int unit, GLuint texture);

    // How many of the calls above reached OpenGL since the last Reset (for the benchmark).
    int stateChanges() const { return stateChanges_; }

  private:
    // -1: unknown, so the first call of each always sets it.
    int blend_ = -1;
    int depthTest_ = -1;
    int depthWrite_ = -1;
    int cull_ = -1;
    long program_ = -1;
    long vertexArray_ = -1;
    long textures_[kTextureUnits] = {-1, -1, -1, -1};
    int activeUnit_ = -1;
    int stateChanges_ = 0;
};

}  // namespace engine
