// Stage maps: every collider of a built stage drawn from above in its kind's colour, the pieces named, a
// legend and a scale beside it, and the autoplayer's path with the places it died on top.
#include "bot/StageMap.h"

#include "Png.h"
#include "bot/AutoPlayer.h"
#include "bot/StageCheck.h"
#include "bot/StageMapFont.h"
#include "character/MyCharacterControl.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Options.h"
#include "engine/scene/Layers.h"
#include "level/MyGameStage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace mp::bot {
namespace {

// An upper limit: DrawStageMap lowers the scale when the longer side would pass kMaxMapSide. 300
// units with margins still get 8 pixels each (2400 in all), 600 units get 4.
constexpr float kPixelsPerUnit = 8;
constexpr int kMaxMapSide = 2400;
constexpr float kMargin = 9;     // units of sea round the stage, room for the pieces' names
constexpr int kLegendWidth = 330;
constexpr int kText = 2;         // pixels per font dot

struct Rgb {
    std::uint8_t r, g, b;
};
// kSea and kGrid also serve as a test for free space: onSea takes a pixel of exactly these two
// colours as empty, so nothing drawn on the map may share them.
constexpr Rgb kSea{110, 198, 255}, kGrid{96, 182, 240}, kInk{33, 33, 33}, kPaper{255, 255, 255}, kPath{20, 20, 20},
    kDeath{211, 47, 47}, kPieceEdge{190, 176, 150};

// What a collider is on the map: drawing order first, then legend order.
enum class Kind { Floor, StartPad, FinishFloor, SlowFloor, PushZone, EndZone, Wall, FollowedWall, Post, Board, Crate, Deadly,
                  Hammer, Spinner, PushBox, Food, Gold };

// One legend row. The label is also the key by which StageMapColour finds the colour, so rewording
// it changes what callers must ask for.
struct KindLook {
    Kind kind;
    const char* label;
    Rgb colour;
};
// The rows must stand in the order of the enumerators, one for each, because LookOf uses the enum
// value as the index. The legend is listed in this order too.
const std::vector<KindLook>& Looks() {
    static const std::vector<KindLook> kLooks = {
        {Kind::Floor, "road floor", {245, 240, 225}},
        {Kind::StartPad, "start", {255, 224, 130}},
        {Kind::FinishFloor, "finish area", {255, 236, 179}},
        {Kind::SlowFloor, "slow floor", {149, 117, 205}},
        {Kind::PushZone, "box approach", {178, 235, 242}},
        {Kind::EndZone, "end of the road", {255, 64, 129}},
        {Kind::Wall, "wall", {240, 143, 177}},
        {Kind::FollowedWall, "wall the run follows", {41, 121, 255}},
        {Kind::Post, "post", {96, 125, 139}},
        {Kind::Board, "board (stops)", {46, 125, 50}},
        {Kind::Crate, "crate (costs food)", {255, 112, 67}},
        {Kind::Deadly, "deadly block", {198, 40, 40}},
        {Kind::Hammer, "lifting hammer", {55, 71, 79}},
        {Kind::Spinner, "spinner and sweep", {21, 101, 192}},
        {Kind::PushBox, "push box", {141, 94, 50}},
        {Kind::Food, "food", {67, 160, 71}},
        {Kind::Gold, "gold coin", {255, 202, 40}},
    };
    return kLooks;
}
const KindLook& LookOf(Kind kind) { return Looks()[static_cast<size_t>(kind)]; }

std::array<std::uint8_t, 3> Channels(Rgb c) { return {c.r, c.g, c.b}; }

// By tag; untagged solids by height and size, and by the part of the scene they belong to.
bool Classify(const OverlapHit& hit, Kind& kind) {
    // The tag is looked up before the trigger test below, so tagged triggers such as zones and
    // coins are still drawn. Where no branch applies the function returns false and leaves `kind`
    // unset.
    static const std::map<std::string, Kind> kTagged = {
        {"MyFood", Kind::Food},           {"MyGold", Kind::Gold},        {"MySlowFloor", Kind::SlowFloor},
        {"MyDeadBox_1", Kind::Deadly},    {"MyDeadBox_2", Kind::Crate},  {"MyRotateBox", Kind::Spinner},
        {"MyLiftingBox", Kind::Hammer},   {"MyBoard", Kind::Board},      {"MyPushBox", Kind::PushBox},
        {"MyPushBox_Trigger", Kind::PushZone}, {"EndPlant", Kind::EndZone}};
    const SceneObject& o = *hit.gameObject;
    if (auto it = kTagged.find(o.Tag()); it != kTagged.end()) {
        kind = it->second;
        return true;
    }
    if (hit.collider->IsTrigger()) return false;  // road volumes and markers
    // Tested before the height, so a low collider on this layer still counts as a followed wall
    // and not as floor.
    if (o.Layer() == Layers::NameToLayer("CameraRay")) {
        kind = Kind::FollowedWall;
        return true;
    }
    const Vec3 size = hit.boundsMax - hit.boundsMin;
    // A solid whose top is at most 0.35 is something to walk on. The loop climbs to the topmost
    // ancestor, whose name tells the start pad and the finish area from ordinary road.
    if (hit.boundsMax.y <= 0.35f) {
        std::string root;
        for (const SceneObject* p = &o; p; p = p->Parent()) root = p->Name();
        kind = root == "Environment" ? Kind::StartPad : root == "FinishPlant" ? Kind::FinishFloor : Kind::Floor;
    } else {
        // A curved wall is built of short straight pieces side by side: small, but one of many.
        int solids = 0;
        // The count includes the object itself, and stays 0 when it has no parent.
        if (const SceneObject* parent = o.Parent())
            for (const auto& sibling : parent->Children())
                if (const Collider* c = sibling->GetComponent<Collider>(); c && !c->IsTrigger()) ++solids;
        // A post is under 1.2 units wide both ways and has at most three solid objects under its
        // parent. A 0.5 by 0.5 solid with two solid siblings is a post (3); with three siblings it
        // is a wall (4).
        kind = std::max(size.x, size.z) < 1.2f && solids < 4 ? Kind::Post : Kind::Wall;
    }
    return true;
}

// The picture as rows of three-byte pixels, top row first. All drawing ends in Put, which drops
// what lies outside, so callers may draw over the border without clipping first.
class Canvas {
public:
    // The cast comes first so that the whole product is worked out in size_t and not in int.
    Canvas(int w, int h, Rgb fill) : m_w(w), m_h(h), m_rgb(static_cast<size_t>(w) * h * 3) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Put(x, y, fill);
    }
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
        std::uint8_t* p = &m_rgb[(static_cast<size_t>(y) * m_w + x) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
    // x1 and y1 are exclusive, so the width is x1 - x0, and nothing is drawn when an end is not
    // past its start.
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, c);
    }
    // The four one-pixel sides lie inside the rectangle, so a Frame with the same corners as a
    // Rect borders it without growing it.
    void Frame(int x0, int y0, int x1, int y1, Rgb c) {
        Rect(x0, y0, x1, y0 + 1, c), Rect(x0, y1 - 1, x1, y1, c), Rect(x0, y0, x0 + 1, y1, c), Rect(x1 - 1, y0, x1, y1, c);
    }
    // Each glyph takes its width plus one dot of gap, and the gap after the last one is taken off
    // again. An empty string therefore gives -scale, not 0.
    static int TextWidth(const std::string& s, int scale = kText) { return static_cast<int>(s.size()) * (kGlyphWidth + 1) * scale - scale; }
    static int TextHeight(int scale = kText) { return kGlyphHeight * scale; }
    void Text(int x, int y, const std::string& s, Rgb c, int scale = kText) {
        for (char ch : s) {
            const auto& rows = Glyph(ch);
            // The highest of a row's kGlyphWidth bits is the leftmost dot; each set bit becomes a
            // square of `scale` pixels.
            for (int gy = 0; gy < kGlyphHeight; ++gy)
                for (int gx = 0; gx < kGlyphWidth; ++gx)
                    if (rows[gy] & (1u << (kGlyphWidth - 1 - gx))) Rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c);
            x += (kGlyphWidth + 1) * scale;
        }
    }
    // Text on a white tag with a thin border, centred on (cx, cy).
    void Tag(int cx, int cy, const std::string& s, Rgb ink, int scale = kText) {
        // Three pixels of padding on each side. The placing of the piece tokens in DrawStageMap
        // adds the same 6 to its sizes, so the two must change together.
        const int w = TextWidth(s, scale) + 6, h = TextHeight(scale) + 6;
        const int x0 = cx - w / 2, y0 = cy - h / 2;
        Rect(x0, y0, x0 + w, y0 + h, kPaper);
        Frame(x0, y0, x0 + w, y0 + h, ink);
        Text(x0 + 3, y0 + 3, s, ink, scale);
    }
    std::vector<std::uint8_t>& Pixels() { return m_rgb; }

