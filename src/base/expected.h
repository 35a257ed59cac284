#pragma once
// A value or the reason there is none. std::expected is C++23; g++ 12 has no such thing.

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace norvique {

template <class T, class E> class [[nodiscard]] Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    // Not offered when the value and the error have the same type (a text or the
    // description of why there is none): failure() says which one is meant.
    Expected(E error) requires(!std::is_same_v<T, E>)
        : state_(std::in_place_index<1>, std::move(error)) {}

    static Expected failure(E error) { return Expected(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

private:
    template <std::size_t I>
    Expected(std::in_place_index_t<I> index, E&& error) : state_(index, std::move(error)) {}

    std::variant<T, E> state_;
};

} // namespace norvique
