// Assembling generated meshes: placed parts per submesh, flat-shaded output, blend shapes and JSON files.
#pragma once
#include "engine/render/Mesh.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mp::meshgen {

// Scale, then rotate (Euler degrees, the engine's order), then translate.
Mat4 Place(const Vec3& position, const Vec3& eulerDegrees = Vec3(0), const Vec3& scale = Vec3(1));
// Scale, then turn +Y onto `direction`, then translate.
Mat4 PlaceAlong(const Vec3& position, const Vec3& direction, const Vec3& scale = Vec3(1));

class MeshBuilder {
public:
    explicit MeshBuilder(int submeshes = 1) : m_subs(static_cast<size_t>(submeshes)) {}

    // Appends every triangle of `part` to submesh `sub`, moved by `xf` (a mirroring `xf` keeps the faces outward),
    // its vertices tinted `tint` (the mesh gets vertex colours once any part is tinted other than white).
    void Add(const Mesh& part, int sub, const Mat4& xf = Mat4(1), const Color& tint = Color::White());
    void Add(const Mesh& part, const Color& tint, const Mat4& xf = Mat4(1)) { Add(part, 0, xf, tint); }
    // Moves every point added so far by `fn` (the faces stay as they are): a builder copied and warped gives a
    // blend shape of the same topology.
    void Warp(const std::function<Vec3(const Vec3&)>& fn);
    uint32_t AddVertex(const Vec3& p, const Vec2& uv = Vec2(0), const Color& tint = Color::White());
    void AddTriangle(int sub, uint32_t a, uint32_t b, uint32_t c);
    int SubMeshCount() const { return static_cast<int>(m_subs.size()); }

    // Every triangle gets its own corners and its face normal: the low-poly look whatever the shader does.
    // Triangles of no area are dropped.
    Mesh Build(const std::string& name) const;
    // The same corners, each with the area-weighted normal of the faces that meet at its position and turn
    // less than `creaseDegrees` from its own face: round parts shade smooth, sharp edges (a sole's rim) stay.
    Mesh BuildSmooth(const std::string& name, float creaseDegrees = 50) const;

private:
    std::vector<Vec3> m_positions;
    std::vector<Vec2> m_uvs;
    std::vector<Color> m_colors;
    bool m_tinted = false;
    std::vector<std::vector<uint32_t>> m_subs;
};

// Adds `variant` (same topology as `base`) to `base` as a blend shape of position and normal offsets.
void AddBlendShape(Mesh& base, const Mesh& variant, const std::string& name);

// The mesh file form read by Mesh::FromJson (numbers rounded to keep files small).
nlohmann::json MeshToJson(const Mesh& mesh);

// "#RRGGBB" as a colour.
Color Hex(unsigned rgb);

// Writes JSON text, creating the folders; throws std::runtime_error when the file cannot be written.
void WriteJsonFile(const std::filesystem::path& file, const nlohmann::json& json);

} // namespace mp::meshgen
