/*
 * Takes one line of JSON-RPC through length and nesting checks, a parse, and a dispatch by method,
 * and gives back at most one encoded reply. respond() wraps respondWithinMemory(), so a failed
 * allocation becomes an error reply instead of an exception. A single message goes straight to
 * response(), while a batch is walked member by member and its replies are joined into one bounded
 * array. MessageParser watches the parse for ids that would not survive it. The parser and
 * respond() share the memory reserve, which is released on failure and taken again after a line
 * that was answered.
 */
#include "OrmivaleMCP/Protocol/ScanServer.hpp"

#include "OrmivaleCore/Foundation/JSONNesting.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

namespace ormivale {
namespace {

// These are the codes JSON-RPC 2.0 reserves. Lines that are too long or too deep, oversized ids
// and overfull batches all use -32600, and the message text tells them apart.
constexpr int parseErrorCode = -32700;
constexpr int invalidRequestCode = -32600;
constexpr int methodNotFoundCode = -32601;
constexpr int invalidParamsCode = -32602;
constexpr int internalErrorCode = -32603;

constexpr std::string_view notJSONMessage = "The message isn’t JSON.";
constexpr std::string_view emptyBatchMessage = "The batch is empty.";
constexpr std::string_view batchMemberMessage = "Each message in a batch is a JSON object.";
constexpr std::string_view tooLongMessage = "The message is too long.";
constexpr std::string_view tooDeepMessage = "The message is nested too deeply.";
constexpr std::string_view unwritableMessage = "Ormivale couldn’t write its reply.";
constexpr std::string_view batchTooLargeMessage = "The batch asks for too much at once. Send fewer messages in it.";
constexpr std::string_view idTooLargeMessage = "The id is a number too large to echo exactly. Use a smaller number or a text.";
constexpr std::string_view outOfMemoryMessage = "Ormivale ran out of memory while answering.";
constexpr std::string_view notVersionTwoMessage = "The message isn’t JSON-RPC 2.0.";
constexpr std::string_view idTypeMessage = "The id must be a number or a text.";
constexpr std::string_view methodMessage = "A request names its method as a text.";
constexpr std::string_view paramsMessage = "The params must be an object or an array.";

// A response (a result or an error, and no method) needs no reply: answering it with an error
// could make two parties answer each other for ever.
bool isResponse(const nlohmann::json& message) {
    // A message with both "method" and "result" is not a response: it goes on to the request
    // checks.
    return !message.contains("method") && (message.contains("result") || message.contains("error"));
}

// The refusal of a message that is no valid request or notification: -32600, with the message's
// id when it is one a reply can carry, else null. A message that breaks the rules is refused even
// without an id, since nothing says it meant to be a notification; a request whose id is null is
// still a request.
std::optional<nlohmann::json> invalidRequestReply(const nlohmann::json& message) {
    // On a value that is no object, find() gives end() for each key, so the message is refused for
    // its missing method.
    const auto id = message.find("id");
    const bool hasUsableID = id != message.end() && (id->is_string() || id->is_number() || id->is_null());
    const auto jsonrpc = message.find("jsonrpc");
    const auto method = message.find("method");
    const auto params = message.find("params");
    std::string_view problem;
    // The first problem found is the one reported. A missing "jsonrpc" is accepted; a present one
    // must be exactly "2.0". For example, {"jsonrpc":"1.0","id":true} is refused for its version,
    // with a null id because true can't be echoed.
    if (jsonrpc != message.end() && *jsonrpc != "2.0") problem = notVersionTwoMessage;
    else if (id != message.end() && !hasUsableID) problem = idTypeMessage;
    else if (method == message.end() || !method->is_string()) problem = methodMessage;
    else if (params != message.end() && !params->is_object() && !params->is_array()) problem = paramsMessage;
    else return std::nullopt;
    // error() sets a null id, which stays when the message has no id or one of the wrong type.
    nlohmann::json reply = ScanServer::error(invalidRequestCode, problem);
    if (hasUsableID) reply["id"] = *id;
    return reply;
}

// An integer literal beyond 64 bits is parsed as a double, and a double written back is another
// number: the client could not match its reply. Such ids are found while parsing, from the
// literal's text, and refused.
class MessageParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
    // `onOutOfMemory` runs where an allocation failed, before anything is unwound: freeing the
    // half-built value itself needs memory.
    MessageParser(nlohmann::json& result, std::function<void()> onOutOfMemory)
        : Base(result, false), onOutOfMemory_(std::move(onOutOfMemory)) {}

