// Shop icons rendered on the CPU from the runner template: a z-buffered, supersampled rasteriser with soft
// light, the skin texture sampled through the meshes' own UVs, an ink outline and a drop shadow.
#include "IconRender.h"

#include "Patterns.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace mp::icongen {

namespace {

using Json = nlohmann::json;

// Draws an icon in stages: the runner template is walked to gather the surfaces a tab shows, their
// bounds set the scale, and a depth-tested raster colours a grid finer than the icon. The grid is
// averaged down to coverage and colour per pixel; the outline is grown from the coverage, the
// shadow from the outline, and the three are blended into straight-alpha bytes. The raster's side
// must be the icon size times kSuper, because the averaging step indexes it that way. Surfaces
// only borrow the skin texture, so it has to outlive the drawing.
constexpr int kSuper = 3;                       // samples per pixel along each axis
// Measured in finished pixels, not samples, since the outline is made after the grid is averaged
// down.
constexpr float kOutline = 5.0f;                // ink outline, pixels
constexpr int kShadowDrop = 6;                  // pixels
const Vec3 kInk{0x2b / 255.0f, 0x1d / 255.0f, 0x4e / 255.0f};

struct SkinTexture {
    int size = 0;
    std::vector<std::uint8_t> rgb;
    // Reads the nearest texel, with coordinates repeating outside 0 to 1 and v flipped against the
    // row order. For size 256, uv (1.25, 0.25) gives column 64 and row 192. The clamp matters when
    // a tiny negative coordinate rounds to a fraction of exactly 1, which would index one past the
    // end.
    Vec3 At(Vec2 uv) const {
        const auto wrap = [&](float f) { return std::clamp(static_cast<int>((f - std::floor(f)) * float(size)), 0, size - 1); };
        const size_t i = (static_cast<size_t>(wrap(1.0f - uv.y)) * size + wrap(uv.x)) * 3;
        return Vec3(rgb[i], rgb[i + 1], rgb[i + 2]) / 255.0f;
    }
};

// One submesh to draw: a flat colour, or the skin texture.
struct Surface {
    std::shared_ptr<Mesh> mesh;
    Mat4 model{1};
    SubMesh range;
    Vec3 color{1};
    bool unlit = false;
    // Borrowed, not owned; null means the flat colour is used.
    const SkinTexture* texture = nullptr;
};

// Absent keys fall back to no offset, no turn and unit scale; a key that is present must hold at
// least three numbers, or the JSON access throws.
Mat4 LocalMatrix(const Json& node) {
    auto vec = [&](const char* key, Vec3 def) {
        if (!node.contains(key)) return def;
        const Json& a = node.at(key);
        return Vec3(a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>());
    };
    const Mat4 t = glm::translate(Mat4(1), vec("position", Vec3(0)));
    const Mat4 r = glm::mat4_cast(EulerToQuat(vec("rotation", Vec3(0))));
    // Applied right to left: scale first, then rotation, then translation, so a node's scale does
    // not stretch its own offset.
    return t * r * glm::scale(Mat4(1), vec("scale", Vec3(1)));
}

// Throws instead of returning null, so callers can dereference the result unchecked.
std::shared_ptr<Mesh> NeedMesh(const std::string& path) {
    auto mesh = LoadAsset<Mesh>(path);
    if (!mesh) throw std::runtime_error("missing mesh " + path);
    return mesh;
}

std::shared_ptr<Material> NeedMaterial(const std::string& path) {
    auto material = LoadAsset<Material>(path);
    if (!material) throw std::runtime_error("missing material " + path);
    return material;
}

// The renderers of an object: every submesh with the material at the same index.
void ForEachSubmesh(const Json& node, const Mat4& world,
                    const std::function<void(const std::shared_ptr<Mesh>&, const Mat4&, size_t, const std::string&)>& fn) {
    if (!node.contains("components")) return;
    for (const Json& c : node.at("components")) {
        const std::string type = c.value("type", "");
        if (type != "MeshRenderer" && type != "SkinnedMeshRenderer") continue;
        const auto mesh = NeedMesh(c.at("mesh").get<std::string>());
        const Json& materials = c.at("materials");
        // Stops at the shorter of the two lists, so a submesh without a material entry is not
        // drawn.
        for (size_t i = 0; i < mesh->SubMeshCount() && i < materials.size(); ++i) fn(mesh, world, i, materials[i].get<std::string>());
    }
}

Surface Plain(const std::shared_ptr<Mesh>& mesh, const Mat4& world, size_t sub, const std::string& materialPath) {
    const auto material = NeedMaterial(materialPath);
    Surface s{mesh, world, mesh->GetSubMesh(sub), Vec3(material->color.r, material->color.g, material->color.b)};
    s.unlit = material->shader == ShaderKind::Unlit;
    return s;
}

// What the skin of `tab` dresses, placed as in the runner template.
std::vector<Surface> Gather(int tab, const std::string& skin, const SkinTexture* texture) {
    // Indexed by tab; entry 0 is not read, because the lookup sits behind the check for tabs 1 to
    // 3.
    static const char* const kDressed[] = {"", "Materials/Character/Clothes", "Materials/Character/Trousers",
                                           "Materials/Character/Shoes"};
    const auto runner = LoadAsset<TemplateAsset>("Characters/Runner");
    if (!runner) throw std::runtime_error("missing template Characters/Runner");
    std::vector<Surface> out;
    // A std::function because the lambda has to call itself by name for the children.
    std::function<void(const Json&, const Mat4&)> visit = [&](const Json& node, const Mat4& parent) {
        const Mat4 world = parent * LocalMatrix(node);
        const std::string name = node.value("name", "");
        if (tab == 0 && name == "Head") {
            ForEachSubmesh(node, world, [&](auto& mesh, auto& m, size_t i, auto& mat) { out.push_back(Plain(mesh, m, i, mat)); });
        } else if (tab == 0 && name == "Hair") {
            const auto hair = LoadAsset<TemplateAsset>("Hairs/" + skin);
            if (!hair) throw std::runtime_error("missing hair template Hairs/" + skin);
            // The hair template's root has its own placement, applied inside that of the Hair
            // node.
            const Mat4 at = world * LocalMatrix(hair->tree);
            ForEachSubmesh(hair->tree, at, [&](auto& mesh, auto& m, size_t i, auto& mat) { out.push_back(Plain(mesh, m, i, mat)); });
        } else if (tab >= 1 && tab <= 3) {
            ForEachSubmesh(node, world, [&](auto& mesh, auto& m, size_t i, const std::string& mat) {
                if (mat == kDressed[tab]) {
                    Surface s{mesh, m, mesh->GetSubMesh(i)};
                    s.texture = texture;
                    out.push_back(s);
                } else if (tab == 3 && mat == "Materials/Character/Sole") {
                    out.push_back(Plain(mesh, m, i, mat));  // a shoe is not a shoe without its sole
                }
            });
        }
        // Children are visited even when the node itself added nothing, since a matching part may
        // sit deeper and needs the accumulated transform.
        if (node.contains("children"))
            for (const Json& child : node.at("children")) visit(child, world);
    };
    visit(runner->tree, Mat4(1));
    // Also catches a tab outside 0 to 3, which matches no branch above. Past this point there is
    // at least one surface to measure.
    if (out.empty()) throw std::runtime_error("nothing of the runner wears tab " + std::to_string(tab));
    return out;
}

// Turn of the figure for each tab, degrees: (pitch, yaw). Shoes show best from the side.
Vec2 ViewAngles(int tab) {
    switch (tab) {
        case 0: return {12, -24};
        case 3: return {22, -58};
        default: return {8, -22};
    }
}

struct Vertex {
    Vec3 p;  // x, y in samples (y down), z larger = nearer
    // In view space, so a negative z means the surface faces away from the viewer.
    Vec3 n;
    Vec2 uv;
};

// A square grid of depth and colour samples. A depth of minus infinity marks a sample nothing has
// touched, so the depth buffer doubles as the coverage mask.
class Raster {
public:
    explicit Raster(int samples) : m_n(samples), m_depth(size_t(samples) * samples, -std::numeric_limits<float>::infinity()),
                                   m_color(size_t(samples) * samples, Vec3(0)) {}

