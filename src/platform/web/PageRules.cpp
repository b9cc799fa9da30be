// The page's browser-free rules: canvas fit and address options.
#include "platform/web/PageRules.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mp::web {

CanvasRect FitCanvas(float pageWidth, float pageHeight) {
    // A page not laid out yet (or hidden) has no size: a one-pixel canvas until it does.
    if (!(pageWidth >= 1) || !(pageHeight >= 1)) return {0, 0, 1, 1};
    const float aspect = pageWidth / pageHeight;
    float width = pageWidth, height = pageHeight;
    if (aspect > kWidestAspect) width = pageHeight * kWidestAspect;
    else if (aspect < kTallestAspect) height = pageWidth / kTallestAspect;
    width = std::max(1.0f, std::floor(width));
    height = std::max(1.0f, std::floor(height));
    return {std::floor((pageWidth - width) / 2), std::floor((pageHeight - height) / 2), width, height};
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX and '+' decoded; a broken escape stays as written.
std::string Decode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else out += s[i];
    }
    return out;
}

// What the page's address may set: the play options. Files, folders and frame budgets stay the page's own.
const std::set<std::string, std::less<>> kValueKeys = {"seed", "ads", "set"};
const std::set<std::string, std::less<>> kSwitchKeys = {"verbose", "autoplay"};
} // namespace

std::vector<std::string> OptionsFromQuery(std::string_view query, std::vector<std::string>& ignored) {
    std::vector<std::string> args;
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        const std::string key = Decode(pair.substr(0, eq));
        if (eq == std::string_view::npos && kSwitchKeys.count(key)) {
            args.push_back("--" + key);
        } else if (eq != std::string_view::npos && kValueKeys.count(key)) {
            args.push_back("--" + key);
            args.push_back(Decode(pair.substr(eq + 1)));
        } else {
            ignored.push_back(key);
        }
    }
    return args;
}

} // namespace mp::web
