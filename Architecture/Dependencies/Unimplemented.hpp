#pragma once

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ormivale {

namespace detail {
template <typename Signature>
struct UnimplementedFunction;

template <typename Result, typename... Arguments>
struct UnimplementedFunction<Result(Arguments...)> {
    static std::function<Result(Arguments...)> make(std::string client, std::string member) {
        static_assert(std::is_void_v<Result> || std::is_default_constructible_v<Result>,
                      "give a placeholder result for a type without a default value");
        return [client = std::move(client), member = std::move(member)](Arguments...) -> Result {
            reportUnimplemented(client, member);
            if constexpr (!std::is_void_v<Result>) return Result{};
        };
    }
    template <typename Placeholder>
    static std::function<Result(Arguments...)> make(std::string client, std::string member, Placeholder placeholder) {
        return [client = std::move(client), member = std::move(member),
                placeholder = std::move(placeholder)](Arguments...) -> Result {
            reportUnimplemented(client, member);
            return placeholder;
        };
    }
};
} // namespace detail

// The member of a test dependency that a test did not set: calling it reports
// "Unimplemented: '<Client>.<member>'" (a failure in tests) and gives a default value, or the
// placeholder given for a result type without one.
//
//     struct FileActions {
//         std::function<void(const URL&)> reveal;
//         static FileActions liveValue();
//         static FileActions testValue() {
//             return {.reveal = unimplementedFunction<void(const URL&)>("FileActions", "reveal")};
//         }
//     };
template <typename Signature>
std::function<Signature> unimplementedFunction(std::string_view client, std::string_view member) {
    return detail::UnimplementedFunction<Signature>::make(std::string(client), std::string(member));
}

template <typename Signature, typename Placeholder>
std::function<Signature> unimplementedFunction(std::string_view client, std::string_view member,
                                               Placeholder placeholder) {
    return detail::UnimplementedFunction<Signature>::make(std::string(client), std::string(member),
                                                         std::move(placeholder));
}

} // namespace ormivale
