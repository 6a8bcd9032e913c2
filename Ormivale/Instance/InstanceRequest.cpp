#include "Ormivale/Instance/InstanceRequest.hpp"

#include <nlohmann/json.hpp>

namespace ormivale {

std::string InstanceRequest::encoded() const {
    nlohmann::json urls = nlohmann::json::array();
    for (const URL& item : items) urls.push_back(item.absoluteString());
    const nlohmann::json object{{"request", kind == Kind::open ? "open" : "scanFolder"}, {"items", urls}};
    return object.dump() + "\n";
}

std::optional<InstanceRequest> InstanceRequest::decoded(std::string_view line) {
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
        if (!url || url->path().find('\0') != std::string::npos) return std::nullopt;
        result.items.push_back(std::move(*url));
    }
    if (result.kind == Kind::scanFolder && result.items.size() != 1) return std::nullopt;
    return result;
}

} // namespace ormivale
