// Visiting a std::variant with one lambda per alternative: std::visit(Overloaded{...}, value).
#pragma once

namespace druvel::base {

template <class... F> struct Overloaded : F... {
    using F::operator()...;
};

template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace druvel::base
