// Triangle meshes (vertex arrays, submeshes, blend shapes) and their asset kind ("<path>.mesh.json" or .mesh.bin).
//
// File format:
//   {"vertices": [{"p": [x, y, z], "n": [x, y, z], "uv": [u, v], "c": [r, g, b(, a)]}, ...],
//    "indices": [0, 1, 2, ...]                 (one submesh), or
//    "submeshes": [[0, 1, 2, ...], [...]]      (one index list per material),
//    "blendShapes": [{"name": "fat", "deltas": [{"i": 3, "p": [dx, dy, dz], "n": [dx, dy, dz]}]}]}
// "n", "uv" and "c" are given for every vertex or for none; without "n" normals are computed. Blend
// shape deltas list only the vertices that move.
#pragma once
#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

// A range of the index array drawn with one material (submesh i uses material i).
struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

// A named shape target: per-vertex offsets added at weight/100 of their length.
struct BlendShape {
    std::string name;
    std::vector<Vec3> deltaPositions;  // one per vertex
    std::vector<Vec3> deltaNormals;    // one per vertex, or empty
};

struct Bounds {
    Vec3 min{0};
    Vec3 max{0};
    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 Size() const { return max - min; }
};

// Arrays of equal length, one entry per vertex, ready to upload as they are. Triangles list three
// indices each; the front face is the one cross(b - a, c - a) points out of.
class Mesh {
public:
    static constexpr const char* kKind = "mesh";
    static const std::vector<std::string>& Extensions();
    static std::shared_ptr<Mesh> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    // Builds a mesh from its JSON form; throws std::runtime_error naming what is wrong.
    static std::shared_ptr<Mesh> FromJson(const nlohmann::json& json, const std::string& path);
    // The build's copy of a mesh file beside it ("<path>.mesh.bin"): the arrays exactly as loading the JSON
    // gives them, read with no parsing. The loader takes it while it is not older than its JSON.
    static std::string ToBinary(const Mesh& mesh);
    // Null with `error` set when the bytes are not a whole, consistent mesh of this form.
    static std::shared_ptr<Mesh> FromBinary(const std::string& bytes, const std::string& path, std::string& error);
    static std::filesystem::path BinaryBeside(const std::filesystem::path& jsonFile);

    std::string path;  // asset path, empty for generated meshes
    std::string name;

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Color> colors;  // empty: white
    std::vector<Vec2> uvs;      // empty: none
    std::vector<uint32_t> indices;
    std::vector<SubMesh> submeshes;  // empty: one submesh over all indices
    std::vector<BlendShape> blendShapes;

    size_t VertexCount() const { return positions.size(); }
    size_t SubMeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
    SubMesh GetSubMesh(size_t index) const;
    int BlendShapeCount() const { return static_cast<int>(blendShapes.size()); }
    // Index of a blend shape by name, -1 when there is none.
    int BlendShapeIndex(std::string_view shapeName) const;

    // Smooth normals: area-weighted sums of the faces around each vertex.
    void RecalculateNormals();
    Bounds ComputeBounds() const;
    // Empty when the arrays agree; else what is wrong (for loaders and generators).
    std::string Validate() const;
};

} // namespace mp