private:
    int m_w, m_h;
    std::vector<std::uint8_t> m_rgb;
};

// The stage in the canvas: +X to the right, +Z up the picture, so the run starts at the bottom.
class MapView {
public:
    // Keeps a reference to the canvas, which must outlive the view. Only x and z of the corners
    // matter; height is ignored.
    MapView(Canvas& canvas, Vec3 lo, Vec3 hi, float scale) : m_canvas(canvas), m_lo(lo), m_hi(hi), m_scale(scale) {}
    float Scale() const { return m_scale; }
    // z is flipped because picture rows grow downwards. With lo.x = -20, hi.z = 100 and scale 8,
    // the point x 0, z 90 lands on pixel (160, 80).
    Vec2 Pixel(const Vec3& p) const { return {(p.x - m_lo.x) * m_scale, (m_hi.z - p.z) * m_scale}; }
    // The inverse of Pixel; the two must stay in step, since Box goes back from pixels to the
    // world to test them.
    Vec2 World(float px, float py) const { return {m_lo.x + px / m_scale, m_hi.z - py / m_scale}; }
    // An upright box seen from above: its footprint, turned; with `edge`, its outline only.
    void Box(const BoxPose& box, Rgb c, bool edge = false) {
        const glm::mat3 r = glm::mat3_cast(box.rotation);
        // Half the size of the unturned rectangle that encloses the turned box, which bounds the
        // pixels to test. A box with half sizes 1 by 1 turned 45 degrees about y gives 0.71 + 0.71
        // = 1.41 both ways.
        const float ex = std::abs(r[0].x) * box.half.x + std::abs(r[1].x) * box.half.y + std::abs(r[2].x) * box.half.z;
        const float ez = std::abs(r[0].z) * box.half.x + std::abs(r[1].z) * box.half.y + std::abs(r[2].z) * box.half.z;
        const Quat inv = glm::inverse(box.rotation);
        const Vec2 a = Pixel(box.center + Vec3(-ex, 0, ez)), b = Pixel(box.center + Vec3(ex, 0, -ez));
        const float px = 1.0f / m_scale;
        for (int y = static_cast<int>(std::floor(a.y)); y <= static_cast<int>(b.y); ++y)
            for (int x = static_cast<int>(std::floor(a.x)); x <= static_cast<int>(b.x); ++x) {
                const Vec2 w = World(x + 0.5f, y + 0.5f);
                // The pixel's centre in the box's own frame, taken at the height of the box's
                // centre. Local y is not tested, which is why the box has to be upright.
                const Vec3 l = inv * (Vec3(w.x, box.center.y, w.y) - box.center);
                // How far the point lies inside the nearer side along each axis; negative means
                // outside.
                const float dx = box.half.x - std::abs(l.x), dz = box.half.z - std::abs(l.z);
                // Half a pixel of tolerance keeps thin boxes visible. At scale 8 that is 0.0625
                // units a side, so even a wall 0.02 thick covers a band wider than the 0.125
                // between pixel centres.
                if (dx < -0.5f * px || dz < -0.5f * px) continue;
                // For an outline, a pixel is dropped when it is more than half a pixel inside on
                // both axes, which leaves a line about one pixel wide.
                if (edge && dx > 0.5f * px && dz > 0.5f * px) continue;
                m_canvas.Put(x, y, c);
            }
    }
    // `radius` is in world units but `ring` is in pixels; a ring of 0 fills the disc. The radius
    // is at least 1.5 pixels, so small things do not vanish on a reduced map: 0.1 units at scale 8
    // is 0.8 pixels and becomes 1.5.
    void Disc(const Vec3& centre, float radius, Rgb c, float ring = 0) {
        const Vec2 m = Pixel(centre);
        const float rp = std::max(radius * m_scale, 1.5f);
        for (int y = static_cast<int>(m.y - rp - 1); y <= static_cast<int>(m.y + rp + 1); ++y)
            for (int x = static_cast<int>(m.x - rp - 1); x <= static_cast<int>(m.x + rp + 1); ++x) {
                const float d = glm::length(Vec2(x + 0.5f, y + 0.5f) - m);
                if (d <= rp && (ring <= 0 || d >= rp - ring)) m_canvas.Put(x, y, c);
            }
    }
    void Line(const Vec3& a, const Vec3& b, Rgb c, int width) {
        const Vec2 pa = Pixel(a), pb = Pixel(b);
        // Two steps per pixel of length leave no gaps. The minimum of 1 avoids dividing by zero
        // when both ends fall on the same spot.
        const int steps = std::max(1, static_cast<int>(glm::length(pb - pa) * 2));
        for (int i = 0; i <= steps; ++i) {
            const Vec2 p = glm::mix(pa, pb, static_cast<float>(i) / steps);
            // Each step stamps a square: width 3 gives the offsets -1, 0 and 1.
            for (int dy = -width / 2; dy <= width / 2; ++dy)
                for (int dx = -width / 2; dx <= width / 2; ++dx) m_canvas.Put(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy, c);
        }
    }
    void Cross(const Vec3& at, Rgb c) {
        const Vec2 p = Pixel(at);
        // Sized in pixels, 13 columns wide, so it stays readable at any scale. The outermost pixel
        // on each side of a stroke is paper white to set it off from the dark path.
        for (int i = -6; i <= 6; ++i)
            for (int w = -2; w <= 2; ++w) {
                const Rgb edge = std::abs(w) == 2 ? kPaper : c;
                m_canvas.Put(static_cast<int>(p.x) + i, static_cast<int>(p.y) + i + w, edge);
                m_canvas.Put(static_cast<int>(p.x) + i, static_cast<int>(p.y) - i + w, edge);
            }
    }

private:
    Canvas& m_canvas;
    Vec3 m_lo, m_hi;
    float m_scale;
};

