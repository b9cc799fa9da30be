// The skin patterns (solid, stripes, dots, checks, plaid, camo, zigzag, stars, rainbow), the goo floor, the road,
// its curbs and the sea.
#include "Patterns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <stdexcept>

namespace mp::texgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Color {
  double r, g, b;
};

constexpr Color hex(std::uint32_t v) {
  return {static_cast<double>((v >> 16) & 0xFF), static_cast<double>((v >> 8) & 0xFF),
          static_cast<double>(v & 0xFF)};
}
Color mix(Color a, Color b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Color scale(Color c, double k) { return {c.r * k, c.g * k, c.b * k}; }

double frac(double x) { return x - std::floor(x); }
double tri(double x) { return std::abs(frac(x) - 0.5) * 2.0; }  // 1 at integers, 0 at halves
double smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A pattern maps the unit square to a colour; every pattern here has period 1 in u and v, so it tiles.
using Pattern = std::function<Color(double u, double v)>;

std::uint32_t hash(int i, int j, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 0x8DA6B343U ^ static_cast<std::uint32_t>(j) * 0xD8163841U ^
                    seed * 0xCB1AB31FU;
  h ^= h >> 13;
  h *= 0x5BD1E995U;
  h ^= h >> 15;
  return h;
}
double hash01(int i, int j, std::uint32_t seed) { return (hash(i, j, seed) & 0xFFFFFF) / double(0x1000000); }
int wrap(int i, int period) { return ((i % period) + period) % period; }

// Value noise on a lattice that wraps at `period` cells, so it repeats once over the unit square.
double valueNoise(double u, double v, int period, std::uint32_t seed) {
  const double x = u * period, y = v * period;
  const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  const double fx = smooth(0, 1, x - i), fy = smooth(0, 1, y - j);
  auto at = [&](int a, int b) { return hash01(wrap(a, period), wrap(b, period), seed); };
  const double top = at(i, j) + (at(i + 1, j) - at(i, j)) * fx;
  const double bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * fx;
  return top + (bottom - top) * fy;
}

double fbm(double u, double v, int period, int octaves, std::uint32_t seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int k = 0; k < octaves; ++k) {
    sum += amp * valueNoise(u, v, period << k, seed + k * 101);
    norm += amp;
    amp *= 0.5;
  }
  return sum / norm;
}

// A faint knitted grain so flat colours read as cloth without losing the flat look.
Pattern knit(Pattern base, double strength = 1.0) {
  return [base, strength](double u, double v) {
    const double rib = tri(v * 64 + 0.5 * tri(u * 64)) - 0.5;
    const double grain = fbm(u, v, 16, 2, 77) - 0.5;
    return scale(base(u, v), 1.0 + strength * (0.035 * rib + 0.05 * grain));
  };
}

Pattern solid(Color c) {
  return [c](double, double) { return c; };
}

// The seam of the square falls in the middle of a first-colour stripe, never on an edge.
Pattern stripes(Color a, Color b, int count, double widthA, bool horizontal) {
  return [=](double u, double v) {
    const double t = frac((horizontal ? v : u) * count + widthA / 2);
    return t < widthA ? a : b;
  };
}

Pattern dots(Color bg, Color dot, int count, double radius) {
  return [=](double u, double v) {
    const double y = v * count;
    const double x = u * count + (static_cast<int>(std::floor(y)) % 2 ? 0.5 : 0.0);
    const double dx = frac(x) - 0.5, dy = frac(y) - 0.5;
    return std::sqrt(dx * dx + dy * dy) < radius ? dot : bg;
  };
}

Pattern gingham(Color c, Color paper, int count) {
  return [=](double u, double v) {
    const int n = (frac(u * count + 0.25) < 0.5) + (frac(v * count + 0.25) < 0.5);
    return n == 2 ? c : n == 1 ? mix(paper, c, 0.5) : paper;
  };
}

Pattern checker(Color a, Color b, int count) {
  return [=](double u, double v) {
    const int n = static_cast<int>(std::floor(u * count + 0.5)) + static_cast<int>(std::floor(v * count + 0.5));
    return (n % 2 == 0) ? a : b;
  };
}

Pattern plaid(Color base, Color dark, Color line, int count) {
  return [=](double u, double v) {
    const bool du = frac(u * count + 0.25) < 0.3, dv = frac(v * count + 0.25) < 0.3;
    const bool lu = std::abs(frac(u * count + 0.75) - 0.5) < 0.035, lv = std::abs(frac(v * count + 0.75) - 0.5) < 0.035;
    if (lu || lv) return line;
    if (du && dv) return mix(dark, hex(0x000000), 0.25);
    if (du || dv) return mix(base, dark, 0.7);
    return base;
  };
}

