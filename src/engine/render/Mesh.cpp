// Mesh helpers (normals, bounds, checks) and reading mesh files.
#include "engine/render/Mesh.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonText.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>

namespace mp {

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Also proves that the value is an object, which the contains() and [] calls after it depend on.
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
        // The type is tested before the conversion so that the error can name the place. It also
        // turns away booleans, which get<float>() would convert.
        if (!j[i].is_number()) Fail(where + " must be an array of " + std::to_string(N) + " numbers");
        if (!IsSaneNumber(j[i])) Fail(where + " is out of range: " + j[i].dump());
        v[i] = j[i].get<float>();
    }
    return v;
}

// Negative and fractional numbers are refused here. Whether an index has a vertex is left to
// Validate(), which FromJson() runs at the end.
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

// A mesh without submeshes acts as one that spans all indices: with 36 indices, slot 0 gives {0,
// 36}. Any index past the last submesh gives a default SubMesh instead of failing.
SubMesh Mesh::GetSubMesh(size_t index) const {
    if (submeshes.empty()) return index == 0 ? SubMesh{0, static_cast<uint32_t>(indices.size())} : SubMesh{};
    return index < submeshes.size() ? submeshes[index] : SubMesh{};
}

int Mesh::BlendShapeIndex(std::string_view shapeName) const {
    for (size_t i = 0; i < blendShapes.size(); ++i)
        if (blendShapes[i].name == shapeName) return static_cast<int>(i);
    return -1;
}

// Sums the face normals at each vertex, then normalises. Faces that share a vertex therefore blend
// smoothly there, while a hard edge needs the vertex repeated for each face. Replaces whatever
// normals the mesh had.
void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vec3(0));
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Needed because both FromJson() and FromBinary() call this before Validate() has checked
        // the indices.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // The cross product's length is twice the face area, which weights big faces more.
        const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) {
        const float len = glm::length(n);
        // A vertex that no triangle uses, or that only has faces without area, sums to about zero.
        // It gets an upward normal, since dividing by that length would give NaN.
        n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
    }
}