    // Fills the samples whose three barycentric weights are all non-negative. Dividing by the
    // signed area makes the weights positive for either winding, so back faces are drawn too,
    // which shows the inside of sleeves and collars. Weights are linear on screen, which is exact
    // here because the view has no perspective.
    void Triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Surface& s) {
        const float area = Edge(a.p, b.p, c.p);
        // An edge-on or collapsed triangle would divide by almost zero below.
        if (std::abs(area) < 1e-6f) return;
        const int x0 = std::max(0, int(std::floor(std::min({a.p.x, b.p.x, c.p.x}))));
        const int x1 = std::min(m_n - 1, int(std::ceil(std::max({a.p.x, b.p.x, c.p.x}))));
        const int y0 = std::max(0, int(std::floor(std::min({a.p.y, b.p.y, c.p.y}))));
        const int y1 = std::min(m_n - 1, int(std::ceil(std::max({a.p.y, b.p.y, c.p.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vec3 q(float(x) + 0.5f, float(y) + 0.5f, 0);
                const float w0 = Edge(b.p, c.p, q) / area, w1 = Edge(c.p, a.p, q) / area, w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float z = w0 * a.p.z + w1 * b.p.z + w2 * c.p.z;
                const size_t i = size_t(y) * m_n + x;
                // On equal depth the earlier triangle stays, so a sample on a shared edge is not
                // shaded twice.
                if (z <= m_depth[i]) continue;
                m_depth[i] = z;
                m_color[i] = Shade(s, glm::normalize(w0 * a.n + w1 * b.n + w2 * c.n), w0 * a.uv + w1 * b.uv + w2 * c.uv);
            }
    }

    // Coverage and mean colour per pixel of a `size` square.
    void Resolve(int size, std::vector<float>& alpha, std::vector<Vec3>& color) const {
        alpha.assign(size_t(size) * size, 0);
        color.assign(size_t(size) * size, Vec3(0));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                int hits = 0;
                Vec3 sum(0);
                for (int sy = 0; sy < kSuper; ++sy)
                    for (int sx = 0; sx < kSuper; ++sx) {
                        const size_t i = size_t(y * kSuper + sy) * m_n + (x * kSuper + sx);
                        if (std::isinf(m_depth[i])) continue;
                        ++hits;
                        sum += m_color[i];
                    }
                const size_t o = size_t(y) * size + x;
                alpha[o] = float(hits) / float(kSuper * kSuper);
                // Averages over the hit samples alone. With 3 of 9 hit, alpha is 0.33 and the
                // colour keeps full strength; dividing by 9 would mix in black and darken the
                // edges.
                if (hits) color[o] = sum / float(hits);
            }
    }

private:
    // Twice the signed area of the triangle a, b, q; the sign tells which side of the line a to b
    // holds q.
    static float Edge(const Vec3& a, const Vec3& b, const Vec3& q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); }

    static Vec3 Shade(const Surface& s, Vec3 n, Vec2 uv) {
        const Vec3 base = s.texture ? s.texture->At(uv) : s.color;
        if (s.unlit) return base;
        // Seen through an opening (a collar, a cuff): the inside, darker.
        const float inside = n.z < 0 ? 0.7f : 1.0f;
        // Flipped so that inner faces are lit as if they faced the viewer, on top of the
        // darkening.
        if (n.z < 0) n = -n;
        const Vec3 light = glm::normalize(Vec3(-0.45f, -0.65f, 0.62f));  // from the upper left, in front (y down)
        const float diffuse = std::max(0.0f, glm::dot(n, light));
        // Light ranges from 0.58 to 1.08 of the base colour, so bright colours can pass 1 and need
        // the clamp.
        return glm::clamp(base * (0.58f + 0.5f * diffuse) * inside, Vec3(0), Vec3(1));
    }

    int m_n;
    std::vector<float> m_depth;
    std::vector<Vec3> m_color;
};

} // namespace

Icon RenderSkinIcon(int tab, const std::string& skin, int size) {
    SkinTexture texture;
    if (tab >= 1 && tab <= 3) {
        const std::string name = "Skins/" + skin;
        for (const auto& info : texgen::textureList())
            if (info.name == name) texture.size = info.size;
        // The size stays 0 when no listed texture has this name.
        if (!texture.size) throw std::runtime_error("no skin texture " + name);
        texture.rgb = texgen::renderTexture(name);
    }
    const std::vector<Surface> surfaces = Gather(tab, skin, &texture);

    // View: the figure turned toward the viewer, then seen from its front (its right on our left).
    const Vec2 angles = ViewAngles(tab);
    const Mat4 turn = glm::mat4_cast(EulerToQuat(Vec3(angles.x, angles.y, 0)));
    const Mat4 front = glm::scale(Mat4(1), Vec3(-1, -1, 1));  // its right on our left, y down, +z toward us
    const Mat4 view = front * turn;

    // Inverted limits, so the first point sets both corners.
    Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const Surface& s : surfaces)
        for (uint32_t k = 0; k < s.range.indexCount; ++k) {
            // Goes through the indices, not the whole position array, so vertices of the mesh's
            // other submeshes do not enlarge the bounds.
            const Vec3 p = Vec3(view * s.model * Vec4(s.mesh->positions[s.mesh->indices[s.range.indexStart + k]], 1));
            lo = glm::min(lo, Vec2(p));
            hi = glm::max(hi, Vec2(p));
        }
    // 5 + 6 + 6 = 17 pixels on each side, enough for the outline, the drop and the 3-pixel spread
    // of the blur. A 256-pixel icon leaves 222 for the longer side of the figure, or 666 samples.
    const float margin = kOutline + float(kShadowDrop) + 6.0f;
    const float scale = (float(size) - 2 * margin) / std::max(hi.x - lo.x, hi.y - lo.y) * kSuper;
    const Vec2 centre = (lo + hi) * 0.5f;

