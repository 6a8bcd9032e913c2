#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

class ScanTools;

// Turns one line of JSON-RPC 2.0 into at most one reply line, answering the Model Context
// Protocol's "initialize", "ping", "tools/list" and "tools/call". It keeps no state between
// messages: "initialize" is optional and may come any number of times.
class ScanServer {
public:
    using JSON = nlohmann::json;

    static constexpr std::array<std::string_view, 3> protocolVersions = {"2025-06-18", "2025-03-26", "2024-11-05"};

    // Bounds on what one line may hold. A longer line or deeper nesting is an invalid request,
    // refused before it is parsed, so that no input can exhaust memory or the stack.
    static constexpr size_t maximumLineLength = 4 * 1024 * 1024;
    static constexpr size_t maximumNesting = 64;
    // A batch's members are answered in full until their replies reach this many bytes; the
    // members after are answered with an error each.
    static constexpr size_t maximumBatchReplyLength = 16 * 1024 * 1024;

    ScanServer(ScanTools& tools, std::string version)
        : tools_(tools), version_(std::move(version)), reserve_(new (std::nothrow) char[reserveSize]) {}

    // One input line (without its line feed, valid UTF-8) → one reply line without its line
    // feed, or nothing when nothing is to be written. A reply is never empty. Running out of
    // memory is answered with an error, never thrown.
    std::optional<std::string> respond(std::string_view line);

    // The reply to one message: nothing for a notification (a request without "id") or a
    // response (a result or an error); an invalid request is refused with -32600. A request
    // whose id is null is answered, with a null id.
    std::optional<JSON> response(const JSON& message);

    // The reply to a line that was longer than `maximumLineLength` and was not kept.
    static std::string tooLongReply();

    // Compact JSON, keys sorted, "/" unescaped, UTF-8 written as is (invalid bytes replaced);
    // the empty text when it cannot be written.
    static std::string encode(const JSON& value);

    // {"jsonrpc": "2.0", "id": null, "error": {"code": code, "message": message}}
    static JSON error(int code, std::string_view message);

    const std::string& version() const { return version_; }

private:
    std::optional<std::string> respondWithinMemory(std::string_view line);
    // The reply written out, or an internal error with the same id when it cannot be.
    static std::string encodedReply(const JSON& reply);
    JSON initializeResult(const JSON& params) const;
    void callTool(const JSON& params, JSON& response);

    // Memory set aside, never touched, and given back when an allocation fails: unwinding a
    // half-built message needs some memory of its own.
    static constexpr size_t reserveSize = 32 * 1024 * 1024;
    void releaseReserve();

    ScanTools& tools_;
    std::string version_;
    std::unique_ptr<char[]> reserve_;
};

} // namespace ormivale