// Four flat colour blobs from two wrapped noise fields, the usual woodland cut.
Pattern camo(Color c0, Color c1, Color c2, Color c3, std::uint32_t seed) {
  return [=](double u, double v) {
    const double a = fbm(u, v, 4, 3, seed), b = fbm(u, v, 4, 3, seed + 31);
    if (a > 0.60) return c3;
    if (b > 0.57) return c2;
    if (a < 0.42) return c1;
    return c0;
  };
}

Pattern zigzag(Color a, Color b, int bands, int teeth) {
  return [=](double u, double v) {
    const double t = frac(v * bands + 0.15 + 0.3 * tri(u * teeth));
    return t < 0.6 ? a : b;
  };
}

// Inside test for a five-pointed star of outer radius 1, tip up, in cell-local coordinates.
bool inStar(double x, double y, double inner) {
  const double r = std::sqrt(x * x + y * y);
  if (r > 1.0) return false;
  double ang = std::atan2(x, -y) * 180.0 / kPi;  // 0 at the top tip
  ang = std::abs(std::fmod(ang + 360.0 + 36.0, 72.0) - 36.0);
  const double phi = ang * kPi / 180.0;
  const double tipX = 1.0, tipY = 0.0;
  const double valX = inner * std::cos(36.0 * kPi / 180.0), valY = inner * std::sin(36.0 * kPi / 180.0);
  const double ex = valX - tipX, ey = valY - tipY;
  const double dx = std::cos(phi), dy = std::sin(phi);
  const double edge = (tipX * ey - tipY * ex) / (dx * ey - dy * ex);
  return r < edge;
}

Pattern stars(Color bg, Color star, int count, double size) {
  return [=](double u, double v) {
    const double y = v * count;
    const double x = u * count + (static_cast<int>(std::floor(y)) % 2 ? 0.5 : 0.0);
    const double dx = (frac(x) - 0.5) / size, dy = (frac(y) - 0.5) / size;
    return inStar(dx, dy, 0.45) ? star : bg;
  };
}

Pattern rainbow(std::initializer_list<Color> colors, int repeats) {
  std::vector<Color> list(colors);
  return [list, repeats](double u, double v) {
    const double t = frac((u + v) * repeats + 0.5 / list.size());
    return list[std::min(list.size() - 1, static_cast<std::size_t>(t * list.size()))];
  };
}

Pattern denim(Color base) {
  return [base](double u, double v) {
    const double twill = tri((u + v) * 48) - 0.5;
    const double grain = fbm(u, v, 32, 2, 5) - 0.5;
    const double fleck = hash01(static_cast<int>(u * 256), static_cast<int>(v * 256), 9) > 0.985 ? 0.18 : 0.0;
    return mix(scale(base, 1.0 + 0.09 * twill + 0.1 * grain), hex(0xE8F0FF), fleck);
  };
}

// Sticky purple goo: wavy ridges across the scroll direction with glossy crests and bubbles.
Color gooAt(double u, double v) {
  const Color deep = hex(0x4A1D78), mid = hex(0x8B3FD1), light = hex(0xB86BF5), shine = hex(0xF3D9FF);
  const double wave = 0.07 * std::sin(2 * kPi * 2 * u) + 0.035 * std::sin(2 * kPi * (5 * u + 0.3));
  const double t = frac(v * 4 + wave + 0.5);
  const double ridge = 0.5 + 0.5 * std::cos(2 * kPi * t);
  Color c = mix(deep, mid, smooth(0.15, 0.75, ridge));
  c = mix(c, light, smooth(0.82, 0.97, ridge));
  const double crest = std::abs(frac(t + 0.06) - 0.5);  // a thin gloss line just ahead of each crest
  if (crest > 0.47) c = mix(c, shine, 0.55);
  const int cells = 8;
  const double x = u * cells, y = v * cells;
  const int ci = static_cast<int>(std::floor(x)), cj = static_cast<int>(std::floor(y));
  for (int dj = -1; dj <= 1; ++dj)
    for (int di = -1; di <= 1; ++di) {
      const int i = ci + di, j = cj + dj;
      const int wi = wrap(i, cells), wj = wrap(j, cells);
      if (hash01(wi, wj, 3) > 0.45) continue;
      const double bx = i + 0.2 + 0.6 * hash01(wi, wj, 4), by = j + 0.2 + 0.6 * hash01(wi, wj, 5);
      const double br = 0.12 + 0.16 * hash01(wi, wj, 6);
      const double dx = x - bx, dy = y - by, d = std::sqrt(dx * dx + dy * dy);
      if (d < br) {
        c = d > br * 0.78 ? mix(deep, mid, 0.35) : mix(light, mid, d / br);
        const double sx = dx + br * 0.35, sy = dy + br * 0.35;
        if (std::sqrt(sx * sx + sy * sy) < br * 0.22) c = shine;
      }
    }
  return c;
}