    const int samples = size * kSuper;
    Raster raster(samples);
    for (const Surface& s : surfaces) {
        // The inverse transpose keeps normals perpendicular to their surface when a node is scaled
        // unevenly.
        const Mat3 normalMatrix = glm::transpose(glm::inverse(Mat3(view * s.model)));
        auto vertex = [&](uint32_t index) {
            const Vec3 p = Vec3(view * s.model * Vec4(s.mesh->positions[index], 1));
            Vertex v;
            // Depth stays unscaled because it is only compared with other depths.
            v.p = Vec3((p.x - centre.x) * scale + float(samples) * 0.5f, (p.y - centre.y) * scale + float(samples) * 0.5f, p.z);
            // A mesh without normals is lit as if it faced the viewer.
            v.n = index < s.mesh->normals.size() ? glm::normalize(normalMatrix * s.mesh->normals[index]) : Vec3(0, 0, 1);
            v.uv = index < s.mesh->uvs.size() ? s.mesh->uvs[index] : Vec2(0);
            return v;
        };
        // An incomplete triangle at the end of the range is skipped; adding to k, not subtracting
        // from the unsigned count, keeps an empty range from wrapping around.
        for (uint32_t k = 0; k + 2 < s.range.indexCount; k += 3) {
            const uint32_t* tri = &s.mesh->indices[s.range.indexStart + k];
            raster.Triangle(vertex(tri[0]), vertex(tri[1]), vertex(tri[2]), s);
        }
    }

