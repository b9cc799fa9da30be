// Reading JSON text from outside (data files, scripts, command-line values, stored state) with a nesting limit.
#pragma once
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <string_view>

namespace mp {

// Deeper than any file of ours by far; far shallower than what would exhaust the stack of the code walking it.
constexpr int kMaxJsonDepth = 64;

// No position, size, scale, radius or distance of the game comes near this; beyond it floats lose
// the precision physics and culling rely on (and 1e39 is already an infinite float).
constexpr double kMaxFieldMagnitude = 1e6;

// A number that may go into a float: finite once it is a float and within kMaxFieldMagnitude.
inline bool IsSaneNumber(const nlohmann::json& j) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    return std::isfinite(static_cast<float>(d)) && std::abs(d) <= kMaxFieldMagnitude;
}

// Parses text into a tree. On failure returns a discarded value and sets `error` to one line without the
// file name: where the syntax breaks (line and column), or that the text nests deeper than `maxDepth`.
nlohmann::json ParseJsonText(std::string_view text, std::string& error, int maxDepth = kMaxJsonDepth);

// The deepest nesting of arrays and objects in the text (strings are skipped), or -1 once it passes `limit`.
int JsonNestingDepth(std::string_view text, int limit);

} // namespace mp
