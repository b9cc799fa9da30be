// JSON text parsing with a nesting limit checked before the tree is built.
#include "engine/assets/JsonText.h"

#include <algorithm>

namespace mp {

int JsonNestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return -1;
            deepest = std::max(deepest, depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

nlohmann::json ParseJsonText(std::string_view text, std::string& error, int maxDepth) {
    // The parser itself copes with any depth, but copying, walking and dumping the tree recurse.
    if (JsonNestingDepth(text, maxDepth) < 0) {
        error = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return nlohmann::json::value_t::discarded;
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // Line and column of the byte where the text stops being JSON.
        const size_t at = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        const std::string_view before = text.substr(0, at);
        const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
        const size_t lineStart = before.rfind('\n');
        const size_t column = 1 + at - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
        error = "not valid JSON (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
        return nlohmann::json::value_t::discarded;
    } catch (const nlohmann::json::exception&) {
        // A number too large for a double, such as 1e400.
        error = "not valid JSON (a number out of range)";
        return nlohmann::json::value_t::discarded;
    }
}

} // namespace mp
