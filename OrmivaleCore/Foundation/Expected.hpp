#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace ormivale {

// A value or an error, for operations that fail with a described error. Errors are values:
// no exception leaves a module.
template <typename E>
struct Unexpected {
    // Spelled out rather than left to aggregate initialisation, which `Unexpected(error)` needs
    // in parentheses: clang 14, which builds the checked core, does not have that.
    Unexpected(E failure) : error(std::move(failure)) {}
    E error;
};
template <typename E>
Unexpected(E) -> Unexpected<E>;

template <typename T, typename E>
class Expected {
public:
    Expected(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected<E> failure) : storage_(std::in_place_index<1>, std::move(failure.error)) {}

    bool hasValue() const { return storage_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & { return std::get<0>(storage_); }
    const T& value() const& { return std::get<0>(storage_); }
    T&& value() && { return std::get<0>(std::move(storage_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    E& error() & { return std::get<1>(storage_); }
    const E& error() const& { return std::get<1>(storage_); }

    bool operator==(const Expected&) const = default;

private:
    std::variant<T, E> storage_;
};

// Success without a value.
struct Done {
    bool operator==(const Done&) const = default;
};

} // namespace ormivale
