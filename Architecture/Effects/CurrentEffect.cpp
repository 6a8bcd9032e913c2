/*
 * Keeps one stop token per thread: a scope swaps its own in and puts the previous one back, so
 * nested scopes unwind.
 */
#include "Architecture/Effects/CurrentEffect.hpp"

#include <utility>

namespace ormivale {
namespace {

thread_local std::stop_token currentToken;

} // namespace

std::stop_token currentEffectStopToken() { return currentToken; }

CurrentEffectScope::CurrentEffectScope(std::stop_token token) : previous_(std::exchange(currentToken, std::move(token))) {}

CurrentEffectScope::~CurrentEffectScope() { currentToken = std::move(previous_); }

} // namespace ormivale
