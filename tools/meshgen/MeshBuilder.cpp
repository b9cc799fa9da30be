// Part placement, faceted or smooth output, warps, blend-shape offsets and the mesh file writer.
#include "MeshBuilder.h"

#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>
#include <tuple>

namespace mp::meshgen {

// Gathers transformed parts into parallel vertex arrays with one index list per submesh, then
// turns them into a Mesh in which no two triangles share a corner. Points come in through Add or
// AddVertex, AddTriangle joins them by index, and Warp moves what is stored. Build and BuildSmooth
// leave the builder unchanged, so a warped copy can be built as the variant that AddBlendShape
// compares with its base. MeshToJson turns the result into rounded JSON for WriteJsonFile.
Mat4 Place(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale) {
    return glm::translate(Mat4(1), position) * glm::mat4_cast(EulerToQuat(eulerDegrees)) * glm::scale(Mat4(1), scale);
}

// The direction may have any length except zero, which cannot be normalized. The shortest turn
// from +Y is used, so the spin about the direction is not the caller's to choose.
Mat4 PlaceAlong(const Vec3& position, const Vec3& direction, const Vec3& scale) {
    const Quat q = glm::rotation(Vec3(0, 1, 0), glm::normalize(direction));
    return glm::translate(Mat4(1), position) * glm::mat4_cast(q) * glm::scale(Mat4(1), scale);
}

void MeshBuilder::Add(const Mesh& part, int sub, const Mat4& xf, const Color& tint) {
    // Taken before any vertex is pushed: with 10 vertices stored, the part's index 2 becomes 12.
    const uint32_t base = static_cast<uint32_t>(m_positions.size());
    for (size_t i = 0; i < part.positions.size(); ++i) {
        m_positions.push_back(Vec3(xf * Vec4(part.positions[i], 1)));
        // A part with too few UVs is padded, because positions, UVs and colours share one index.
        m_uvs.push_back(i < part.uvs.size() ? part.uvs[i] : Vec2(0));
        m_colors.push_back(tint);
    }
    if (!(tint == Color::White())) m_tinted = true;
    // A negative determinant, as from scale (-1, 1, 1), reverses the winding; swapping the last
    // two corners below turns it back.
    const bool mirrored = glm::determinant(Mat3(xf)) < 0;
    const std::vector<uint32_t>& idx = part.indices;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        if (mirrored) AddTriangle(sub, base + idx[t], base + idx[t + 2], base + idx[t + 1]);
        else AddTriangle(sub, base + idx[t], base + idx[t + 1], base + idx[t + 2]);
    }
}

// Copies of a point stay together only if fn depends on the position alone, since it runs once per
// stored vertex.
void MeshBuilder::Warp(const std::function<Vec3(const Vec3&)>& fn) {
    for (Vec3& p : m_positions) p = fn(p);
}

uint32_t MeshBuilder::AddVertex(const Vec3& p, const Vec2& uv, const Color& tint) {
    m_positions.push_back(p);
    m_uvs.push_back(uv);
    m_colors.push_back(tint);
    if (!(tint == Color::White())) m_tinted = true;
    return static_cast<uint32_t>(m_positions.size() - 1);
}

void MeshBuilder::AddTriangle(int sub, uint32_t a, uint32_t b, uint32_t c) {
    // at() throws std::out_of_range for an unknown submesh; a negative number becomes a huge index
    // and throws too. The corner indices are stored unchecked, so their vertices must exist by the
    // time Build runs.
    auto& list = m_subs.at(static_cast<size_t>(sub));
    list.insert(list.end(), {a, b, c});
}

Mesh MeshBuilder::Build(const std::string& name) const {
    Mesh mesh;
    mesh.name = name;
    for (const auto& list : m_subs) {
        SubMesh range{static_cast<uint32_t>(mesh.indices.size()), 0};
        for (size_t t = 0; t + 2 < list.size(); t += 3) {
            const Vec3 a = m_positions[list[t]], b = m_positions[list[t + 1]], c = m_positions[list[t + 2]];
            const Vec3 cross = glm::cross(b - a, c - a);
            const float len = glm::length(cross);
            // The cross product's length is twice the area. Written as a negated test so that NaN
            // corners are dropped as well.
            if (!(len > 1e-9f)) continue;
            const Vec3 n = cross / len;
            for (int k = 0; k < 3; ++k) {
                const uint32_t src = list[t + static_cast<size_t>(k)];
                // Read before the push below, so the indices simply run 0, 1, 2 and so on.
                mesh.indices.push_back(static_cast<uint32_t>(mesh.positions.size()));
                mesh.positions.push_back(m_positions[src]);
                mesh.normals.push_back(n);
                mesh.uvs.push_back(m_uvs[src]);
                if (m_tinted) mesh.colors.push_back(m_colors[src]);
            }
            range.indexCount += 3;
        }
        // A submesh without triangles still gets its range, which keeps submesh numbers in step
        // with the materials.
        mesh.submeshes.push_back(range);
    }
    // An empty list stands for one submesh covering all indices; MeshToJson relies on this.
    if (mesh.submeshes.size() == 1) mesh.submeshes.clear();
    return mesh;
}

