#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <utility>

namespace ormivale {

// Any error an effect reports, kept with its type so the reducer can tell a scan error from
// the rest, and with the description the alerts show.
template <typename E>
concept ErrorDescribing = requires(const E& error) {
    { error.errorDescription() } -> std::convertible_to<std::string>;
} || requires(const E& error) {
    { error.description() } -> std::convertible_to<std::string>;
} || requires(const E& error) {
    std::string(description(error)); // error enumerations
};

namespace detail {
template <typename E>
std::string errorDescription(const E& error) {
    if constexpr (requires { error.errorDescription(); }) return error.errorDescription();
    else if constexpr (requires { error.description(); }) return error.description();
    else return std::string(description(error));
}
} // namespace detail

class AnyError {
public:
    template <typename E>
        requires(ErrorDescribing<E> && !std::same_as<std::decay_t<E>, AnyError>)
    AnyError(E error) // NOLINT: implicit, so a failure reads `send(SaveScanFailed{error})`
        : box_(std::make_shared<Box<std::decay_t<E>>>(std::move(error))) {}

    // An error known only by its description.
    static AnyError described(std::string description) { return AnyError(Described{std::move(description)}); }

    // The sentence the alerts show.
    std::string description() const { return box_->description(); }
    // The error when it is an E; null otherwise.
    template <typename E>
    const E* as() const {
        if (box_->type() != typeid(E)) return nullptr;
        return &static_cast<const Box<E>&>(*box_).error;
    }
    // Errors of the same type and equal value (by the type's own `==`, else by description).
    bool operator==(const AnyError& other) const { return box_ == other.box_ || box_->equals(*other.box_); }

    friend std::ostream& operator<<(std::ostream& stream, const AnyError& error) {
        return stream << "AnyError(" << error.description() << ")";
    }

private:
    struct Described {
        std::string text;
        std::string description() const { return text; }
        bool operator==(const Described&) const = default;
    };
    struct Base {
        virtual ~Base() = default;
        virtual std::string description() const = 0;
        virtual const std::type_info& type() const = 0;
        virtual bool equals(const Base& other) const = 0;
    };
    template <typename E>
    struct Box final : Base {
        explicit Box(E e) : error(std::move(e)) {}
        std::string description() const override { return detail::errorDescription(error); }
        const std::type_info& type() const override { return typeid(E); }
        bool equals(const Base& other) const override {
            if (other.type() != typeid(E)) return false;
            if constexpr (std::equality_comparable<E>) return static_cast<const Box&>(other).error == error;
            else return other.description() == description();
        }
        E error;
    };

    std::shared_ptr<const Base> box_;
};

} // namespace ormivale