// One collider ready to draw. The pose is a copy, so the autoplayer's run, which comes after
// collecting, does not change the picture. `round` picks Disc over Box.
struct Shape {
    Kind kind;
    BoxPose pose;
    bool round;
};

// The collider's pose in world space. For a shape that is not a box, all three half sizes hold the
// radius times the larger horizontal scale, so half.x is the radius on the map.
BoxPose PoseOf(const Collider& collider) {
    const Transform& t = collider.Owner().GetTransform();
    const ColliderShape s = collider.Shape();
    // Absolute values, so a mirrored object with a negative scale still gets positive half sizes.
    const Vec3 scale = glm::abs(t.LossyScale());
    BoxPose pose;
    pose.center = t.TransformPoint(s.center);
    pose.rotation = t.Rotation();
    pose.half = (s.kind == ColliderShape::Kind::Box ? s.size * 0.5f : Vec3(s.radius * std::max({scale.x, scale.z})));
    // The radius has its scale already, so only boxes are scaled here: size 2 at scale 3 gives a
    // half size of 3.
    if (s.kind == ColliderShape::Kind::Box) pose.half *= scale;
    return pose;
}

// Lines of at most `width` pixels, broken at the separator.
std::vector<std::string> Wrap(const std::vector<std::string>& words, const std::string& separator, int width) {
    // Starts with one empty line, so an empty list still returns a line. The separator stays at
    // the end of its word and counts towards the width; a word too wide by itself gets its own
    // line uncut.
    std::vector<std::string> lines{""};
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i] + (i + 1 < words.size() ? separator : "");
        if (!lines.back().empty() && Canvas::TextWidth(lines.back() + word) > width) lines.emplace_back();
        lines.back() += word;
    }
    return lines;
}

} // namespace

