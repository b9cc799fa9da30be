// Floating-point to_chars in its plain form (the shortest text that reads back the same, fixed or
// scientific, whichever is shorter) over printf, for a C++ library that lacks it; tested natively.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace mp::compat {
// The shortest text of `value` in the printf style `conversion` ('e' or 'f') that reads back to the
// same value; empty when none fits in `size`.
template <class T>
inline int ShortestIn(char conversion, T value, char* out, int size) {
    const char format[] = {'%', '.', '*', conversion, '\0'};
    const int most = conversion == 'e' ? std::numeric_limits<T>::max_digits10 : 60;
    for (int precision = 0; precision <= most; ++precision) {
        const int n = std::snprintf(out, static_cast<size_t>(size), format, precision, static_cast<double>(value));
        if (n < 0 || n >= size) return 0;
        const T back = std::is_same_v<T, float> ? static_cast<T>(std::strtof(out, nullptr)) : static_cast<T>(std::strtod(out, nullptr));
        if (back == value) return n;
    }
    return 0;
}

// The plain (no format) conversion: scientific or fixed, whichever is shorter, fixed on a tie.
template <class T>
inline std::to_chars_result ToChars(char* first, char* last, T value) {
    char text[128];
    int n = 0;
    if (std::isnan(value)) n = std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-nan" : "nan");
    else if (std::isinf(value)) n = std::snprintf(text, sizeof text, "%s", value < 0 ? "-inf" : "inf");
    else {
        char fixed[128];
        n = ShortestIn('e', value, text, sizeof text);
        // Outside this band the fixed text is always the longer one.
        const T magnitude = std::fabs(value);
        const int f = (magnitude == 0 || (magnitude >= T(1e-7) && magnitude < T(1e25))) ? ShortestIn('f', value, fixed, sizeof fixed) : 0;
        if (f > 0 && (n == 0 || f <= n)) {
            std::memcpy(text, fixed, static_cast<size_t>(f));
            n = f;
        }
    }
    if (n <= 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<size_t>(n));
    return {first + n, std::errc()};
}
} // namespace mp::compat

