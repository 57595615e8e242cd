/*
 * Supplies the opening lines of shader sources for each API and asks SDL whether this thread has a
 * current context.
 */
#include "engine/render/Gl.h"

#include <SDL.h>

namespace engine {

std::string_view ShaderPreamble(GlApi api) {
    switch (api) {
        case GlApi::Core33:
            return "#version 330 core\n";
        case GlApi::Gles30:
            return "#version 300 es\n"
                   "precision highp float;\n"
                   "precision highp int;\n"
                   "precision mediump sampler2D;\n";
    }
    // Reached only by a value outside the enum.
    return "#version 330 core\n";
}

bool HasCurrentGlContext() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

}  // namespace engine
