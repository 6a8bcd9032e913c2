#pragma once

#include <stop_token>

namespace ormivale {

// The stop token of the effect body running on this thread. Dependency clients are plain
// functions without a token of their own; one that waits on something outside the effect (the
// main thread, a dialog) reaches the token here and gives up when the effect is cancelled.
// Anywhere else it is a token that never stops.
std::stop_token currentEffectStopToken();

// Makes `token` the current one on this thread while it lives.
class CurrentEffectScope {
public:
    explicit CurrentEffectScope(std::stop_token token);
    ~CurrentEffectScope();
    CurrentEffectScope(const CurrentEffectScope&) = delete;
    CurrentEffectScope& operator=(const CurrentEffectScope&) = delete;

private:
    std::stop_token previous_;
};

} // namespace ormivale
