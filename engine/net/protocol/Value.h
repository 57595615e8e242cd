#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

// GCC 12 reports false "may be used uninitialized" warnings inside std::variant's move when a
// temporary Value is moved into a container (push_back(Value(1.0f))). Value's own members are
// defined inside this region, which keeps those reports out of every file that uses it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace engine::net {

struct Value;
using List = std::vector<Value>;
using Table = std::map<std::string, Value>;  // keys are texts

// One value the multiplayer service carries: a room or player property, an argument of a remote
// call, one entry of an object's state stream. Nil is the empty value.
//
// Equality is by identity of what goes on the wire: floats (alone, in vectors and quaternions)
// compare by their bits, so a NaN equals the same NaN and -0.0f differs from 0.0f.
struct Value {
    std::variant<std::monostate, bool, int32_t, float, std::string, engine::Vector3,
                 engine::Quaternion, List, Table>
        data;

    Value() = default;
    Value(std::monostate) {}
    Value(bool value) : data(value) {}
    Value(int32_t value) : data(value) {}
    Value(float value) : data(value) {}
    Value(std::string value) : data(std::move(value)) {}
    Value(std::string_view value) : data(std::string(value)) {}
    Value(const char* value) : data(std::string(value)) {}
    Value(engine::Vector3 value) : data(value) {}
    Value(engine::Quaternion value) : data(value) {}
    Value(List value) : data(std::move(value)) {}
    Value(Table value) : data(std::move(value)) {}
    // A double would silently lose precision (or pick bool); say float or int explicitly.
    Value(double) = delete;

    template <typename T>
    bool Is() const {
        return std::holds_alternative<T>(data);
    }
    // Throws std::bad_variant_access when the value holds another type.
    template <typename T>
    const T& As() const {
        return std::get<T>(data);
    }
    template <typename T>
    T& As() {
        return std::get<T>(data);
    }
    // Null when the value holds another type.
    template <typename T>
    const T* Get() const {
        return std::get_if<T>(&data);
    }
    template <typename T>
    T* Get() {
        return std::get_if<T>(&data);
    }

    bool IsNil() const { return Is<std::monostate>(); }
    // "nil", "bool", "int", "float", "text", "vector3", "quaternion", "list" or "table".
    const char* TypeName() const;

    bool operator==(const Value& other) const;
};

}  // namespace engine::net

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
