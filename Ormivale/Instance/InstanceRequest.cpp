/*
 * Writes a request as one line of JSON and reads such a line back. Decoding is all or nothing: a
 * single wrong type, unknown kind or unusable URL rejects the whole line. Keys it doesn't know are
 * ignored.
 */
#include "Ormivale/Instance/InstanceRequest.hpp"

#include <nlohmann/json.hpp>

namespace ormivale {

std::string InstanceRequest::encoded() const {
    nlohmann::json urls = nlohmann::json::array();
    for (const URL& item : items) urls.push_back(item.absoluteString());
    nlohmann::json object{{"request", kind == Kind::open ? "open" : "scanFolder"}, {"items", urls}};
    if (!elsewhere.empty()) object["elsewhere"] = elsewhere;
    // JSON escapes line breaks inside strings, so the added one is the only one and marks the end
    // of the request.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<InstanceRequest> InstanceRequest::decoded(std::string_view line) {
    // With exceptions off, text that doesn't parse gives a discarded value, which fails the object
    // test below.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const auto request = object.find("request");
    const auto items = object.find("items");
    if (request == object.end() || !request->is_string() || items == object.end() || !items->is_array()) {
        return std::nullopt;
    }
    InstanceRequest result;
    if (*request == "open") {
        result.kind = Kind::open;
    } else if (*request == "scanFolder") {
        result.kind = Kind::scanFolder;
    } else {
        return std::nullopt;
    }
    for (const auto& item : *items) {
        if (!item.is_string()) return std::nullopt;
        auto url = URL::fromFileURLString(item.get<std::string>());
        // A path with a null byte (`%00` in the URL) would be cut short by system calls that take
        // C strings, naming another item.
        if (!url || url->path().find('\0') != std::string::npos) return std::nullopt;
        result.items.push_back(std::move(*url));
    }
    if (const auto others = object.find("elsewhere"); others != object.end()) {
        if (!others->is_array() || result.kind != Kind::open) return std::nullopt;
        for (const auto& other : *others) {
            if (!other.is_string()) return std::nullopt;
            result.elsewhere.push_back(other.get<std::string>());
        }
    }
    if (result.kind == Kind::scanFolder && result.items.size() != 1) return std::nullopt;
    return result;
}

} // namespace ormivale
