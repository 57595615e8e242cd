/*
 * Keeps one table of layer names for the whole process and turns names into indices and bit masks
 * by searching it.
 */
#include "engine/physics/Layers.h"

#include <array>

namespace engine {
namespace {

std::array<std::string, kLayerCount>& Names() {
    // Built on the first call, so static initialisers elsewhere can name layers in any order.
    static std::array<std::string, kLayerCount> names = [] {
        std::array<std::string, kLayerCount> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}

}  // namespace

void SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return;
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

const std::string& LayerToName(int layer) {
    // Static, because the caller gets a reference that must outlive the call.
    static const std::string none;
    if (layer < 0 || layer >= kLayerCount) return none;
    return Names()[static_cast<size_t>(layer)];
}

int NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i) {
        // With duplicate names the lowest index wins.
        if (Names()[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

uint32_t LayerMask(std::string_view name) {
    const int layer = NameToLayer(name);
    return layer < 0 ? 0u : (1u << layer);
}

uint32_t LayerMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) mask |= LayerMask(name);
    return mask;
}

}  // namespace engine
