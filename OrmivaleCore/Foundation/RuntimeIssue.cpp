/*
 * Logs each issue, then hands it to the process-wide handler when one is set. A mutex guards the
 * handler's slot for both reporting and replacing.
 */
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include "OrmivaleCore/Foundation/Log.hpp"

#include <mutex>
#include <utility>

namespace ormivale {
namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

RuntimeIssueHandler& handlerSlot() {
    static RuntimeIssueHandler handler;
    return handler;
}

} // namespace

void reportRuntimeIssue(std::string_view message) {
    RuntimeIssueHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        // Copied so that the call below runs with the mutex released: a handler may then report
        // another issue or replace the handler without deadlock.
        handler = handlerSlot();
    }
    const std::string text(message);
    Log("RuntimeIssue").error(text);
    if (handler) handler(text);
}

RuntimeIssueHandler setRuntimeIssueHandler(RuntimeIssueHandler handler) {
    std::lock_guard lock(handlerMutex());
    return std::exchange(handlerSlot(), std::move(handler));
}

void reportUnimplemented(std::string_view client, std::string_view member) {
    std::string message = "Unimplemented: '";
    message.append(client).append(".").append(member).append("'");
    reportRuntimeIssue(message);
}

} // namespace ormivale
