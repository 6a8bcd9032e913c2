#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"

#include <memory>
#include <string>
#include <utility>

namespace ormivale {

// A large immutable value (a layout, a search result, a comparison) shared by every copy of the
// state that holds it, so copying the state never copies it. Equal when it is the same object,
// else when the values are equal by their own equality.
template <typename T>
class SharedConst {
public:
    SharedConst(T value) : value_(std::make_shared<const T>(std::move(value))) {} // NOLINT: implicit
    explicit SharedConst(std::shared_ptr<const T> value) : value_(std::move(value)) {}

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    const T& value() const { return *value_; }
    const std::shared_ptr<const T>& pointer() const { return value_; }

    bool isSameObject(const SharedConst& other) const { return value_ == other.value_; }
    bool operator==(const SharedConst& other) const { return value_ == other.value_ || *value_ == *other.value_; }

    friend std::string describeValue(const SharedConst& shared) { return describeValue(*shared.value_); }

private:
    std::shared_ptr<const T> value_;
};

} // namespace ormivale
