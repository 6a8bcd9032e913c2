/*
 * Turns values into text so that a failed comparison can be read. `describeValue` picks a form at
 * compile time from what the type offers and calls itself for the contents of optionals, variants
 * and sequences. A type with `describe` fills a `FieldPrinter`, which calls back into
 * `describeValue` for plain fields and flattens nested ones into dotted names.
 * `describeDifference` matches two such lists by name and prints the entries whose text differs.
 */
#pragma once

#include <concepts>
#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace ormivale {

class FieldPrinter;

// A value that lists its fields: `void describe(FieldPrinter& printer) const`, calling
// `printer.field("name", name)` for each. States do, so a failed test shows the fields that differ.
template <typename T>
concept DescribesFields = requires(const T& value, FieldPrinter& printer) { value.describe(printer); };

template <typename T>
concept Streamable = requires(std::ostream& stream, const T& value) { stream << value; };

// Declared ahead because `FieldPrinter::field` calls it, while its definition needs the complete
// `FieldPrinter`.
template <typename T>
std::string describeValue(const T& value);

// The readable name of a type ("Search::QueryChanged").
template <typename T>
std::string typeName() {
    int status = 0;
    // `__cxa_demangle` allocates its result with malloc, so `std::free` has to release it.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? name.get() : typeid(T).name();
    // Each pass erases one occurrence and searches again from the start, so prefixes inside
    // template arguments go too: "ormivale::Box<ormivale::Row>" becomes "Box<Row>".
    for (std::string_view prefix : {"ormivale::", "(anonymous namespace)::"})
        for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix))
            text.erase(at, prefix.size());
    return text;
}

class FieldPrinter {
public:
    template <typename T>
    FieldPrinter& field(std::string_view name, const T& value) {
        const std::string path = prefix_ + std::string(name);
        if constexpr (DescribesFields<T>) {
            FieldPrinter nested;
            // The nested printer already writes full names, such as "page.index" for `index`
            // inside `page`, so its entries are moved over unchanged.
            nested.prefix_ = path + ".";
            value.describe(nested);
            for (auto& entry : nested.fields_) fields_.push_back(std::move(entry));
        } else {
            fields_.emplace_back(path, describeValue(value));
        }
        return *this;
    }

    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::string prefix_;
    std::vector<std::pair<std::string, std::string>> fields_;
};

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVariant : std::false_type {};
template <typename... T>
struct IsVariant<std::variant<T...>> : std::true_type {};
// Text also has `begin` and `end`; the last condition keeps it from being listed character by
// character.
template <typename T>
concept Sequence = requires(const T& value) {
    value.begin();
    value.end();
} && !std::convertible_to<T, std::string_view>;
} // namespace detail

template <typename T>
std::string describeValue(const T& value) {
    // The order of the branches matters, since a type can fit several. `bool` is arithmetic too
    // and would print as 1 or 0 further down.
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::convertible_to<T, std::string_view>) {
        return "\"" + std::string(std::string_view(value)) + "\"";
    } else if constexpr (std::is_arithmetic_v<T>) {
        std::ostringstream stream;
        // The unary plus promotes character types to `int`, so 'A' prints as 65 and not as a
        // letter.
        stream << +value;
        return stream.str();
    } else if constexpr (DescribesFields<T>) {
        FieldPrinter printer;
        value.describe(printer);
        std::string text = typeName<T>() + "(";
        bool first = true;
        for (const auto& [name, field] : printer.fields()) {
            if (!first) text += ", ";
            first = false;
            text += name + ": " + field;
        }
        return text + ")";
    } else if constexpr (detail::IsOptional<T>::value) {
        // A held value prints without a wrapper: an optional holding 3 gives "3".
        return value ? describeValue(*value) : "none";
    } else if constexpr (detail::IsVariant<T>::value) {
        return std::visit([](const auto& alternative) { return describeValue(alternative); }, value);
    } else if constexpr (Streamable<T>) {
        // Unscoped enums without a form of their own end here as plain numbers, because they
        // convert to integers.
        std::ostringstream stream;
        stream << value;
        return stream.str();
    } else if constexpr (std::is_enum_v<T>) {
        // Reached by enums that can't be streamed, such as a scoped one: value 2 of `Mode` gives
        // "Mode(2)".
        return typeName<T>() + "(" + std::to_string(static_cast<long long>(value)) + ")";
    } else if constexpr (detail::Sequence<T>) {
        std::string text = "[";
        bool first = true;
        for (const auto& element : value) {
            if (!first) text += ", ";
            first = false;
            text += describeValue(element);
        }
        return text + "]";
    } else if constexpr (std::is_empty_v<T>) {
        return typeName<T>() + "()";
    } else {
        // Nothing is known of the contents, so two different values of such a type print the same.
        return typeName<T>() + "(…)";
    }
}

// The fields that differ between two values, one line each: "  name: expected …, actual …".
template <typename T>
std::string describeDifference(const T& expected, const T& actual) {
    if constexpr (DescribesFields<T>) {
        FieldPrinter left, right;
        expected.describe(left);
        actual.describe(right);
        // Looked up by name, so the two sides need not list their fields in the same order.
        std::map<std::string, std::string> actualFields(right.fields().begin(), right.fields().end());
        std::string text;
        for (const auto& [name, value] : left.fields()) {
            const auto found = actualFields.find(name);
            const std::string other = found == actualFields.end() ? "(missing)" : found->second;
            if (other != value) text += "  " + name + ": expected " + value + ", actual " + other + "\n";
        }
        // Unequal values can give the same text, for instance doubles that differ past the six
        // significant digits a stream prints by default.
        if (text.empty()) text = "  (the fields print alike but the values are not equal)\n";
        return text;
    } else {
        return "  expected " + describeValue(expected) + "\n  actual   " + describeValue(actual) + "\n";
    }
}

} // namespace ormivale