Mesh MeshBuilder::BuildSmooth(const std::string& name, float creaseDegrees) const {
    Mesh mesh = Build(name);
    // Face normals (with their areas) by corner position; a position is rounded to 10 micrometres, so the
    // seams of parts built from separate rows still meet.
    using Key = std::tuple<long, long, long>;
    auto key = [](const Vec3& p) { return Key{std::lround(p.x * 1e5f), std::lround(p.y * 1e5f), std::lround(p.z * 1e5f)}; };
    const size_t triangles = mesh.indices.size() / 3;
    std::vector<Vec3> faceNormal(triangles);
    std::vector<float> faceArea(triangles);
    std::map<Key, std::vector<uint32_t>> facesAt;
    for (size_t t = 0; t < triangles; ++t) {
        const Vec3 a = mesh.positions[mesh.indices[3 * t]], b = mesh.positions[mesh.indices[3 * t + 1]],
                   c = mesh.positions[mesh.indices[3 * t + 2]];
        const Vec3 cross = glm::cross(b - a, c - a);
        // This is twice the area, but the common factor vanishes when the sum is normalized.
        faceArea[t] = glm::length(cross);
        // Build has already dropped triangles of no area, so this does not divide by zero.
        faceNormal[t] = cross / faceArea[t];
        for (const Vec3& p : {a, b, c}) facesAt[key(p)].push_back(static_cast<uint32_t>(t));
    }
    // At 50 degrees this is about 0.643: faces 45 degrees apart (0.707) blend, faces at a right
    // angle (0) do not.
    const float minDot = std::cos(creaseDegrees * 3.14159265f / 180);
    for (size_t t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            // Each corner belongs to one triangle, so two faces at the same position can keep
            // different normals across a crease.
            const uint32_t corner = mesh.indices[3 * t + static_cast<size_t>(k)];
            Vec3 sum(0);
            for (uint32_t f : facesAt[key(mesh.positions[corner])])
                if (glm::dot(faceNormal[f], faceNormal[t]) >= minDot) sum += faceNormal[f] * faceArea[f];
            const float len = glm::length(sum);
            mesh.normals[corner] = len > 1e-12f ? sum / len : faceNormal[t];
        }
    return mesh;
}

void AddBlendShape(Mesh& base, const Mesh& variant, const std::string& name) {
    // Build drops flattened triangles, so a warp that collapses one in the variant alone changes
    // the counts and ends here.
    if (variant.positions.size() != base.positions.size() || variant.indices != base.indices)
        throw std::runtime_error("blend shape \"" + name + "\" of " + base.name + " does not match its base mesh");
    BlendShape shape;
    shape.name = name;
    for (size_t i = 0; i < base.positions.size(); ++i) {
        shape.deltaPositions.push_back(variant.positions[i] - base.positions[i]);
        // Needs a normal for each vertex in both meshes, as Build gives.
        shape.deltaNormals.push_back(variant.normals[i] - base.normals[i]);
    }
    base.blendShapes.push_back(std::move(shape));
}

namespace {

double Round(float v, double step) {
    // 0.1f widened to double would print as 0.10000000149011612; rounded to a step of 1e-4 it
    // prints as 0.1.
    const double r = std::round(static_cast<double>(v) / step) * step;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

nlohmann::json Vec(const Vec3& v, double step) { return {Round(v.x, step), Round(v.y, step), Round(v.z, step)}; }

} // namespace

nlohmann::json MeshToJson(const Mesh& mesh) {
    using Json = nlohmann::json;
    Json vertices = Json::array();
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        Json v = {{"p", Vec(mesh.positions[i], 1e-5)}};
        if (!mesh.normals.empty()) v["n"] = Vec(mesh.normals[i], 1e-4);
        if (!mesh.uvs.empty()) v["uv"] = {Round(mesh.uvs[i].x, 1e-4), Round(mesh.uvs[i].y, 1e-4)};
        if (!mesh.colors.empty()) {
            const Color& k = mesh.colors[i];
            // Alpha is not written.
            v["c"] = {Round(k.r, 1e-3), Round(k.g, 1e-3), Round(k.b, 1e-3)};
        }
        vertices.push_back(std::move(v));
    }
    Json out = {{"vertices", std::move(vertices)}};
    if (mesh.submeshes.empty()) {
        out["indices"] = mesh.indices;
    } else {
        Json subs = Json::array();
        for (const SubMesh& s : mesh.submeshes)
            subs.push_back(std::vector<uint32_t>(mesh.indices.begin() + s.indexStart,
                                                 mesh.indices.begin() + s.indexStart + s.indexCount));
        out["submeshes"] = std::move(subs);
    }
    if (!mesh.blendShapes.empty()) {
        Json shapes = Json::array();
        for (const BlendShape& shape : mesh.blendShapes) {
            Json deltas = Json::array();
            for (size_t i = 0; i < shape.deltaPositions.size(); ++i) {
                const Vec3 dp = shape.deltaPositions[i];
                const Vec3 dn = i < shape.deltaNormals.size() ? shape.deltaNormals[i] : Vec3(0);
                // Skips a vertex only when both offsets are below their rounding steps, so one
                // that merely turns is kept. The stored "i" is needed because of these gaps.
                if (glm::length(dp) < 1e-5f && glm::length(dn) < 1e-4f) continue;
                deltas.push_back({{"i", i}, {"p", Vec(dp, 1e-5)}, {"n", Vec(dn, 1e-4)}});
            }
            shapes.push_back({{"name", shape.name}, {"deltas", std::move(deltas)}});
        }
        out["blendShapes"] = std::move(shapes);
    }
    return out;
}

// 0xF5A742 gives 245, 167 and 66 over 255, about (0.961, 0.655, 0.259). Bits above the lowest 24
// are ignored and alpha is 1.
Color Hex(unsigned rgb) {
    return Color(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1);
}

void WriteJsonFile(const std::filesystem::path& file, const nlohmann::json& json) {
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps the line end a single byte on Windows too.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    out << json.dump() << '\n';
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

} // namespace mp::meshgen
