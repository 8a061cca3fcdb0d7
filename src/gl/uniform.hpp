// Shader uniform values as a program keeps them between draws, each tagged with its type so a
// value can be checked against the type the program declared for its slot.
#pragma once

#include "gl/texture.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <variant>

namespace druvel::gl {

// In tag order; a value's tag is the index of its alternative in UniformValue.
enum class UniformType : std::uint8_t {
    Texture,
    Int,
    Int2,
    Int3,
    Int4,
    Float,
    Float2,
    Float3,
    Float4,
    Mat2,
    Mat3,
    Mat4,
};

// The variant's name: "Texture", "Mat3", ...
std::string_view to_string(UniformType type);
std::ostream& operator<<(std::ostream& out, UniformType type);

template <class T, class Variant> struct is_alternative : std::false_type {
};
template <class T, class... Alternatives>
struct is_alternative<T, std::variant<Alternatives...>>
    : std::bool_constant<(std::same_as<T, Alternatives> || ...)> {
};

class UniformValue {
  public:
    struct Int {
        std::int32_t value = 0;
    };
    struct Int2 {
        std::array<std::int32_t, 2> values{};
    };
    struct Int3 {
        std::array<std::int32_t, 3> values{};
    };
    struct Int4 {
        std::array<std::int32_t, 4> values{};
    };
    struct Float {
        float value = 0.0f;
    };
    struct Float2 {
        std::array<float, 2> values{};
    };
    struct Float3 {
        std::array<float, 3> values{};
    };
    struct Float4 {
        std::array<float, 4> values{};
    };
    // Matrices column by column.
    struct Mat2 {
        std::array<float, 4> columns{};
    };
    struct Mat3 {
        std::array<float, 9> columns{};
    };
    struct Mat4 {
        std::array<float, 16> columns{};
    };

    // Alternatives in the order of UniformType. A Texture value keeps its texture's GL object
    // alive while it is stored.
    using Payload =
        std::variant<Texture, Int, Int2, Int3, Int4, Float, Float2, Float3, Float4, Mat2, Mat3, Mat4>;

    // Any one alternative converts: set_uniform(0, UniformValue::Mat3{...}), set_uniform(1, texture).
    template <class T>
    requires is_alternative<std::remove_cvref_t<T>, Payload>::value UniformValue(T&& value)
        : payload_(std::forward<T>(value))
    {
    }

    UniformType type() const { return static_cast<UniformType>(payload_.index()); }
    const Payload& payload() const { return payload_; }

  private:
    Payload payload_;
};

static_assert(std::variant_size_v<UniformValue::Payload> == static_cast<std::size_t>(UniformType::Mat4) + 1);

} // namespace druvel::gl
