/*
 * Answers whether assistants may read scans by calling the stored reader each time and judging the
 * one value under AIAssistantsSetting::key. Without a reader, settings, an object or that value,
 * the answer is no.
 */
#include "OrmivaleMCP/Server/AssistantPermission.hpp"

#include "OrmivaleCore/Settings/AIAssistantsSetting.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"

namespace ormivale {

AssistantPermission AssistantPermission::fromSettingsFile(std::string path) {
    return AssistantPermission([path = std::move(path)]() -> std::optional<nlohmann::json> {
        auto contents = SettingsFile::readContents(path);
        if (!contents) return std::nullopt;
        return std::move(contents.value());
    });
}

bool AssistantPermission::isAllowed() const {
    if (!readSettings_) return false;
    const std::optional<nlohmann::json> settings = readSettings_();
    if (!settings || !settings->is_object()) return false;
    const auto value = settings->find(AIAssistantsSetting::key);
    return allows(value == settings->end() ? nullptr : &*value);
}
bool AssistantPermission::allows(const nlohmann::json* value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    // Tested before the signed case because is_number_integer() is true for unsigned values too.
    // So 1 and 1.0 allow, while 2, -1 and the text "1" refuse.
    if (value->is_number_unsigned()) return value->get<uint64_t>() == 1;
    if (value->is_number_integer()) return value->get<int64_t>() == 1;
    if (value->is_number_float()) return value->get<double>() == 1.0;
    return false;
}

} // namespace ormivale
