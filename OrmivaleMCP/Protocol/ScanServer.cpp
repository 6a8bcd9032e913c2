#include "OrmivaleMCP/Protocol/ScanServer.hpp"

#include "OrmivaleCore/Foundation/JSONNesting.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include <algorithm>

namespace ormivale {
namespace {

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

constexpr std::string_view instructions =
    "Ormivale answers questions about what takes up space on this computer from scans saved in the Ormivale app "
    "(File > Save Scan…), which are .ormivale files. Start with find_saved_scans, then pass a scan's path to the "
    "other tools. Sizes are the space files take on disk. A saved scan shows the disk as it was when it was saved, "
    "so say when the scan ran. Nothing here changes or deletes files.";

const Log& log() {
    static const Log instance("Protocol");
    return instance;
}

} // namespace

ScanServer::JSON ScanServer::error(int code, std::string_view message) {
    return JSON{{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", JSON{{"code", code}, {"message", message}}}};
}

std::string ScanServer::encode(const JSON& value) {
    try {
        return value.dump(-1, ' ', false, JSON::error_handler_t::replace);
    } catch (const std::exception& exception) {
        log().error(std::string("A reply could not be written: ") + exception.what());
        return {};
    }
}

std::string ScanServer::tooLongReply() { return encode(error(invalidRequestCode, tooLongMessage)); }

std::optional<std::string> ScanServer::respond(std::string_view line) {
    if (line.size() > maximumLineLength) return tooLongReply();
    if (jsonNestsDeeperThan(line, maximumNesting)) return encode(error(invalidRequestCode, tooDeepMessage));

    const JSON message = JSON::parse(line, nullptr, false);
    if (message.is_discarded() || !(message.is_object() || message.is_array())) {
        return encode(error(parseErrorCode, notJSONMessage));
    }

    JSON reply;
    if (message.is_object()) {
        auto single = response(message);
        if (!single) return std::nullopt;
        reply = std::move(*single);
    } else if (message.empty()) {
        reply = error(invalidRequestCode, emptyBatchMessage);
    } else {
        reply = JSON::array();
        for (const auto& member : message) {
            if (!member.is_object()) {
                reply.push_back(error(invalidRequestCode, batchMemberMessage));
            } else if (auto single = response(member)) {
                reply.push_back(std::move(*single));
            }
        }
        if (reply.empty()) return std::nullopt;
    }

    std::string text = encode(reply);
    if (!text.empty()) return text;
    // A blank line would break the client's framing; an error it can match up is better.
    JSON fallback = error(internalErrorCode, unwritableMessage);
    if (reply.is_object() && reply.contains("id")) fallback["id"] = reply["id"];
    text = encode(fallback);
    if (!text.empty()) return text;
    return std::nullopt;
}

std::optional<ScanServer::JSON> ScanServer::response(const JSON& message) {
    const auto id = message.find("id");
    if (id == message.end()) return std::nullopt;

    const auto methodMember = message.find("method");
    const std::string method =
        methodMember != message.end() && methodMember->is_string() ? methodMember->get<std::string>() : std::string();
    const auto paramsMember = message.find("params");
    const JSON params =
        paramsMember != message.end() && paramsMember->is_object() ? *paramsMember : JSON::object();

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
    const JSON& arguments =
        argumentsMember != params.end() && argumentsMember->is_object() ? *argumentsMember : JSON::object();

    const auto result = tools_.call(name, arguments);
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
