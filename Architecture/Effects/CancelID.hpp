#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace ormivale {

// The name of running effects, used to cancel them. Any value with `==` and `std::hash` can be
// one, so a feature uses its own enumeration, or a variant whose cases carry values (one watch
// per folder URL). Identifiers of different types are never equal.
class CancelID {
public:
    template <typename T>
        requires(!std::same_as<std::decay_t<T>, CancelID>)
    CancelID(T value) // NOLINT: implicit, so `Effect::cancel(CancelSearch{})` reads naturally
        : box_(std::make_shared<Box<std::decay_t<T>>>(std::move(value))) {}

    bool operator==(const CancelID& other) const {
        return box_->hash == other.box_->hash && box_->equals(*other.box_);
    }
    std::size_t hash() const { return box_->hash; }
    const std::type_info& type() const { return box_->type(); }

    // The value when the identifier holds a T; null otherwise.
    template <typename T>
    const T* get() const {
        if (box_->type() != typeid(T)) return nullptr;
        return &static_cast<const Box<T>&>(*box_).value;
    }

private:
    struct Base {
        explicit Base(std::size_t h) : hash(h) {}
        virtual ~Base() = default;
        virtual bool equals(const Base& other) const = 0;
        virtual const std::type_info& type() const = 0;
        std::size_t hash;
    };
    template <typename T>
    struct Box final : Base {
        explicit Box(T v) : Base(std::hash<T>{}(v) ^ typeid(T).hash_code()), value(std::move(v)) {}
        bool equals(const Base& other) const override {
            return other.type() == typeid(T) && static_cast<const Box&>(other).value == value;
        }
        const std::type_info& type() const override { return typeid(T); }
        T value;
    };
    std::shared_ptr<const Base> box_;
};

} // namespace ormivale

template <>
struct std::hash<ormivale::CancelID> {
    std::size_t operator()(const ormivale::CancelID& id) const noexcept { return id.hash(); }
};
