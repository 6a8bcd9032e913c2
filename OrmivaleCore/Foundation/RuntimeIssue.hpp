#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ormivale {

// A runtime issue is a fault that must not stop the program but that a developer must see:
// an unimplemented dependency in a test, a background failure that is otherwise ignored.
// It is logged; tests install a handler that turns it into a failure.
void reportRuntimeIssue(std::string_view message);

using RuntimeIssueHandler = std::function<void(const std::string&)>;

// Replaces the process-wide handler and returns the previous one (empty means log only).
RuntimeIssueHandler setRuntimeIssueHandler(RuntimeIssueHandler handler);

// The issue an unset member of a test dependency reports: "Unimplemented: 'Client.member'".
void reportUnimplemented(std::string_view client, std::string_view member);

} // namespace ormivale