    std::vector<float> alpha;
    std::vector<Vec3> color;
    raster.Resolve(size, alpha, color);

    // Ink: the coverage grown by a soft-edged disc. Shadow: the ink dropped and blurred.
    const auto at = [&](const std::vector<float>& v, int x, int y) {
        // Pixels beyond the border count as empty, so the loops below need no edge cases.
        return x < 0 || y < 0 || x >= size || y >= size ? 0.0f : v[size_t(y) * size + x];
    };
    std::vector<float> ink(alpha.size(), 0);
    const int reach = int(std::ceil(kOutline)) + 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float best = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    // Full weight up to 4.5 pixels away, half at 5 and none from 5.5, which
                    // softens the rim. Taking the maximum, not the sum, keeps ink within 0 to 1.
                    const float w = std::clamp(kOutline + 0.5f - std::sqrt(float(dx * dx + dy * dy)), 0.0f, 1.0f);
                    if (w > 0) best = std::max(best, w * at(alpha, x + dx, y + dy));
                }
            ink[size_t(y) * size + x] = best;
        }
    std::vector<float> shadow(alpha.size(), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float sum = 0;
            // A 7 by 7 box average of the ink 6 pixels higher up, which moves the shadow down; 0.3
            // is its greatest opacity.
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) sum += at(ink, x + dx, y + dy - kShadowDrop);
            shadow[size_t(y) * size + x] = 0.3f * sum / 49.0f;
        }

    Icon icon;
    icon.size = size;
    icon.rgba.resize(size_t(size) * size * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
        // Straight-alpha "over", bottom to top: shadow, ink, the figure.
        Vec3 c(0);
        float a = shadow[i];
        auto over = [&](const Vec3& top, float ta) {
            // Half-covering ink over a shadow of 0.3 gives 0.5 + 0.3 * 0.5 = 0.65. Dividing by
            // that result turns the weighted sum back into straight colour, and the check skips
            // the division where both layers are empty.
            const float na = ta + a * (1 - ta);
            if (na > 0) c = (top * ta + c * a * (1 - ta)) / na;
            a = na;
        };
        over(kInk, ink[i]);
        over(color[i], alpha[i]);
        for (int ch = 0; ch < 3; ++ch) icon.rgba[i * 4 + ch] = static_cast<std::uint8_t>(std::lround(std::clamp(c[ch], 0.0f, 1.0f) * 255));
        icon.rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
    return icon;
}

} // namespace mp::icongen
