// Mesh helpers (normals, bounds, checks) and reading mesh files.
#include "engine/render/Mesh.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <stdexcept>

namespace mp {

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

void CheckKeys(const Json& object, const std::set<std::string>& allowed, const std::string& where) {
    if (!object.is_object()) Fail(where + " must be an object");
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!allowed.count(it.key())) Fail(where + ": unknown key \"" + it.key() + "\"");
}

template <int N>
glm::vec<N, float> ReadVec(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != N) Fail(where + " must be an array of " + std::to_string(N) + " numbers");
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) Fail(where + " must be an array of " + std::to_string(N) + " numbers");
        v[i] = j[i].get<float>();
    }
    return v;
}

std::vector<uint32_t> ReadIndices(const Json& j, const std::string& where) {
    if (!j.is_array()) Fail(where + " must be an array of vertex indices");
    std::vector<uint32_t> out;
    out.reserve(j.size());
    for (const auto& e : j) {
        if (!e.is_number_unsigned()) Fail(where + " must hold vertex indices (integers from 0)");
        out.push_back(e.get<uint32_t>());
    }
    return out;
}

} // namespace

SubMesh Mesh::GetSubMesh(size_t index) const {
    if (submeshes.empty()) return index == 0 ? SubMesh{0, static_cast<uint32_t>(indices.size())} : SubMesh{};
    return index < submeshes.size() ? submeshes[index] : SubMesh{};
}

int Mesh::BlendShapeIndex(std::string_view shapeName) const {
    for (size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == shapeName) return static_cast<int>(i);
    return -1;
}

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vec3(0));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The cross product's length is twice the face area, which weights big faces more.
        const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) {
        const float len = glm::length(n);
        n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
    }
}

