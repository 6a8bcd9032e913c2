/*
 * Cuts a byte stream into lines, hands each to the server and writes the reply before going on.
 * Bytes gather in `line` across reads until a line feed arrives; once a line passes the bound,
 * isDiscarding replaces its content until its end. The answer lambda reads that flag, so the flag
 * is reset after the call and not before.
 */
#include "OrmivaleMCP/Server/LineLoop.hpp"

#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleMCP/Protocol/ScanServer.hpp"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {
namespace {

// The keys are in the sorted order encode() gives, and the line feed is left to the answer lambda.
constexpr std::string_view outOfMemoryReply =
    R"({"error":{"code":-32603,"message":"Ormivale ran out of memory while answering."},"id":null,"jsonrpc":"2.0"})";

bool writeAll(int output, std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take just part of the bytes, so the rest is sent in further rounds. Zero
        // counts as failure, or the loop could spin for ever.
        const ssize_t written = write(output, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

int runLineLoop(ScanServer& server, int input, int output) {
    const Log log("LineLoop");
    std::string line;
    bool isDiscarding = false; // the current line grew past the bound and is being skipped
    std::vector<char> buffer(64 * 1024);

    // Answers one complete line; false when the reply cannot be written.
    const auto answer = [&](std::string_view bytes) {
        std::optional<std::string> reply;
        if (isDiscarding) {
            reply = ScanServer::tooLongReply();
        } else {
            if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
            if (bytes.empty()) return true;
            try {
                reply = isValidUTF8(bytes) ? server.respond(bytes) : server.respond(decodeUTF8Replacing(bytes));
            } catch (const std::bad_alloc&) {
                // Even the error could not be made; a fixed text needs no memory.
                reply = std::string(outOfMemoryReply);
            }
        }
        if (!reply || reply->empty()) return true;
        reply->push_back('\n');
        if (writeAll(output, *reply)) return true;
        log.error("The reply could not be written to standard output; stopping.");
        return false;
    };

    while (true) {
        const ssize_t count = read(input, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count < 0) log.error("Standard input could not be read; stopping.");
            // Covers a last line without a line feed; a discarded one has an empty `line`, hence
            // the test of the flag.
            if ((isDiscarding || !line.empty()) && !answer(line)) return 1;
            return 0;
        }
        std::string_view chunk(buffer.data(), static_cast<size_t>(count));
        while (!chunk.empty()) {
            const size_t end = chunk.find('\n');
            // Without a line feed `end` is npos, and substr() gives the rest of the chunk.
            const std::string_view piece = chunk.substr(0, end);
            if (!isDiscarding) {
                // The bound counts the bytes before the line feed, plus a carriage return.
                if (line.size() + piece.size() > ScanServer::maximumLineLength + 1) {
                    isDiscarding = true;
                    line.clear();
                    line.shrink_to_fit();
                } else {
                    line.append(piece);
                }
            }
            if (end == std::string_view::npos) break;
            if (!answer(line)) return 1;
            line.clear();
            isDiscarding = false;
            chunk.remove_prefix(end + 1);
        }
    }
}

} // namespace ormivale