// The road: big pale paving slabs (two by two per tile of the texture), each its own faint shade, with soft
// grout joints and a fine speckle so the surface reads at any distance.
Color roadAt(double u, double v) {
  const Color slab = hex(0xF3EDE1), warm = hex(0xEAD9C2), cool = hex(0xE4E2EC), grout = hex(0xC9BBA6);
  const int cells = 2;
  const double x = u * cells, y = v * cells;
  const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  // Each row of slabs is shifted by half a slab, like laid paving.
  const double sx = x + (wrap(j, cells) == 1 ? 0.5 : 0.0);
  const int si = static_cast<int>(std::floor(sx));
  const double tone = hash01(wrap(si, cells), wrap(j, cells), 41);
  Color c = mix(mix(slab, warm, smooth(0.55, 1.0, tone)), cool, smooth(0.45, 0.0, tone) * 0.6);
  const double speck = fbm(u, v, 32, 3, 43);
  c = scale(c, 0.97 + 0.06 * speck);
  // Joints: a darker line at each slab's edge with a light bevel just inside it.
  const double fx = frac(sx), fy = frac(y);
  const double edge = std::min({fx, 1 - fx, fy, 1 - fy});
  c = mix(c, scale(c, 1.04), smooth(0.06, 0.025, edge) * 0.8);
  c = mix(c, grout, smooth(0.022, 0.008, edge));
  return c;
}

// Curb along the road's edges: bold red and white blocks along v, rounded at their ends.
Color curbAt(double u, double v) {
  const Color red = hex(0xFF4B5C), white = hex(0xFFF8F0), shade = hex(0xD93A4A);
  const double t = frac(v * 4);
  Color c = t < 0.5 ? red : white;
  const double d = std::min(std::abs(t - 0.0), std::min(std::abs(t - 0.5), std::abs(t - 1.0)));
  c = mix(c, t < 0.5 ? shade : hex(0xE9E1DA), smooth(0.03, 0.0, d) * 0.7);
  // Light on the rounded top, darker toward the sides.
  return scale(c, 0.9 + 0.12 * std::sin(kPi * u));
}

// The sea: deep blue with lighter swells and bright crests, scrolled by the game so it moves.
Color seaAt(double u, double v) {
  const Color deep = hex(0x2F8FD8), mid = hex(0x4CB2EE), light = hex(0x8EDBFF), foam = hex(0xE8FBFF);
  const double warp = 0.08 * std::sin(2 * kPi * (u * 2 + 0.3)) + 0.05 * (fbm(u, v, 4, 2, 61) - 0.5);
  const double swell = 0.5 + 0.5 * std::sin(2 * kPi * (v * 3 + warp + 0.15 * std::sin(2 * kPi * u)));
  Color c = mix(deep, mid, smooth(0.2, 0.9, swell));
  const double ripple = fbm(u + 0.13 * swell, v, 8, 3, 67);
  c = mix(c, light, smooth(0.62, 0.8, ripple) * 0.55);
  // Little foam glints on the crests.
  const double glint = fbm(u, v, 16, 2, 71);
  if (swell > 0.82) c = mix(c, foam, smooth(0.68, 0.8, glint) * smooth(0.82, 0.95, swell));
  return c;
}

struct Entry {
  TextureInfo info;
  Pattern pattern;
};