// Uses the same projection as MapView::Pixel. The bound is mapWidth, so the legend is not read as
// map, but the row stride is the full width. Points outside give black.
std::array<std::uint8_t, 3> StageMapImage::At(const Vec3& point) const {
    const int x = static_cast<int>(std::floor((point.x - lo.x) * scale)), y = static_cast<int>(std::floor((hi.z - point.z) * scale));
    if (x < 0 || y < 0 || x >= mapWidth || y >= height) return {0, 0, 0};
    const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Black stands for an unknown label, which is clear because no colour in the table is pure black
// and the path is (20, 20, 20).
std::array<std::uint8_t, 3> StageMapColour(const std::string& label) {
    if (label == "bot path") return Channels(kPath);
    if (label == "sea") return Channels(kSea);
    for (const KindLook& look : Looks())
        if (label == look.label) return Channels(look.colour);
    return {0, 0, 0};
}

// Builds the stage in a world of its own, collects its colliders, lets the autoplayer run if
// asked, then paints from the bottom layer up. Returns an exit code; `error` is set on failure,
// and `image` is filled only at the very end, on success.
int DrawStageMap(const Options& options, StageMapImage& image, std::string& error) {
    // Declared before the world so that it is destroyed after it: the folder has to last as long
    // as the world that uses it.
    const ScratchData data("map");
    const int n = options.stageMapStage;
    World world;
    World::Scope scope(world);
    try {
        GameHost::LoadGame(world, StageOptions(options, n, data.path));
    } catch (const std::exception& e) {
        error = std::string("the game does not load: ") + e.what();
        return kExitLoadError;
    }
    MyGameStage& stage = *MyGameStage::Instance();
    const int count = stage.stageCount();
    // Can only be checked after loading, since the stage count comes from the loaded table.
    if (n > count) {
        error = "stage " + std::to_string(n) + " is not in the stage table (it holds " + std::to_string(count) + ")";
        return kExitUsage;
    }
    StepFrame(world);  // the stage is built before the first frame

    // The layout as built, before anything is eaten or smashed.
    std::vector<Shape> shapes;
    std::vector<std::pair<BoxPose, std::string>> pieces;  // road volume and the token that laid it
    // Started the wrong way round so that the first shape sets both corners.
    Vec3 lo(1e9f), hi(-1e9f);
    const std::vector<std::string> tokens = stage.StageTokens(n);
    // Triggers are asked for as well, since road volumes and zones are wanted and Classify sorts
    // out the rest.
    const uint32_t mask = Layers::kEverything & ~Layers::Mask({"UI"});
    for (const OverlapHit& hit : world.System<PhysicsWorld>().OverlapBox(Vec3(0), Vec3(5000, 50, 5000), mask, QueryTriggers::Collide)) {
        if (hit.boundsMax.y < -1.5f || hit.boundsMin.y > 8) continue;  // under the road, overhead
        // The character itself is not part of the layout; the START tag and the path show where it
        // goes.
        if (hit.gameObject->GetComponent<CharacterController>()) continue;
        // Road volumes become outlines and name tags, not shapes. They are taken out before
        // Classify and do not widen the map's bounds.
        if (hit.gameObject->Tag() == "Trigger_Road") {
            std::string name;
            // Finds the ancestor directly under the object that holds the stage component, which
            // is the root of the piece.
            for (const SceneObject* p = hit.gameObject; p; p = p->Parent())
                if (p->Parent() && p->Parent()->GetComponent<MyGameStage>()) name = p->Name();
            // The number after the last underscore is the index into the tokens: a name ending in
            // "_12" shows tokens[12]. Without an underscore, or with an index past the list, the
            // name itself is shown.
            const size_t us = name.rfind('_');
            const size_t index = us == std::string::npos ? tokens.size() : std::strtoul(name.c_str() + us + 1, nullptr, 10);
            pieces.emplace_back(PoseOf(*hit.collider), index < tokens.size() ? tokens[index] : name);
            continue;
        }
        Kind kind;
        if (!Classify(hit, kind)) continue;
        const ColliderShape s = hit.collider->Shape();
        shapes.push_back({kind, PoseOf(*hit.collider), s.kind != ColliderShape::Kind::Box});
        lo = glm::min(lo, hit.boundsMin);
        hi = glm::max(hi, hit.boundsMax);
    }
    // Must come before the bounds are used, as without a shape they are still the inverted start
    // values.
    if (shapes.empty()) {
        error = "stage " + std::to_string(n) + " has nothing to draw";
        return kExitUsage;
    }
    lo -= Vec3(kMargin), hi += Vec3(kMargin);

    PlayedStage played;
    const bool play = options.autoplay;
    // Runs only after the colliders are collected, because playing eats and smashes things.
    if (play) played = PlayStage(world, options);

    // Canvas: the map, with the legend to its right.
    const float scale = std::min(kPixelsPerUnit, kMaxMapSide / std::max(hi.x - lo.x, hi.z - lo.z));
    const int mapW = static_cast<int>(std::ceil((hi.x - lo.x) * scale)), mapH = static_cast<int>(std::ceil((hi.z - lo.z) * scale));
    std::set<Kind> present;
    for (const Shape& s : shapes) present.insert(s.kind);
    // 24 pixels per kind matches the step of the legend rows below. With five kinds and a played
    // run this gives 170 + 120 + 140 + 120 = 550. The canvas takes the taller of map and legend,
    // and any strip below the map stays sea.
    const int legendH = 170 + static_cast<int>(present.size()) * 24 + 140 + (play ? 120 : 0);
    Canvas canvas(mapW + kLegendWidth, std::max(mapH, legendH), kSea);
    MapView map(canvas, lo, hi, scale);

    // A faint grid every 10 units gives the scale at a glance.
    for (float x = std::ceil(lo.x / 10) * 10; x < hi.x; x += 10) canvas.Rect(static_cast<int>(map.Pixel({x, 0, 0}).x), 0, static_cast<int>(map.Pixel({x, 0, 0}).x) + 1, mapH, kGrid);
    // Starts at the first multiple of 10 inside the map: lo.z = -13 gives -10. The grid is painted
    // first so that the stage covers it.
    for (float z = std::ceil(lo.z / 10) * 10; z < hi.z; z += 10) canvas.Rect(0, static_cast<int>(map.Pixel({0, 0, z}).y), mapW, static_cast<int>(map.Pixel({0, 0, z}).y) + 1, kGrid);

    // Sorting by enum value puts floors below what stands on them. The sort is stable, so shapes
    // of one kind keep the order in which they were found.
    std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.kind < b.kind; });
    bool edgesDrawn = false;
    for (const Shape& s : shapes) {
        // The outlines go in once, at the first shape past the three floor kinds: above the road
        // surface but below walls and obstacles.
        if (!edgesDrawn && s.kind > Kind::FinishFloor) {
            for (const auto& [pose, token] : pieces) map.Box(pose, kPieceEdge, true);  // where one piece meets the next
            edgesDrawn = true;
        }
        const Rgb colour = LookOf(s.kind).colour;
        if (s.kind == Kind::Spinner) {
            map.Box(s.pose, colour);
            // The ring takes the longer half size as its radius: an arm with half sizes 3 by 0.3
            // gets a circle of 3 units, 24 pixels at scale 8.
            map.Disc(s.pose.center, std::max(s.pose.half.x, s.pose.half.z), colour, 1.5f);  // the circle it sweeps
        } else if (s.round) {
            map.Disc(s.pose.center, s.pose.half.x, colour);
            // A thin dark rim keeps coins and food apart from the pale floors.
            if (s.kind == Kind::Gold || s.kind == Kind::Food) map.Disc(s.pose.center, s.pose.half.x, kInk, 1);
        } else {
            map.Box(s.pose, colour);
        }
    }

    // The pieces' tokens beside them on the sea: left of the piece if there is room, else right, ahead or behind.
    auto onSea = [&](Vec2 c, float w, float h) {
        // Checks the tag's area plus two pixels all round. Tags already painted are no longer sea
        // coloured, so later ones keep clear of them too, and the bound at mapW keeps them out of
        // the legend.
        for (int y = static_cast<int>(c.y - h / 2) - 2; y <= static_cast<int>(c.y + h / 2) + 2; ++y)
            for (int x = static_cast<int>(c.x - w / 2) - 2; x <= static_cast<int>(c.x + w / 2) + 2; ++x) {
                if (x < 0 || y < 0 || x >= mapW || y >= mapH) return false;
                const std::uint8_t* p = &canvas.Pixels()[(static_cast<size_t>(y) * canvas.Width() + x) * 3];
                const bool sea = (p[0] == kSea.r && p[1] == kSea.g && p[2] == kSea.b) || (p[0] == kGrid.r && p[1] == kGrid.g && p[2] == kGrid.b);
                if (!sea) return false;
            }
        return true;
    };
    for (const auto& [pose, token] : pieces) {
        const float w = Canvas::TextWidth(token) + 6.0f, h = Canvas::TextHeight() + 6.0f;
        const Vec3 right = pose.rotation * axis::Right, forward = pose.rotation * axis::Forward;
        // The fallback when none of the four sides has room: the tag then sits on the piece
        // itself.
        Vec2 best = map.Pixel(pose.center);
        for (const auto& [dir, reach] : {std::pair{-right, pose.half.x}, {right, pose.half.x}, {forward, pose.half.z}, {-forward, pose.half.z}}) {
            // The direction is measured in pixels, since z runs the other way in the picture.
            const Vec2 away = glm::normalize(map.Pixel(pose.center + dir) - map.Pixel(pose.center));
            // Goes 0.8 units past the piece's edge, then on by half the tag's size in that
            // direction, so the tag's near side clears the piece. Going straight left with a tag
            // 40 wide, the centre moves 20 pixels further.
            const Vec2 c = map.Pixel(pose.center + dir * (reach + 0.8f)) + away * (std::abs(away.x) * w / 2 + std::abs(away.y) * h / 2);
            if (onSea(c, w, h)) {
                best = c;
                break;
            }
        }
        canvas.Tag(static_cast<int>(best.x), static_cast<int>(best.y), token, kInk);
    }
    const MyCharacterControl& runner = *MyCharacterControl::Instance();
    {
        // This tag and the next two are placed without the onSea test, after the piece tokens, so
        // they may cover them.
        const Vec2 p = map.Pixel(runner.startPos);
        canvas.Tag(static_cast<int>(p.x), static_cast<int>(p.y) + 14, "START", kInk);
    }
    if (stage.endPlant) {
        const Vec2 p = map.Pixel(stage.endPlant->GetTransform().Position());
        canvas.Tag(static_cast<int>(p.x), static_cast<int>(p.y), "END", kInk);
    }
    if (stage.sandBgPoint) {
        map.Disc(stage.sandBgPoint->GetTransform().Position(), 0.9f, {121, 85, 72});
        const Vec2 p = map.Pixel(stage.sandBgPoint->GetTransform().Position());
        canvas.Tag(static_cast<int>(p.x), static_cast<int>(p.y) - 22, "SANDBAG", kInk);
    }

    if (play) {
        // Drawn after the tags so that they do not hide the run. A trail of fewer than two points
        // draws nothing.
        for (size_t i = 1; i < played.trail.size(); ++i) map.Line(played.trail[i - 1], played.trail[i], kPath, 3);
        for (const Vec3& d : played.deaths) map.Cross(d, kDeath);
    }

    // The legend.
    const int x0 = mapW, textW = kLegendWidth - 36;
    // Painted after the map, so whatever ran over the map's right edge is covered.
    canvas.Rect(x0, 0, canvas.Width(), canvas.Height(), kPaper);
    canvas.Rect(x0, 0, x0 + 2, canvas.Height(), kInk);
    // The running top of the next legend row; each block below moves it on by its own height.
    int y = 16;
    canvas.Text(x0 + 18, y, "STAGE " + std::to_string(n), kInk, 4);
    y += Canvas::TextHeight(4) + 12;
    for (const std::string& line : Wrap(tokens, ",", textW)) {
        canvas.Text(x0 + 18, y, line, kInk);
        y += Canvas::TextHeight() + 6;
    }
    y += 12;
    for (const KindLook& look : Looks()) {
        if (!present.count(look.kind)) continue;
        canvas.Rect(x0 + 18, y, x0 + 40, y + 16, look.colour);
        canvas.Frame(x0 + 18, y, x0 + 40, y + 16, kInk);
        canvas.Text(x0 + 50, y + 1, look.label, kInk);
        y += 24;
    }
    // Piece edges are not a Kind, so their row is written by hand after the table's.
    canvas.Frame(x0 + 18, y, x0 + 40, y + 16, kPieceEdge);
    canvas.Text(x0 + 50, y + 1, "piece edge", kInk);
    y += 34;
    // Scale bar: ten units.
    const int bar = static_cast<int>(std::lround(10 * scale));
    canvas.Rect(x0 + 18, y + 4, x0 + 18 + bar, y + 10, kInk);
    canvas.Rect(x0 + 18, y, x0 + 20, y + 14, kInk);
    // The tick ends at x0 + 18 + bar, so the outer edges of the two ticks are exactly ten units
    // apart: 80 pixels at scale 8.
    canvas.Rect(x0 + 16 + bar, y, x0 + 18 + bar, y + 14, kInk);
    canvas.Text(x0 + 28 + bar, y, "10 UNITS", kInk);
    y += 26;
    canvas.Text(x0 + 18, y, "grid: 10 units", kInk);
    y += 22;
    canvas.Text(x0 + 18, y, "the run starts at", kInk);
    y += 20;
    canvas.Text(x0 + 18, y, "the bottom", kInk);
    y += 30;
    if (play) {
        canvas.Rect(x0 + 18, y + 6, x0 + 40, y + 9, kPath);
        canvas.Text(x0 + 50, y + 1, "bot path, seed " + std::to_string(options.seed), kInk);
        y += 24;
        if (!played.deaths.empty()) {
            canvas.Text(x0 + 18, y + 1, "x", kDeath);
            canvas.Text(x0 + 50, y + 1, "where it died", kInk);
            y += 24;
        }
        const nlohmann::json& r = played.result;
        // The null test has to come first, because value() throws on JSON that is not an object.
        // Missing keys fall back to "?" and 0.
        const std::string verdict = r.is_null() ? "no result in time" : r.value("result", std::string("?")) + ", food " +
                                                                       std::to_string(r.value("food", 0)) + ", deaths " +
                                                                       std::to_string(r.value("deaths", 0));
        canvas.Text(x0 + 18, y + 1, verdict, r.is_null() || r.value("result", "") != "won" ? kDeath : kInk);
    }
    image.width = canvas.Width();
    image.height = canvas.Height();
    image.mapWidth = mapW;
    image.lo = lo;
    image.hi = hi;
    image.scale = scale;
    // Takes the pixels out of the canvas, so all drawing has to be finished by here.
    image.rgb = std::move(canvas.Pixels());
    // Null both when the autoplayer was not asked for and when it gave no result in time.
    image.played = played.result;
    image.trail = played.trail;
    return kExitOk;
}

// Draws the map and writes it as a PNG. When drawing fails its exit code is passed on and no file
// is written.
int RunStageMap(const Options& options, std::string& error) {
    StageMapImage image;
    if (const int code = DrawStageMap(options, image, error); code != kExitOk) return code;
    try {
        texgen::writePngRgb(options.stageMapFile, image.width, image.height, image.rgb);
    } catch (const std::exception& e) {
        error = e.what();
        // A failed write is reported as a usage error, with the writer's message, since the file
        // name comes from the options.
        return kExitUsage;
    }
    return kExitOk;
}

} // namespace mp::bot
