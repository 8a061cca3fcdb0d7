// A 64-bit FNV-1a hash, built up from values. Every value goes in by its bytes in little-endian
// order, and a float by its bit pattern, so the same values give the same hash on every machine
// the game runs on.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>

namespace druvel::base {

class FnvHash {
  public:
    void add_bytes(std::span<const std::uint8_t> bytes)
    {
        for (const std::uint8_t byte : bytes)
            add_byte(byte);
    }

    template <class T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    void add(T value)
    {
        auto bits = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8)
            add_byte(static_cast<std::uint8_t>(bits));
    }

    void add(float value) { add(std::bit_cast<std::uint32_t>(value)); }
    void add(bool value) { add_byte(value ? 1 : 0); }

    std::uint64_t value() const { return state_; }

  private:
    void add_byte(std::uint8_t byte)
    {
        state_ = (state_ ^ byte) * 0x100000001b3;
    }

    std::uint64_t state_ = 0xcbf29ce484222325;
};

} // namespace druvel::base