// Grows from the first vertex instead of from zero, so a mesh far from the origin does not get a
// box that reaches back to it. Blend shape deltas are not counted in.
Bounds Mesh::ComputeBounds() const {
    if (positions.empty()) return {};
    Bounds b{positions.front(), positions.front()};
    for (const Vec3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// Returns the first problem found, or an empty string when there is none. The optional vertex
// arrays must be either empty or as long as positions, as they are matched by index. Only counts,
// ranges and names are looked at, not the values of the floats.
std::string Mesh::Validate() const {
    const size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return "normals and positions differ in count";
    if (!colors.empty() && colors.size() != n) return "colors and positions differ in count";
    if (!uvs.empty() && uvs.size() != n) return "uvs and positions differ in count";
    if (indices.size() % 3 != 0) return "the index count is not a multiple of 3";
    for (uint32_t i : indices)
        if (i >= n) return "index " + std::to_string(i) + " is past the last vertex";
    // With a 64-bit size_t the cast keeps the sum from wrapping: a start of 4294967295 plus 3
    // would come out as 2 in 32 bits and pass. Submeshes may overlap or leave indices unused;
    // neither is checked.
    for (const SubMesh& s : submeshes)
        if (s.indexCount % 3 != 0 || static_cast<size_t>(s.indexStart) + s.indexCount > indices.size())
            return "a submesh is not a whole range of triangles";
    std::set<std::string> names;
    for (const BlendShape& shape : blendShapes) {
        if (shape.name.empty()) return "a blend shape has no name";
        // BlendShapeIndex() returns the first match, so a second shape of the same name could not
        // be found by name.
        if (!names.insert(shape.name).second) return "two blend shapes are named \"" + shape.name + "\"";
        if (shape.deltaPositions.size() != n) return "blend shape \"" + shape.name + "\" does not cover every vertex";
        if (!shape.deltaNormals.empty() && shape.deltaNormals.size() != n)
            return "blend shape \"" + shape.name + "\" has normal deltas for some vertices only";
    }
    return {};
}

const std::vector<std::string>& Mesh::Extensions() {
    // The binary form alone where a package ships only that (the browser's, to keep its download small).
    static const std::vector<std::string> ext{".mesh.json", ".mesh.bin"};
    return ext;
}

// Throws on the first problem through Fail(). Vertices are read first because their count `n`
// sizes the blend shape arrays and bounds the delta indices.
std::shared_ptr<Mesh> Mesh::FromJson(const Json& json, const std::string& path) {
    CheckKeys(json, {"vertices", "indices", "submeshes", "blendShapes"}, "mesh");
    auto mesh = std::make_shared<Mesh>();
    mesh->path = path;
    const size_t slash = path.find_last_of('/');
    mesh->name = slash == std::string::npos ? path : path.substr(slash + 1);

    if (!json.contains("vertices") || !json["vertices"].is_array()) Fail("\"vertices\" must be an array");
    const Json& vertices = json["vertices"];
    const size_t n = vertices.size();
    // The optional attributes are pushed only where given, so a gap would shift the later ones.
    // With uv on vertices 0 and 2 of three, uvs[1] would belong to vertex 2; the count of 2
    // against 3 exposes that after the loop.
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
            // Three numbers get alpha 1. Everything else goes to ReadVec<4>, which also reports
            // values that are no array or have the wrong length.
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

    // The two answers are equal when both keys are present or both are missing, and either case is
    // an error.
    if (json.contains("indices") == json.contains("submeshes"))
        Fail("give the triangles as \"indices\" or as \"submeshes\" (one index array per material)");
    if (json.contains("indices")) {
        mesh->indices = ReadIndices(json["indices"], "indices");
    } else {
        const Json& subs = json["submeshes"];
        if (!subs.is_array() || subs.empty()) Fail("\"submeshes\" must be a non-empty array of index arrays");
        for (size_t s = 0; s < subs.size(); ++s) {
            const auto part = ReadIndices(subs[s], "submeshes[" + std::to_string(s) + "]");
            // Checked for each part, since parts of 4 and 5 indices would add up to 9 and pass a
            // check of the total alone.
            if (part.size() % 3 != 0) Fail("submeshes[" + std::to_string(s) + "]: the index count is not a multiple of 3");
            // The start must be taken before the part is appended. Parts of 6 and 3 indices become
            // {0, 6} and {6, 3}. The indices themselves are not shifted, as all submeshes share
            // one vertex array.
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
            // The file lists only the vertices that move, while the mesh keeps one delta for every
            // vertex. Those not listed stay at zero.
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
                    // Has to come before the writes below, which use `i` as an unchecked
                    // subscript.
                    if (i >= n) Fail(where + ": vertex " + std::to_string(i) + " is past the last vertex");
                    // Without this a repeated vertex would silently replace its earlier delta.
                    if (!seen.insert(i).second) Fail(where + ": vertex " + std::to_string(i) + " is listed twice");
                    if (d.contains("p")) shape.deltaPositions[i] = ReadVec<3>(d["p"], where + ".p");
                    if (d.contains("n")) {
                        normalDeltas[i] = ReadVec<3>(d["n"], where + ".n");
                        anyNormal = true;
                    }
                }
            }
            // An empty deltaNormals means the shape has no normal deltas. Validate() and
            // ToBinary() read it that way, so an array of zeros is not stored when no delta gave
            // "n".
            if (anyNormal) shape.deltaNormals = std::move(normalDeltas);
            mesh->blendShapes.push_back(std::move(shape));
        }
    }

    // Must wait until the indices are read, as the normals come from the triangles. Validate()
    // then sees the finished arrays.
    if (mesh->normals.empty()) mesh->RecalculateNormals();
    if (const std::string problem = mesh->Validate(); !problem.empty()) Fail(problem);
    return mesh;
}

