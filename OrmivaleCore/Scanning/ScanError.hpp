#pragma once

#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <string>

namespace ormivale {

// Why the folder a scan starts from could not be scanned, in words the user can act on.
// Failures below that folder never become a ScanError: those folders stay in the tree as
// unreadable.
struct ScanError {
    enum class Case {
        permissionDenied, // the folder's permissions do not let the process read it
        protectedByMacOS, // the system's security policy keeps the folder from the process
        unreadable,       // could not be read for another reason, given as a sentence
        tooManyNames,     // holds more entries than one scan can hold
    };

    Case kind = Case::unreadable;
    URL url;
    std::string reason; // the sentence of `unreadable`; empty for every other case

    static ScanError permissionDenied(URL url) { return {Case::permissionDenied, std::move(url), {}}; }
    static ScanError protectedByMacOS(URL url) { return {Case::protectedByMacOS, std::move(url), {}}; }
    static ScanError unreadable(URL url, std::string reason) { return {Case::unreadable, std::move(url), std::move(reason)}; }
    static ScanError tooManyNames(URL url) { return {Case::tooManyNames, std::move(url), {}}; }

    // The error for a failure to read the folder at `url` with a system call's error.
    static ScanError fromUnderlying(const URL& url, const POSIXError& error);
    // The error for any other failure, described by its own message.
    static ScanError fromUnderlying(const URL& url, const std::string& description);

    // The message shown to the user.
    std::string errorDescription() const;

    bool operator==(const ScanError&) const = default;
};

} // namespace ormivale
