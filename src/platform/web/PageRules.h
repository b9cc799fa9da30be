// The browser page's rules that need no browser: the canvas's place on the page and the options its
// address may set.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace mp::web {

// The canvas in CSS pixels, from the page's top-left corner.
struct CanvasRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// The game stands in portrait: a page of any shape from 9:21 (a tall phone) to 3:4 (a tablet) is
// filled; a taller page gets a 9:21 canvas, a wider one (a desktop browser, a phone on its side) a 3:4
// column, centred. Sizes are whole pixels so the picture is not resampled.
constexpr float kTallestAspect = 9.0f / 21.0f;
constexpr float kWidestAspect = 3.0f / 4.0f;
CanvasRect FitCanvas(float pageWidth, float pageHeight);

// Options from the page address ("?seed=3&ads=nofill&set=Type.field%3D1"): the keys a player or
// designer may use become command-line options; the rest are named in `ignored`.
// A key without a value is a switch (?verbose). Values are URL-decoded.
std::vector<std::string> OptionsFromQuery(std::string_view query, std::vector<std::string>& ignored);

} // namespace mp::web
