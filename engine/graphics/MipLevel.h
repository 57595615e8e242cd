#pragma once

#include <cstdint>

#include "engine/graphics/Bitmap.h"

namespace engine {

// The next smaller level of a mipmap chain, made on the CPU: half the size (rounded down, at
// least 1), each texel the box-filtered average of the texels it covers (2×2 for even sides; an
// odd side's texels are shared out by how much of each the smaller texel covers). rowPixels is the
// distance between source rows in pixels (0: tightly packed). The driver's own mipmap generation
// on a software rasteriser compiles a blit shader the first time, which costs more than a start-up
// can spare, and every driver filters a little differently anyway.
Bitmap NextMipLevel(const uint8_t* rgba, int width, int height, int rowPixels = 0);

}  // namespace engine
