// A small pixel font for the stage maps' labels and legend: capitals, digits and a few signs.
#pragma once
#include <array>
#include <cstdint>

namespace mp::bot {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7;

// Rows of the glyph top to bottom, the high bit of the five the left column; lower case reads as capitals
// and a character the font lacks as a blank.
const std::array<std::uint8_t, kGlyphHeight>& Glyph(char c);

} // namespace mp::bot
