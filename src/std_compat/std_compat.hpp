// Pieces of C++20 that the game uses and the web build's standard library (Emscripten 3.1.6's
// libc++ of early 2022) lacks: std::bit_cast, and the range algorithms the game and its tests call
// (without projections, but for find). The web build includes this file before every source; each
// piece steps aside where the library has it.
#pragma once

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
#endif

#ifndef __cpp_lib_ranges
namespace ranges {

template <class Range, class Value, class Projection = std::identity>
constexpr auto find(Range&& range, const Value& value, Projection projection = {})
{
    return std::find_if(std::begin(range), std::end(range),
                        [&](const auto& element) { return std::invoke(projection, element) == value; });
}

template <class Range, class Predicate> constexpr auto find_if(Range&& range, Predicate predicate)
{
    return std::find_if(std::begin(range), std::end(range), predicate);
}

template <class Range, class Predicate> constexpr bool any_of(Range&& range, Predicate predicate)
{
    return std::any_of(std::begin(range), std::end(range), predicate);
}

template <class Range1, class Range2, class Predicate = std::equal_to<>>
constexpr bool equal(Range1&& a, Range2&& b, Predicate predicate = {})
{
    return std::equal(std::begin(a), std::end(a), std::begin(b), std::end(b), predicate);
}

template <class Range, class Predicate> constexpr auto count_if(Range&& range, Predicate predicate)
{
    return std::count_if(std::begin(range), std::end(range), predicate);
}

template <class Range, class Compare = std::less<>> constexpr void sort(Range&& range, Compare compare = {})
{
    std::sort(std::begin(range), std::end(range), compare);
}

template <class Range1, class Range2> constexpr bool includes(Range1&& a, Range2&& b)
{
    return std::includes(std::begin(a), std::end(a), std::begin(b), std::end(b));
}

template <class Range1, class Range2, class Output>
constexpr void set_difference(Range1&& a, Range2&& b, Output output)
{
    std::set_difference(std::begin(a), std::end(a), std::begin(b), std::end(b), output);
}

} // namespace ranges
#endif

} // namespace std