Bounds Mesh::ComputeBounds() const {
    if (positions.empty()) return {};
    Bounds b{positions.front(), positions.front()};
    for (const Vec3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

std::string Mesh::Validate() const {
    const size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return "normals and positions differ in count";
    if (!colors.empty() && colors.size() != n) return "colors and positions differ in count";
    if (!uvs.empty() && uvs.size() != n) return "uvs and positions differ in count";
    if (indices.size() % 3 != 0) return "the index count is not a multiple of 3";
    for (uint32_t i : indices)
        if (i >= n) return "index " + std::to_string(i) + " is past the last vertex";
    for (const SubMesh& s : submeshes)
        if (s.indexCount % 3 != 0 || static_cast<size_t>(s.indexStart) + s.indexCount > indices.size())
            return "a submesh is not a whole range of triangles";
    std::set<std::string> names;
    for (const BlendShape& shape : blendShapes) {
        if (shape.name.empty()) return "a blend shape has no name";
        if (!names.insert(shape.name).second) return "two blend shapes are named \"" + shape.name + "\"";
        if (shape.deltaPositions.size() != n) return "blend shape \"" + shape.name + "\" does not cover every vertex";
        if (!shape.deltaNormals.empty() && shape.deltaNormals.size() != n)
            return "blend shape \"" + shape.name + "\" has normal deltas for some vertices only";
    }
    return {};
}

const std::vector<std::string>& Mesh::Extensions() {
    static const std::vector<std::string> ext{".mesh.json"};
    return ext;
}

std::shared_ptr<Mesh> Mesh::FromJson(const Json& json, const std::string& path) {
    CheckKeys(json, {"vertices", "indices", "submeshes", "blendShapes"}, "mesh");
    auto mesh = std::make_shared<Mesh>();
    mesh->path = path;
    const size_t slash = path.find_last_of('/');
    mesh->name = slash == std::string::npos ? path : path.substr(slash + 1);

    if (!json.contains("vertices") || !json["vertices"].is_array()) Fail("\"vertices\" must be an array");
    const Json& vertices = json["vertices"];
    const size_t n = vertices.size();
    size_t withNormal = 0, withUv = 0, withColor = 0;
    for (size_t i = 0; i < n; ++i) {
        const Json& v = vertices[i];
        const std::string where = "vertices[" + std::to_string(i) + "]";
        CheckKeys(v, {"p", "n", "uv", "c"}, where);
        if (!v.contains("p")) Fail(where + ": \"p\" (position) is required");
        mesh->positions.push_back(ReadVec<3>(v["p"], where + ".p"));
        if (v.contains("n")) {
            ++withNormal;
            mesh->normals.push_back(ReadVec<3>(v["n"], where + ".n"));
        }
        if (v.contains("uv")) {
            ++withUv;
            mesh->uvs.push_back(ReadVec<2>(v["uv"], where + ".uv"));
        }
        if (v.contains("c")) {
            ++withColor;
            const Json& c = v["c"];
            const Vec4 rgba = c.is_array() && c.size() == 3 ? Vec4(ReadVec<3>(c, where + ".c"), 1.0f) : ReadVec<4>(c, where + ".c");
            mesh->colors.emplace_back(rgba.x, rgba.y, rgba.z, rgba.w);
        }
    }
    auto allOrNone = [n](size_t count, const char* what) {
        if (count != 0 && count != n) Fail(std::string("\"") + what + "\" must be given for every vertex or for none");
    };
    allOrNone(withNormal, "n");
    allOrNone(withUv, "uv");
    allOrNone(withColor, "c");

    if (json.contains("indices") == json.contains("submeshes"))
        Fail("give the triangles as \"indices\" or as \"submeshes\" (one index array per material)");
    if (json.contains("indices")) {
        mesh->indices = ReadIndices(json["indices"], "indices");
    } else {
        const Json& subs = json["submeshes"];
        if (!subs.is_array() || subs.empty()) Fail("\"submeshes\" must be a non-empty array of index arrays");
        for (size_t s = 0; s < subs.size(); ++s) {
            const auto part = ReadIndices(subs[s], "submeshes[" + std::to_string(s) + "]");
            if (part.size() % 3 != 0) Fail("submeshes[" + std::to_string(s) + "]: the index count is not a multiple of 3");
            mesh->submeshes.push_back({static_cast<uint32_t>(mesh->indices.size()), static_cast<uint32_t>(part.size())});
            mesh->indices.insert(mesh->indices.end(), part.begin(), part.end());
        }
    }

    if (json.contains("blendShapes")) {
        const Json& shapes = json["blendShapes"];
        if (!shapes.is_array()) Fail("\"blendShapes\" must be an array");
        for (size_t s = 0; s < shapes.size(); ++s) {
            const Json& js = shapes[s];
            const std::string where = "blendShapes[" + std::to_string(s) + "]";
            CheckKeys(js, {"name", "deltas"}, where);
            if (!js.contains("name") || !js["name"].is_string()) Fail(where + ": \"name\" is required");
            BlendShape shape;
            shape.name = js["name"].get<std::string>();
            shape.deltaPositions.assign(n, Vec3(0));
            bool anyNormal = false;
            std::vector<Vec3> normalDeltas(n, Vec3(0));
            if (js.contains("deltas")) {
                if (!js["deltas"].is_array()) Fail(where + ": \"deltas\" must be an array");
                std::set<uint32_t> seen;
                for (const Json& d : js["deltas"]) {
                    CheckKeys(d, {"i", "p", "n"}, where + ".deltas");
                    if (!d.contains("i") || !d["i"].is_number_unsigned()) Fail(where + ": a delta needs its vertex \"i\"");
                    const uint32_t i = d["i"].get<uint32_t>();
                    if (i >= n) Fail(where + ": vertex " + std::to_string(i) + " is past the last vertex");
                    if (!seen.insert(i).second) Fail(where + ": vertex " + std::to_string(i) + " is listed twice");
                    if (d.contains("p")) shape.deltaPositions[i] = ReadVec<3>(d["p"], where + ".p");
                    if (d.contains("n")) {
                        normalDeltas[i] = ReadVec<3>(d["n"], where + ".n");
                        anyNormal = true;
                    }
                }
            }
            if (anyNormal) shape.deltaNormals = std::move(normalDeltas);
            mesh->blendShapes.push_back(std::move(shape));
        }
    }

    if (mesh->normals.empty()) mesh->RecalculateNormals();
    if (const std::string problem = mesh->Validate(); !problem.empty()) Fail(problem);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    return LoadJsonAsset<Mesh>(file, [&](const Json& json) { return FromJson(json, path); });
}

} // namespace mp
