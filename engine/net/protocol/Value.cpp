/*
 * Names a value's type and compares two values, both by way of the variant's index. Equality needs
 * the same alternative on both sides and then hands the two payloads to SameValue. Lists and
 * tables compare through their containers' own ==, which comes back to Value::operator== for each
 * entry, so the bitwise float rule holds at every depth.
 */
#include "engine/net/protocol/Value.h"

#include <bit>

namespace engine::net {

namespace {

bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

struct SameValue {
    // An exact match on a plain overload below beats this template, so floats, vectors and
    // quaternions never reach the ordinary ==.
    template <typename T>
    bool operator()(const T& a, const T& b) const {
        return a == b;
    }
    bool operator()(float a, float b) const { return SameBits(a, b); }
    bool operator()(const engine::Vector3& a, const engine::Vector3& b) const {
        return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
    }
    bool operator()(const engine::Quaternion& a, const engine::Quaternion& b) const {
        return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
    }
};

}  // namespace

const char* Value::TypeName() const {
    static constexpr const char* kNames[] = {"nil",     "bool",       "int",  "float", "text",
                                             "vector3", "quaternion", "list", "table"};
    // Checks the count only; the order of the names must be kept in step with the alternatives by
    // hand.
    static_assert(std::size(kNames) == std::variant_size_v<decltype(data)>);
    return kNames[data.index()];
}

bool Value::operator==(const Value& other) const {
    if (data.index() != other.data.index()) return false;
    return std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            return SameValue{}(a, *std::get_if<T>(&other.data));
        },
        data);
}

}  // namespace engine::net