const std::vector<Entry>& entries() {
  static const std::vector<Entry> list = [] {
    const Color white = hex(0xF5F7FB), black = hex(0x23262E);
    std::vector<Entry> e;
    auto add = [&](const char* name, Pattern p, int size = 256) { e.push_back({{name, size}, std::move(p)}); };
    // Clothes: the runner model wears "clothes" at start, the same cut as the first shop shirt.
    const Pattern shirt1 = knit(solid(hex(0xF2453D)));
    add("Skins/clothes", shirt1);
    add("Skins/clothes_1", shirt1);
    add("Skins/clothes_2", knit(stripes(hex(0x23407A), white, 8, 0.45, true)));
    add("Skins/clothes_3", knit(dots(hex(0xFF5FA2), hex(0xFFF0F7), 8, 0.22)));
    add("Skins/clothes_4", knit(gingham(hex(0x2FBF71), white, 8)));
    add("Skins/clothes_5", knit(camo(hex(0x6F8A3A), hex(0x4B5E2A), hex(0x2F3A1E), hex(0xA3A86A), 11)));
    add("Skins/clothes_6", knit(zigzag(hex(0xFFD23F), hex(0xFF8C2B), 8, 8)));
    add("Skins/clothes_7", knit(stars(hex(0x2F6BFF), hex(0xFFE14D), 4, 0.42)));
    add("Skins/clothes_8", knit(rainbow({hex(0xFF4D4D), hex(0xFF9F1C), hex(0xFFE14D), hex(0x4CD964), hex(0x2FA8FF),
                                         hex(0x9B5CF6)},
                                        2)));
    // Trousers.
    const Pattern pants1 = denim(hex(0x3B6FB6));
    add("Skins/pants", pants1);
    add("Skins/pants_1", pants1);
    add("Skins/pants_2", knit(stripes(hex(0x2E3440), hex(0xC9D1DC), 16, 0.8, false)));
    add("Skins/pants_3", knit(dots(hex(0x7A4BD6), hex(0xF4EEFF), 8, 0.16)));
    add("Skins/pants_4", knit(plaid(hex(0xC8282E), hex(0x3A1216), hex(0xFFC93C), 4)));
    add("Skins/pants_5", knit(camo(hex(0xC9A86A), hex(0xA07C45), hex(0x6E5230), hex(0xE3CFA0), 23)));
    add("Skins/pants_6", knit(solid(hex(0x7ED957))));
    add("Skins/pants_7", knit(zigzag(hex(0x19B5A5), white, 8, 8)));
    add("Skins/pants_8", knit(checker(black, white, 8)));
    // Shoes.
    const Pattern shoes1 = knit(solid(hex(0xFF5A36)));
    add("Skins/shoes", shoes1);
    add("Skins/shoes_1", shoes1);
    add("Skins/shoes_2", knit(stripes(hex(0x2F80ED), white, 8, 0.5, true)));
    add("Skins/shoes_3", knit(dots(hex(0xFFD23F), black, 8, 0.2)));
    add("Skins/shoes_4", knit(checker(hex(0x8E44EC), white, 8)));
    add("Skins/shoes_5", knit(camo(hex(0x8A93A3), hex(0x5C6370), hex(0x3A3F4A), hex(0xC5CBD6), 37)));
    add("Skins/shoes_6", knit(solid(hex(0xFF4FA0))));
    add("Skins/shoes_7", knit(zigzag(black, hex(0x5CFF6E), 8, 8)));
    add("Skins/shoes_8", knit(stars(hex(0xE8333A), hex(0xFFE14D), 4, 0.42)));
    // Floor of the slow strips; the game scrolls it along v.
    add("Textures/slow_floor", gooAt);
    // The world: road slabs, the curbs along its edges and the sea.
    add("Textures/road", roadAt, 512);
    add("Textures/curb", curbAt, 128);
    add("Textures/sea", seaAt, 256);
    return e;
  }();
  return list;
}

}  // namespace

const std::vector<TextureInfo>& textureList() {
  static const std::vector<TextureInfo> specs = [] {
    std::vector<TextureInfo> s;
    for (const auto& entry : entries()) s.push_back(entry.info);
    return s;
  }();
  return specs;
}

std::vector<std::uint8_t> renderTexture(const std::string& name) {
  const auto& list = entries();
  const auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.info.name == name; });
  if (it == list.end()) throw std::invalid_argument("unknown texture " + name);
  const int n = it->info.size;
  constexpr int kSub = 4;  // 4 x 4 samples per pixel smooth the hard pattern edges
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(n) * n * 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Color sum{0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const Color c = it->pattern((x + (sx + 0.5) / kSub) / n, (y + (sy + 0.5) / kSub) / n);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      const std::size_t at = (static_cast<std::size_t>(y) * n + x) * 3;
      const double k = 1.0 / (kSub * kSub);
      rgb[at] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.r * k), 0L, 255L));
      rgb[at + 1] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.g * k), 0L, 255L));
      rgb[at + 2] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.b * k), 0L, 255L));
    }
  return rgb;
}

}  // namespace mp::texgen