    // These handlers hide the base's, which aren't virtual. They run because JSON::sax_parse is a
    // template over the handler's type, so the parser must be passed to it as a MessageParser and
    // not as its base.
    bool null() { return guarded([&] { return Base::null(); }); }
    bool boolean(bool value) { return guarded([&] { return Base::boolean(value); }); }
    bool number_integer(std::int64_t value) { return guarded([&] { return Base::number_integer(value); }); }
    bool number_unsigned(std::uint64_t value) { return guarded([&] { return Base::number_unsigned(value); }); }
    bool string(std::string& value) { return guarded([&] { return Base::string(value); }); }
    bool binary(nlohmann::json::binary_t& value) { return guarded([&] { return Base::binary(value); }); }
    bool start_object(std::size_t count) {
        return guarded([&] {
            if (depth_ == 1 && isBatch_) ++member_;
            if (depth_ == 0) isBatch_ = false;
            // keys_ holds one entry per open container, so its size equals depth_. The push sits
            // inside guarded() because it may allocate; the pops at the end of a container can't
            // fail and stay outside.
            keys_.emplace_back();
            ++depth_;
            return Base::start_object(count);
        });
    }
    bool end_object() {
        keys_.pop_back();
        --depth_;
        return guarded([&] { return Base::end_object(); });
    }
    bool start_array(std::size_t count) {
        return guarded([&] {
            // Only the outermost container decides whether the line is a batch, hence the test for
            // depth 0 before the depth grows.
            if (depth_ == 0) isBatch_ = true;
            // An array has no keys, so its entry stays empty and a number inside it can't be taken
            // for an "id".
            keys_.emplace_back();
            ++depth_;
            return Base::start_array(count);
        });
    }
    bool end_array() {
        keys_.pop_back();
        --depth_;
        return guarded([&] { return Base::end_array(); });
    }
    bool key(std::string& name) {
        return guarded([&] {
            // Overwrites the previous key of the same object. When a nested container closes, its
            // entry is popped and the outer key is current again.
            keys_.back() = name;
            return Base::key(name);
        });
    }
    bool number_float(double value, const std::string& text) {
        return guarded([&] {
            // A message's own members sit at depth 1, or at depth 2 in a batch; an "id" deeper
            // down, say inside params, is ordinary data. The depth test comes first because a bare
            // number at depth 0 finds keys_ empty, where back() is not allowed.
            const bool isMessageMember = depth_ == (isBatch_ ? 2u : 1u);
            // An integer that fits 64 bits arrives at the integer handlers instead. So
            // 18446744073709551616, one above the largest unsigned value, lands here without a
            // point or an exponent and is noted, while 1.5 and 1e3 pass.
            if (isMessageMember && keys_.back() == "id" && text.find_first_of(".eE") == std::string::npos) {
                oversizedIDs_.push_back(isBatch_ ? member_ - 1 : 0);
            }
            return Base::number_float(value, text);
        });
    }

    // The messages (their index in a batch, else 0) whose id is an integer beyond 64 bits.
    bool hasOversizedID(size_t message) const {
        return std::find(oversizedIDs_.begin(), oversizedIDs_.end(), message) != oversizedIDs_.end();
    }
    bool ranOutOfMemory() const { return ranOutOfMemory_; }

private:
    template <typename Step>
    bool guarded(const Step& step) {
        // Returning false stops the parse, which looks the same to the caller as malformed text;
        // the flag tells the two apart. An allocation that fails in the parser outside these
        // handlers isn't caught here and travels up to respond().
        try {
            return step();
        } catch (const std::bad_alloc&) {
            ranOutOfMemory_ = true;
            onOutOfMemory_();
            return false;
        }
    }

    std::function<void()> onOutOfMemory_;
    size_t depth_ = 0;
    bool isBatch_ = false;
    size_t member_ = 0;
    std::vector<std::string> keys_;
    std::vector<size_t> oversizedIDs_;
    bool ranOutOfMemory_ = false;
};

constexpr std::string_view instructions =
    "Ormivale answers questions about what takes up space on this computer from scans saved in the Ormivale app "
    "(File > Save Scan…), which are .ormivale files. Start with find_saved_scans, then pass a scan's path to the "
    "other tools. Sizes are the space files take on disk. A saved scan shows the disk as it was when it was saved, "
    "so say when the scan ran. Nothing here changes or deletes files.";

const Log& log() {
    // Built on first use, so it doesn't depend on the order in which static objects are set up.
    static const Log instance("Protocol");
    return instance;
}

} // namespace

