/*
 * Shrinks an RGBA image by averaging the source texels under each smaller one. When both sides
 * halve exactly, an integer path averages 2×2 blocks. Otherwise TapsAlong lists the covered texels
 * and their shares for each axis, and the product of the two shares weights each source texel in a
 * float row that is rounded at the end.
 */
#include "engine/graphics/MipLevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// The source texels one smaller texel covers along a side, with the share each contributes.
struct Tap {
    int source;
    float weight;
};

// From 5 to 2 the scale is 2.5: texel 0 takes sources 0, 1 and 2 with shares 0.4, 0.4 and 0.2. The
// shares of a texel add up to 1, so a flat colour keeps its value.
std::vector<std::vector<Tap>> TapsAlong(int from, int to) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
    const double scale = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * scale, end = (i + 1) * scale;
        for (int s = static_cast<int>(begin); s < from && s < end; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
            if (covered > 0) {
                taps[static_cast<size_t>(i)].push_back({s, static_cast<float>(covered / scale)});
            }
        }
    }
    return taps;
}

}  // namespace

Bitmap NextMipLevel(const uint8_t* rgba, int width, int height, int rowPixels) {
    if (!rgba || width <= 0 || height <= 0) return {};
    const size_t stride = static_cast<size_t>(rowPixels > 0 ? rowPixels : width) * 4;
    Bitmap next(std::max(1, width / 2), std::max(1, height / 2));
    const auto at = [&](int x, int y) { return rgba + y * stride + static_cast<size_t>(x) * 4; };

    // A side of 1 stays 1 and fails this test, so a 1×n image takes the weighted path.
    const bool halvesX = width == 2 * next.width, halvesY = height == 2 * next.height;
    if (halvesX && halvesY) {
        // The common case in whole numbers: the rounded mean of a 2×2 block.
        for (int y = 0; y < next.height; ++y) {
            uint8_t* out = &next.rgba[static_cast<size_t>(y) * next.width * 4];
            for (int x = 0; x < next.width; ++x) {
                const uint8_t *a = at(2 * x, 2 * y), *b = at(2 * x + 1, 2 * y);
                const uint8_t *c = at(2 * x, 2 * y + 1), *d = at(2 * x + 1, 2 * y + 1);
                // Adding 2 before the shift rounds to nearest: 1, 1, 1 and 0 give 5 >> 2 = 1.
                for (int k = 0; k < 4; ++k) {
                    *out++ = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) >> 2);
                }
            }
        }
        return next;
    }

    const std::vector<std::vector<Tap>> across = TapsAlong(width, next.width);
    const std::vector<std::vector<Tap>> down = TapsAlong(height, next.height);
    std::vector<float> row(static_cast<size_t>(next.width) * 4);
    for (int y = 0; y < next.height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (const Tap& v : down[static_cast<size_t>(y)]) {
            for (int x = 0; x < next.width; ++x) {
                float* sum = &row[static_cast<size_t>(x) * 4];
                for (const Tap& h : across[static_cast<size_t>(x)]) {
                    const uint8_t* p = at(h.source, v.source);
                    const float w = v.weight * h.weight;
                    for (int k = 0; k < 4; ++k) sum[k] += w * p[k];
                }
            }
        }
        uint8_t* out = &next.rgba[static_cast<size_t>(y) * next.width * 4];
        // The clamp keeps float error in the weights from leaving the byte range.
        for (float value : row) {
            *out++ = static_cast<uint8_t>(std::clamp(std::floor(value + 0.5f), 0.0f, 255.0f));
        }
    }
    return next;
}

}  // namespace engine
