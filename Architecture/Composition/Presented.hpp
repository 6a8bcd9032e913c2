#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace ormivale {

// The slot of a presented child feature (an alert, a destination, a guide) in a parent state.
// Presenting a value gives it a new identity; the child's reducer changes it in place and keeps
// the identity. The presentation cancels the child's effects when the identity goes away, so a
// replaced or cleared child never hears from its old effects. Equality looks at the value only.
template <typename ChildState>
class Presented {
public:
    Presented() = default;
    Presented(std::nullopt_t) {}
    Presented(ChildState value) : value_(std::move(value)), identity_(nextIdentity()) {}

    Presented& operator=(ChildState value) {
        value_ = std::move(value);
        identity_ = nextIdentity();
        return *this;
    }
    Presented& operator=(std::nullopt_t) {
        reset();
        return *this;
    }
    void reset() {
        value_.reset();
        identity_ = 0;
    }

    bool hasValue() const { return value_.has_value(); }
    explicit operator bool() const { return hasValue(); }
    ChildState& operator*() { return *value_; }
    const ChildState& operator*() const { return *value_; }
    ChildState* operator->() { return &*value_; }
    const ChildState* operator->() const { return &*value_; }
    const std::optional<ChildState>& optional() const { return value_; }

    // 0 when nothing is presented.
    std::uint64_t identity() const { return identity_; }

    bool operator==(const Presented& other) const { return value_ == other.value_; }
    bool operator==(const ChildState& other) const { return value_ && *value_ == other; }
    bool operator==(std::nullopt_t) const { return !value_; }

    friend std::string describeValue(const Presented& presented) { return describeValue(presented.value_); }

private:
    static std::uint64_t nextIdentity() {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }
    std::optional<ChildState> value_;
    std::uint64_t identity_ = 0;
};

} // namespace ormivale