namespace {

// Eight bytes with no terminating zero, so sizeof is the exact length written and compared. If the
// layout changes, these bytes must change too, or files in the old layout would pass the check in
// FromBinary().
constexpr char kBinaryMagic[8] = {'M', 'P', 'M', 'E', 'S', 'H', '0', '1'};
// These bits are stored in the files, so their values must stay as they are. A mesh with normals
// and uvs but no colors has flags 1 + 4 = 5.
enum : uint32_t { kHasNormals = 1, kHasColors = 2, kHasUvs = 4 };

// Copies the value's bytes as they lie in memory, in the machine's own byte order. It suits plain
// values only, not types that hold pointers.
template <class T>
void Put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
// Writes no count of its own; the reader takes the length from the header or from a flag.
template <class T>
void PutArray(std::string& out, const std::vector<T>& values) {
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// Reads fixed-size values off the front of the bytes; every read is checked against what is left.
class BinaryReader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit BinaryReader(const std::string& bytes) : m_bytes(bytes) {}
    template <class T>
    bool Get(T& value) {
        // m_at never passes the size, so the subtraction cannot wrap. On failure neither the value
        // nor the position changes.
        if (m_bytes.size() - m_at < sizeof value) return false;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    template <class T>
    bool GetArray(std::vector<T>& values, size_t count) {
        // Dividing avoids the overflow that count * sizeof(T) could have. It also bounds the
        // resize by the bytes present: with 24 bytes left and 12-byte elements, a count of 3 is
        // refused before any memory is requested.
        if (count > (m_bytes.size() - m_at) / sizeof(T)) return false;
        values.resize(count);
        // An empty array has no storage to copy into (its data() may be null).
        if (count > 0) std::memcpy(values.data(), m_bytes.data() + m_at, count * sizeof(T));
        m_at += count * sizeof(T);
        return true;
    }
    bool GetString(std::string& s, size_t count) {
        if (count > m_bytes.size() - m_at) return false;
        s.assign(m_bytes, m_at, count);
        m_at += count;
        return true;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

// Vectors and colours here are floats only.
template <class V>
bool AllFinite(const std::vector<V>& values) {
    // Checks only that the size is a whole number of floats. A type with members of another kind
    // could pass and be misread.
    static_assert(sizeof(V) % sizeof(float) == 0);
    const size_t count = values.size() * (sizeof(V) / sizeof(float));
    for (size_t i = 0; i < count; ++i) {
        float f;
        // memcpy reads the float without accessing the vector or colour through a pointer of
        // another type.
        std::memcpy(&f, reinterpret_cast<const char*>(values.data()) + i * sizeof(float), sizeof f);
        if (!std::isfinite(f)) return false;
    }
    return true;
}

} // namespace

// The order of the writes is the file format, and FromBinary() must read in the same order. After
// the 8-byte magic come five 32-bit values, so positions start at byte 28. Empty attributes add no
// bytes and are marked by their missing flag. Path and name are not stored, as the reader derives
// them from its own argument, and the mesh is not validated here.
std::string Mesh::ToBinary(const Mesh& mesh) {
    std::string out(kBinaryMagic, sizeof kBinaryMagic);
    const uint32_t flags = (mesh.normals.empty() ? 0u : kHasNormals) | (mesh.colors.empty() ? 0u : kHasColors) |
                           (mesh.uvs.empty() ? 0u : kHasUvs);
    Put(out, flags);
    Put(out, static_cast<uint32_t>(mesh.positions.size()));
    Put(out, static_cast<uint32_t>(mesh.indices.size()));
    Put(out, static_cast<uint32_t>(mesh.submeshes.size()));
    Put(out, static_cast<uint32_t>(mesh.blendShapes.size()));
    PutArray(out, mesh.positions);
    PutArray(out, mesh.normals);
    PutArray(out, mesh.colors);
    PutArray(out, mesh.uvs);
    PutArray(out, mesh.indices);
    for (const SubMesh& sub : mesh.submeshes) {
        // Written field by field, so the format does not depend on the layout of SubMesh.
        Put(out, sub.indexStart);
        Put(out, sub.indexCount);
    }
    for (const BlendShape& shape : mesh.blendShapes) {
        // The length goes first, as the name is stored without a terminator.
        Put(out, static_cast<uint32_t>(shape.name.size()));
        out += shape.name;
        // Tells the reader whether normal deltas follow the position deltas for this shape.
        Put(out, static_cast<uint32_t>(shape.deltaNormals.empty() ? 0 : 1));
        PutArray(out, shape.deltaPositions);
        PutArray(out, shape.deltaNormals);
    }
    return out;
}

// Reports problems through `error` and a null result, where FromJson() throws. LoadFromFile() can
// therefore fall back to the JSON without catching anything.
std::shared_ptr<Mesh> Mesh::FromBinary(const std::string& bytes, const std::string& path, std::string& error) {
    BinaryReader in(bytes);
    char magic[sizeof kBinaryMagic];
    uint32_t flags = 0, vertices = 0, indices = 0, submeshes = 0, shapes = 0;
    if (!in.Get(magic) || std::memcmp(magic, kBinaryMagic, sizeof magic) != 0) {
        error = "not a mesh of this build's binary form";
        return nullptr;
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->path = path;
    const size_t slash = path.find_last_of('/');
    mesh->name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The && chain runs left to right, so each count is known before the array that needs it, and
    // the first short read stops the rest. An attribute without its flag is read with count 0 and
    // stays empty.
    bool ok = in.Get(flags) && in.Get(vertices) && in.Get(indices) && in.Get(submeshes) && in.Get(shapes) &&
              in.GetArray(mesh->positions, vertices) && in.GetArray(mesh->normals, flags & kHasNormals ? vertices : 0) &&
              in.GetArray(mesh->colors, flags & kHasColors ? vertices : 0) && in.GetArray(mesh->uvs, flags & kHasUvs ? vertices : 0) &&
              in.GetArray(mesh->indices, indices);
    // Testing `ok` ends the loop at the first short read, so a huge count in a damaged header does
    // not keep it running. The entry pushed after a failed read does no harm, because the whole
    // mesh is dropped below.
    for (uint32_t i = 0; ok && i < submeshes; ++i) {
        SubMesh sub;
        ok = in.Get(sub.indexStart) && in.Get(sub.indexCount);
        mesh->submeshes.push_back(sub);
    }
    for (uint32_t i = 0; ok && i < shapes; ++i) {
        BlendShape shape;
        uint32_t nameLength = 0, withNormals = 0;
        ok = in.Get(nameLength) && in.GetString(shape.name, nameLength) && in.Get(withNormals) &&
             in.GetArray(shape.deltaPositions, vertices) && in.GetArray(shape.deltaNormals, withNormals ? vertices : 0);
        mesh->blendShapes.push_back(std::move(shape));
    }
    // Leftover bytes are an error as well, since they mean that the counts and the content
    // disagree.
    if (!ok || !in.AtEnd()) {
        error = "the binary mesh is cut short or has bytes past its end";
        return nullptr;
    }
    // The JSON reader checks each number as it converts it, but here raw bytes were copied. A NaN
    // or infinity would also get through Validate(), so it must be caught at this point.
    bool finite = AllFinite(mesh->positions) && AllFinite(mesh->normals) && AllFinite(mesh->colors) && AllFinite(mesh->uvs);
    for (const BlendShape& shape : mesh->blendShapes) finite = finite && AllFinite(shape.deltaPositions) && AllFinite(shape.deltaNormals);
    if (!finite) {
        error = "the binary mesh holds a number that is not finite";
        return nullptr;
    }
    if (mesh->normals.empty()) mesh->RecalculateNormals();
    if (std::string problem = mesh->Validate(); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    return mesh;
}

// Only the last extension is replaced, so ".mesh" stays in the name. The argument itself is left
// unchanged.
std::filesystem::path Mesh::BinaryBeside(const std::filesystem::path& jsonFile) {
    std::filesystem::path bin = jsonFile;
    return bin.replace_extension(".bin");  // "x.mesh.json" -> "x.mesh.bin"
}

namespace {

// Null with `error` set (empty when the file cannot be read).
std::shared_ptr<Mesh> ReadBinaryFile(const std::filesystem::path& bin, const std::string& path, std::string& error) {
    std::ifstream in(bin, std::ios::binary);
    std::string bytes;
    if (in) {
        in.seekg(0, std::ios::end);
        // tellg() gives -1 on failure, which would turn into an enormous size when cast. The clamp
        // makes it 0.
        bytes.resize(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Covers a file that did not open and a read that came up short, as both leave the stream
    // failed. `error` is not touched here, and the callers take its emptiness as "cannot be read".
    if (!in) return nullptr;
    return Mesh::FromBinary(bytes, path, error);
}

} // namespace

std::shared_ptr<Mesh> Mesh::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    std::string error;
    // extension() returns only the last part, so "x.mesh.bin" gives ".bin" and "x.mesh.json" gives
    // ".json".
    if (file.extension() == ".bin") {  // no JSON to fall back to
        if (auto mesh = ReadBinaryFile(file, path, error)) return mesh;
        Log::Error(file.string() + ": " + (error.empty() ? "cannot be read" : error));
        return nullptr;
    }
    // The build writes a binary copy beside each mesh it makes; a JSON edited after it wins.
    const std::filesystem::path bin = BinaryBeside(file);
    // The overloads with an error code do not throw. A missing binary is an ordinary case and
    // leads to the JSON without a warning.
    std::error_code ec, jsonEc;
    const auto binTime = std::filesystem::last_write_time(bin, ec);
    const auto jsonTime = std::filesystem::last_write_time(file, jsonEc);
    // Equal times count as up to date, so a pair written within one tick of the file clock still
    // uses the binary. If either time cannot be read, the JSON is used.
    if (!ec && !jsonEc && binTime >= jsonTime) {
        if (auto mesh = ReadBinaryFile(bin, path, error)) return mesh;
        Log::Warning(bin.string() + ": " + (error.empty() ? "cannot be read" : error) + "; reading the JSON instead");
    }
    // FromJson() gets the asset path, not the file's, because the mesh's path and name are taken
    // from it.
    return LoadJsonAsset<Mesh>(file, [&](const Json& json) { return FromJson(json, path); });
}

} // namespace mp
