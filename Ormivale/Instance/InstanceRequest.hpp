#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// What a later start of the application asks of the running one.
struct InstanceRequest {
    enum class Kind { open, scanFolder };
    Kind kind = Kind::open;
    std::vector<URL> items; // one folder for `scanFolder`
    // URLs of other places than this computer's files, as written, for the window to refuse.
    std::vector<std::string> elsewhere = {};

    // One line of JSON; paths travel as percent-encoded file URLs, so any bytes survive. The
    // URLs of elsewhere are only named to a person: bytes that are not UTF-8 travel replaced.
    std::string encoded() const;
    // None for anything that is not a request this version sends.
    static std::optional<InstanceRequest> decoded(std::string_view line);

    bool operator==(const InstanceRequest&) const = default;
};

} // namespace ormivale
