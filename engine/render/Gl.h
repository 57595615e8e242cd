#pragma once

#include <epoxy/gl.h>

#include <string_view>

namespace engine {

// Which OpenGL flavour the window's context speaks. Desktop core 3.3 is the first choice; GLES 3.0
// is the fallback (phones, some virtual machines). Shaders are written once in the common subset
// and get their version line from the context.
enum class GlApi { Core33, Gles30 };

// The lines every shader source starts with for that API: the version and, for GLES, default
// precisions.
std::string_view ShaderPreamble(GlApi api);

// True while some OpenGL context is current on this thread. Objects that outlive their context
// were freed with it and must not be deleted again.
bool HasCurrentGlContext();

}  // namespace engine
