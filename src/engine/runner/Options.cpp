// Command-line parsing with clear messages for every bad argument.
#include "engine/runner/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace mp {
namespace {
// ParseOptions walks the arguments once, filling an Options value and returning it only if every
// argument passes. The first bad argument stops the walk with its message in `error` and an empty
// result. Options with a value fetch it through a small lambda that also moves the index on, and
// numbers go through ParseNumber before their range is checked. Conflicts between options are
// tested after the walk.
constexpr float kMinDt = 1e-4f;
// With the smallest frame time this still counts frames well inside a long.
constexpr double kMaxSeconds = 1e8;

// The whole text must be a number, so "12x" fails in both branches. The integer branch takes no
// leading space or plus sign, and a value too large for T is refused by from_chars.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        char* end = nullptr;
        // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
        std::string s(text);
        // strtod sets errno on a range error but does not reset it on success, so an old value
        // would make a good number fail.
        errno = 0;
        const double v = std::strtod(s.c_str(), &end);
        // strtod accepts "inf" and "nan" as numbers; the isfinite test turns them away.
        if (s.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) return false;
        // For a float T the value is rounded here, so "0.0001" becomes the same float as kMinDt
        // and the lower bound itself is accepted.
        out = static_cast<T>(v);
        return true;
    } else {
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && ptr == text.data() + text.size();
    }
}
} // namespace

const char* UsageText() {
    return "usage: munchpunch [--headless] [--data-dir DIR] [--assets DIR] [--seed N] [--dt SECONDS]\n"
           "                  [--frames N | --seconds S] [--script FILE] [--ads MODE]\n"
           "                  [--set TARGET=VALUE]... [--screenshot FILE] [--size WxH] [--verbose]\n"
           "                  [--autoplay] [--stages N] [--check-stages] [--stage-map N FILE.png]\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    // argv[0] is the program's name, so the options start at 1.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like: "--script --headless" reads
            // "--headless" as the file name. Moving i keeps the loop from parsing the value as an
            // option.
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") o.headless = true;
        else if (arg == "--verbose") o.verbose = true;
        else if (arg == "--help" || arg == "-h") o.help = true;
        else if (arg == "--autoplay") o.autoplay = true;
        else if (arg == "--check-stages") o.checkStages = true;
        else if (arg == "--stages") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.stages) || o.stages < 1) { error = "--stages wants a positive integer, got " + std::string(v); return std::nullopt; }
            // Asking for a number of stages turns the autoplayer on, without --autoplay being
            // given.
            o.autoplay = true;
        } else if (arg == "--stage-map") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.stageMapStage) || o.stageMapStage < 1) {
                error = "--stage-map wants a stage number from 1, got " + std::string(v);
                return std::nullopt;
            }
            // value() has already moved i to the stage number, so the file is the argument after
            // that.
            if (i + 1 >= argc) { error = "--stage-map needs a stage number and a file"; return std::nullopt; }
            o.stageMapFile = argv[++i];
        }
        else if (arg == "--data-dir") { if (!value(v)) return std::nullopt; o.dataDir = v; }
        else if (arg == "--assets") { if (!value(v)) return std::nullopt; o.assetDirs.emplace_back(v); }
        else if (arg == "--script") { if (!value(v)) return std::nullopt; o.script = v; }
        else if (arg == "--ads") {
            if (!value(v)) return std::nullopt;
            if (std::find(kAdModes.begin(), kAdModes.end(), v) == kAdModes.end()) {
                error = "--ads wants one of";
                // The first name follows a space and the others a comma, giving a list such as
                // "one of a, b, c".
                for (size_t m = 0; m < kAdModes.size(); ++m) error += (m ? ", " : " ") + std::string(kAdModes[m]);
                error += "; got " + std::string(v);
                return std::nullopt;
            }
            o.ads = v;
        }
        else if (arg == "--screenshot") { if (!value(v)) return std::nullopt; o.screenshot = v; }
        else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.seed)) { error = "--seed wants a non-negative integer, got " + std::string(v); return std::nullopt; }
        } else if (arg == "--dt") {
            if (!value(v)) return std::nullopt;
            // Below a tenth of a millisecond a frame moves nothing and a run would never end.
            if (!ParseNumber(v, o.dt) || !(o.dt >= kMinDt) || o.dt > 1) {
                error = "--dt wants seconds from 0.0001 to 1, got " + std::string(v);
                return std::nullopt;
            }
        } else if (arg == "--frames") {
            long n = 0;
            if (!value(v)) return std::nullopt;
            // Zero is accepted: the frame budget is then 0 and the run ends before its first step.
            if (!ParseNumber(v, n) || n < 0) { error = "--frames wants a non-negative integer, got " + std::string(v); return std::nullopt; }
            o.frames = n;
        } else if (arg == "--seconds") {
            double s = 0;
            if (!value(v)) return std::nullopt;
            // At the smallest frame time the upper limit makes 1e8 / 1e-4 = 1e12 frames.
            if (!ParseNumber(v, s) || s < 0 || s > kMaxSeconds) {
                error = "--seconds wants a number from 0 to 1e8 (about three years), got " + std::string(v);
                return std::nullopt;
            }
            o.seconds = s;
        } else if (arg == "--set") {
            if (!value(v)) return std::nullopt;
            // The first '=' splits the text, so "a=b=c" sets "a" to "b=c". An empty value, as in
            // "a=", is allowed, but an empty target is not.
            const size_t eq = v.find('=');
            if (eq == std::string_view::npos || eq == 0) { error = "--set wants TARGET=VALUE, got " + std::string(v); return std::nullopt; }
            o.sets.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
        } else if (arg == "--size") {
            if (!value(v)) return std::nullopt;
            // The split is at the first 'x'. "640x480x2" fails because "480x2" is not wholly a
            // number.
            const size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 64 ||
                h < 64 || w > 8192 || h > 8192) {
                error = "--size wants WxH (64..8192), got " + std::string(v);
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
            o.sizeGiven = true;
        } else {
            error = "unknown argument " + std::string(arg);
            return std::nullopt;
        }
    }
    // Tested after the loop, so the order of the two does not matter. A repeated option takes its
    // last value, except --assets and --set, which add to their lists.
    if (o.frames && o.seconds) {
        error = "--frames and --seconds exclude each other";
        return std::nullopt;
    }
    return o;
}

} // namespace mp
