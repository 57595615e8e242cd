#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// Layer names, shared by the whole game: a GameObject's layer() is an index 0..31, and layer 0
// is "Default". Which layers collide is each PhysicsWorld's own collision matrix.
constexpr int kLayerCount = 32;

// Names a layer (an empty name frees it). Out-of-range indices are ignored.
void SetLayerName(int layer, std::string name);
// The layer's name; "" for an unnamed or out-of-range layer.
const std::string& LayerToName(int layer);
// The index of the named layer, or -1.
int NameToLayer(std::string_view name);
// A mask with the bit of each named layer; unknown names add nothing.
uint32_t LayerMask(std::string_view name);
uint32_t LayerMask(std::initializer_list<std::string_view> names);

}  // namespace engine