// The id starts as null; callers that know the request's id overwrite it afterwards.
ScanServer::JSON ScanServer::error(int code, std::string_view message) {
    return JSON{{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", JSON{{"code", code}, {"message", message}}}};
}

std::string ScanServer::encode(const JSON& value) {
    try {
        // The replace handler keeps invalid UTF-8 from throwing. std::bad_alloc is caught below
        // too, since it derives from std::exception, so a dump that runs out of memory also ends
        // as the empty text that encodedReply() looks for.
        return value.dump(-1, ' ', false, JSON::error_handler_t::replace);
    } catch (const std::exception& exception) {
        log().error(std::string("A reply could not be written: ") + exception.what());
        return {};
    }
}

std::string ScanServer::tooLongReply() { return encode(error(invalidRequestCode, tooLongMessage)); }

std::optional<std::string> ScanServer::respond(std::string_view line) {
    try {
        auto reply = respondWithinMemory(line);
        // Takes the reserve back after a line that used it up. With nothrow, a failure leaves it
        // null and the reply still goes out; the next answered line tries again.
        if (!reserve_) reserve_.reset(new (std::nothrow) char[reserveSize]);
        return reply;
    } catch (const std::bad_alloc&) {
        // Whatever the line held is freed by now; the server goes on with the next one.
        releaseReserve();
        log().error("A reply needed more memory than there is.");
        return encode(error(internalErrorCode, outOfMemoryMessage));
    }
}

// May run twice for one failure, first from the parser and then from respond(); the second call
// finds nothing to free.
void ScanServer::releaseReserve() { reserve_.reset(); }

std::optional<std::string> ScanServer::respondWithinMemory(std::string_view line) {
    // The length is checked first, so the nesting scan runs over a bounded line. A line of exactly
    // the maximum length passes.
    if (line.size() > maximumLineLength) return tooLongReply();
    if (jsonNestsDeeperThan(line, maximumNesting)) return encode(error(invalidRequestCode, tooDeepMessage));

    JSON message;
    // The parser builds into `message` by reference, so `message` is declared first and outlives
    // it.
    MessageParser parser(message, [this] { releaseReserve(); });
    // The last argument makes the parse strict: anything but white space after the first value, as
    // in "{} {}", fails the whole line.
    const bool parsed = JSON::sax_parse(line, &parser, JSON::input_format_t::json, true);
    // Must come before `parsed` is looked at, or running out of memory would be reported as text
    // that isn't JSON.
    if (parser.ranOutOfMemory()) throw std::bad_alloc();
    // A bare value such as 5 gets the same answer as malformed text, since a message is an object
    // or an array.
    if (!parsed || message.is_discarded() || !(message.is_object() || message.is_array())) {
        return encode(error(parseErrorCode, notJSONMessage));
    }

    if (message.is_object()) {
        if (isResponse(message)) return std::nullopt;
        // Checked before response(), which would echo the rounded double. The refusal keeps a null
        // id because the exact number is already lost.
        if (parser.hasOversizedID(0)) return encode(error(invalidRequestCode, idTooLargeMessage));
        auto single = response(message);
        if (!single) return std::nullopt;
        return encodedReply(*single);
    }
    // An empty batch gets one error object, not an array.
    if (message.empty()) return encode(error(invalidRequestCode, emptyBatchMessage));

    // Each member's reply is written as it comes, and only so much is answered in full: a
    // batch of cheap requests with large replies must not build a reply of any size.
    std::string replies;
    size_t answered = 0;
    for (size_t index = 0; index < message.size(); ++index) {
        const JSON& member = message[index];
        // Stays empty for a member that gets no reply. A bad member gets an error of its own and
        // the rest of the batch is still answered.
        std::optional<std::string> text;
        if (!member.is_object()) {
            text = encode(error(invalidRequestCode, batchMemberMessage));
        } else if (isResponse(member)) {
            // answered by nothing
        } else if (parser.hasOversizedID(index)) {
            text = encode(error(invalidRequestCode, idTooLargeMessage));
        } else if (const auto invalid = invalidRequestReply(member)) {
            text = encode(*invalid);
        } else if (!member.contains("id")) {
            (void)response(member); // a notification gets no reply
        } else if (replies.size() >= maximumBatchReplyLength) {
            // Past the bound the request isn't carried out at all. Members without an id were
            // handled by the branch before, so "id" is present to copy and the client can match
            // the refusal.
            JSON refused = error(invalidRequestCode, batchTooLargeMessage);
            refused["id"] = member["id"];
            text = encode(refused);
        } else if (auto single = response(member)) {
            text = encodedReply(*single);
            // Here the request has already run and only its reply is dropped. With 10 MiB
            // gathered, a reply of 7 MiB is replaced by the refusal, yet a following one of 1 MiB
            // still fits under 16 MiB. Error replies are appended regardless, so the final text
            // can pass the bound by their length.
            if (replies.size() + text->size() > maximumBatchReplyLength) {
                JSON refused = error(invalidRequestCode, batchTooLargeMessage);
                refused["id"] = member["id"];
                text = encode(refused);
            }
        }
        if (!text) continue;
        // The count picks the separator: the first reply is preceded by '[' and later ones by ','.
        // Members without a reply leave no gap.
        replies.push_back(answered == 0 ? '[' : ',');
        replies.append(*text);
        ++answered;
    }
    // A batch of nothing but notifications and responses yields no line, rather than "[]".
    if (answered == 0) return std::nullopt;
    replies.push_back(']');
    return replies;
}

std::string ScanServer::encodedReply(const JSON& reply) {
    std::string text = encode(reply);
    if (!text.empty()) return text;
    // A blank line would break the client's framing; an error it can match up is better.
    JSON fallback = error(internalErrorCode, unwritableMessage);
    if (reply.is_object() && reply.contains("id")) fallback["id"] = reply["id"];
    return encode(fallback);
}

std::optional<ScanServer::JSON> ScanServer::response(const JSON& message) {
    // Repeats checks the batch loop has made, because this method is public and single messages
    // come here without them.
    if (isResponse(message)) return std::nullopt;
    if (auto invalid = invalidRequestReply(message)) return invalid;
    const auto id = message.find("id");
    if (id == message.end()) return std::nullopt;

    // Can be read without a test: invalidRequestReply() has refused messages whose method is
    // missing or not a text.
    const std::string method = message.find("method")->get<std::string>();
    const auto paramsMember = message.find("params");
    // Params given as an array are valid but carry no names, so they count as an empty object. A
    // "tools/call" with such params therefore ends as an unknown tool with an empty name.
    const JSON params =
        paramsMember != message.end() && paramsMember->is_object() ? *paramsMember : JSON::object();

    // The id is echoed with its type, so the text "7" doesn't come back as the number 7.
    JSON reply{{"jsonrpc", "2.0"}, {"id", *id}};
    if (method == "initialize") {
        reply["result"] = initializeResult(params);
    } else if (method == "ping") {
        reply["result"] = JSON::object();
    } else if (method == "tools/list") {
        reply["result"] = JSON{{"tools", ScanTools::definitions()}};
    } else if (method == "tools/call") {
        callTool(params, reply);
    } else {
        reply["error"] = JSON{{"code", methodNotFoundCode}, {"message", "Ormivale has no method named " + method + "."}};
    }
    return reply;
}

ScanServer::JSON ScanServer::initializeResult(const JSON& params) const {
    // The first version listed is the answer unless the client asks for another one in the list:
    // "2024-11-05" is answered with itself, an unlisted version with "2025-06-18". The view may
    // point into `params`, which must live until the result is built.
    std::string_view negotiated = protocolVersions.front();
    if (const auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string()) {
        const auto& text = asked->get_ref<const std::string&>();
        if (std::find(protocolVersions.begin(), protocolVersions.end(), text) != protocolVersions.end()) {
            negotiated = text;
        }
    }
    return JSON{
        {"protocolVersion", negotiated},
        {"capabilities", JSON{{"tools", JSON{{"listChanged", false}}}}},
        {"serverInfo", JSON{{"name", "ormivale"}, {"title", "Ormivale"}, {"version", version_}}},
        {"instructions", instructions},
    };
}

void ScanServer::callTool(const JSON& params, JSON& reply) {
    const auto nameMember = params.find("name");
    const std::string name =
        nameMember != params.end() && nameMember->is_string() ? nameMember->get<std::string>() : std::string();
    const auto argumentsMember = params.find("arguments");
    // One branch is an existing value and the other a new one, so the expression makes a
    // temporary, a copy when arguments were given. The reference keeps it alive to the end of the
    // method.
    const JSON& arguments =
        argumentsMember != params.end() && argumentsMember->is_object() ? *argumentsMember : JSON::object();

    const auto result = tools_.call(name, arguments);
    // No result means just that the tool's name is unknown, which is a protocol error. A tool that
    // fails or is refused still gives a "result", with isError set, so that the assistant can read
    // why.
    if (!result) {
        reply["error"] = JSON{{"code", invalidParamsCode}, {"message", "Ormivale has no tool named " + name + "."}};
        return;
    }
    reply["result"] = JSON{
        {"content", JSON::array({JSON{{"type", "text"}, {"text", result->text}}})},
        {"isError", result->isError},
    };
}

} // namespace ormivale
