// Mesh uploads, the shared vertex layout, and the cache of GPU meshes.
#include "platform/sdl/MeshCache.h"

#include "engine/render/MeshLod.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

namespace mp {
namespace {
// Turns meshes into interleaved GpuVertex arrays and keeps their GL buffers from one frame to the
// next. Get serves shared meshes, uploaded once per living mesh; GetDeformed serves skinned ones
// and refills their buffers when the deformation changes. Both go through AppendVertices and
// UploadGpuMesh, and FormFor adds coarser forms to a GpuMesh on demand. AppendSubMesh works apart
// from the cache, baking a model matrix into vertices that the caller collects. Dropping an entry
// deletes its GL objects, so a context must be current for that as well as for uploads.
uint8_t Unorm(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// `model` and `normalMatrix` are given together or both null. Attribute arrays may be shorter than
// the positions: missing normals point up, missing colours are white and missing uvs are zero.
GpuVertex MakeVertex(const Mesh& mesh, size_t i, const Mat4* model, const Mat3* normalMatrix) {
    GpuVertex v{};
    Vec3 p = mesh.positions[i];
    Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
    if (model) {
        p = Vec3(*model * Vec4(p, 1));
        const Vec3 m = *normalMatrix * n;
        const float len = glm::length(m);
        // A zero or NaN length fails the comparison, so a collapsed normal becomes up instead of
        // being divided into NaNs.
        n = len > 1e-12f ? m / len : Vec3(0, 1, 0);
    }
    v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
    const Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::White();
    // Bytes that the normalised colour attribute reads back as 0 to 1. Values are clamped, then
    // rounded: 0.5 becomes 128, 1.2 becomes 255.
    v.color[0] = Unorm(c.r), v.color[1] = Unorm(c.g), v.color[2] = Unorm(c.b), v.color[3] = Unorm(c.a);
    const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0);
    v.uv[0] = uv.x, v.uv[1] = uv.y;
    return v;
}
} // namespace

// Zero handles are skipped, so a mesh that was never uploaded makes no GL call.
GpuMesh::~GpuMesh() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
}

// Appends without touching indices. The mesh's own indices fit the result only if `out` was empty,
// as it is for the callers here.
void AppendVertices(const Mesh& mesh, std::vector<GpuVertex>& out) {
    out.reserve(out.size() + mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) out.push_back(MakeVertex(mesh, i, nullptr, nullptr));
}

void AppendSubMesh(const Mesh& mesh, const SubMesh& part, const Mat4& model, std::vector<GpuVertex>& vertices,
                   std::vector<uint32_t>& indices) {
    // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
    // halves a normal's x before it is normalised. Computed once for all the vertices of the part.
    const Mat3 normalMatrix = glm::transpose(glm::inverse(Mat3(model)));
    // Whole meshes (the usual case) need no remapping.
    const bool whole = part.indexStart == 0 && part.indexCount == mesh.indices.size();
    // Vertices of earlier calls stay in front, so indices are shifted: with 100 already there,
    // mesh index 3 becomes 103.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    if (whole) {
        for (size_t i = 0; i < mesh.positions.size(); ++i) vertices.push_back(MakeVertex(mesh, i, &model, &normalMatrix));
        for (uint32_t k = 0; k < part.indexCount; ++k) indices.push_back(base + mesh.indices[k]);
        return;
    }
    // Copies only the vertices the part uses, each once; ~0u marks those not copied yet. With 100
    // vertices present, indices 7, 9, 7 append two vertices and yield 100, 101, 100.
    std::vector<uint32_t> remap(mesh.positions.size(), ~0u);
    for (uint32_t k = part.indexStart; k < part.indexStart + part.indexCount && k < mesh.indices.size(); ++k) {
        const uint32_t i = mesh.indices[k];
        if (remap[i] == ~0u) {
            remap[i] = static_cast<uint32_t>(vertices.size());
            vertices.push_back(MakeVertex(mesh, i, &model, &normalMatrix));
        }
        indices.push_back(remap[i]);
    }
}

void UploadGpuMesh(GpuMesh& gpu, const std::vector<GpuVertex>& vertices, const std::vector<uint32_t>& indices,
                   bool dynamic) {
    const GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // The first upload records the layout in the vertex array. The element buffer binding is part
    // of that state, while the array buffer binding is not, which is why the other branch rebinds
    // only the vbo.
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        const GLsizei stride = sizeof(GpuVertex);
        glEnableVertexAttribArray(kAttrPosition);
        glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
        glEnableVertexAttribArray(kAttrNormal);
        glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
        glEnableVertexAttribArray(kAttrColor);
        glVertexAttribPointer(kAttrColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
        glEnableVertexAttribArray(kAttrUv);
        glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
    } else {
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    }
    // Replaces the whole storage, so sizes may change between uploads; the attribute pointers
    // refer to the buffer's name and stay valid.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)), vertices.data(), usage);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(), usage);
    // Unbound so that a later element buffer binding cannot alter this mesh's vertex array.
    glBindVertexArray(0);
    gpu.vertexCount = static_cast<uint32_t>(vertices.size());
    gpu.indexCount = static_cast<uint32_t>(indices.size());
}

// Writes into the vertex array the caller has bound. A matrix attribute takes four locations, one
// per column: offset 128 puts the columns at 128, 144, 160 and 176. Divisor 1 steps to the next
// matrix per instance, not per vertex.
void BindInstanceMatrices(unsigned buffer, size_t offset) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (unsigned c = 0; c < 4; ++c) {
        const unsigned location = kAttrModel + c;
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(offset + c * sizeof(Vec4)));
        glVertexAttribDivisor(location, 1);
    }
}

// Contents are read at the first request only; editing the same mesh in place later does not reach
// the GPU. The cache owns the result, which stays at its address as the map grows and lasts until
// its entry is erased.
GpuMesh* MeshCache::Get(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->positions.empty() || mesh->indices.empty()) return nullptr;
    auto it = m_shared.find(mesh.get());
    // Same address but another (new) mesh: the old one died and its slot was reused. (Comparing the
    // owners needs no lock of the weak pointer.)
    if (it != m_shared.end() && (it->second.mesh.owner_before(mesh) || mesh.owner_before(it->second.mesh))) {
        m_shared.erase(it);
        it = m_shared.end();
    }
    if (it != m_shared.end()) {
        it->second.gpu->source = mesh.get();
        return it->second.gpu.get();
    }
    SharedEntry entry;
    entry.mesh = mesh;
    entry.gpu = std::make_unique<GpuMesh>();
    std::vector<GpuVertex> vertices;
    AppendVertices(*mesh, vertices);
    UploadGpuMesh(*entry.gpu, vertices, mesh->indices, false);
    entry.gpu->submeshes.clear();
    for (size_t s = 0; s < mesh->SubMeshCount(); ++s) entry.gpu->submeshes.push_back(mesh->GetSubMesh(s));
    entry.gpu->bounds = mesh->ComputeBounds();
    // FormFor builds the coarser forms from this pointer, so the mesh must still be alive when it
    // is called.
    entry.gpu->source = mesh.get();
    ++m_uploads;
    return m_shared.emplace(mesh.get(), std::move(entry)).first->second.gpu.get();
}

GpuMesh* MeshCache::GetDeformed(SkinnedMeshRenderer& renderer) {
    const Mesh* mesh = renderer.DeformedMesh();
    if (!mesh || mesh->positions.empty() || mesh->indices.empty()) return nullptr;
    auto it = m_deformed.find(&renderer);
    // A new renderer can sit at a dead one's address. The stored Ref then no longer leads to it,
    // and the stale entry is dropped.
    if (it != m_deformed.end() && it->second.renderer.Get() != &renderer) {
        m_deformed.erase(it);
        it = m_deformed.end();
    }
    if (it == m_deformed.end()) {
        DeformedEntry entry;
        entry.renderer = Ref<SkinnedMeshRenderer>(&renderer);
        entry.gpu = std::make_unique<GpuMesh>();
        it = m_deformed.emplace(&renderer, std::move(entry)).first;
    }
    DeformedEntry& e = it->second;
    // Several requests for the same pose share one upload; a different mesh object or a new
    // version refills the existing buffers.
    if (e.source != mesh || e.version != renderer.DeformVersion()) {
        std::vector<GpuVertex> vertices;
        AppendVertices(*mesh, vertices);
        UploadGpuMesh(*e.gpu, vertices, mesh->indices, true);
        e.gpu->submeshes.clear();
        for (size_t s = 0; s < mesh->SubMeshCount(); ++s) e.gpu->submeshes.push_back(mesh->GetSubMesh(s));
        e.gpu->bounds = mesh->ComputeBounds();
        e.source = mesh;
        e.version = renderer.DeformVersion();
        ++m_uploads;
    }
    return e.gpu.get();
}

// Returns 0 while no coarser form is built, also for a missing source or a pixel size that is
// zero, negative or NaN.
int MeshCache::FormFor(GpuMesh& gpu, float scale, float pixel) {
    if (!gpu.source || !(pixel > 0)) return 0;
    if (!gpu.formsBuilt) {
        // Not built until the finest far form would do somewhere.
        const Vec3 size = gpu.bounds.Size();
        // With a longest side of 2, scale 3 and pixel 0.1, forms are built only if
        // kFinestFormShare of 6 is at most 0.1. Returning before the flag is set lets a later call
        // try again.
        if (std::max({size.x, size.y, size.z}) * kFinestFormShare * scale > pixel) return 0;
        for (MeshLevel& level : BuildMeshLevels(*gpu.source)) {
            auto form = std::make_unique<GpuMesh>();
            std::vector<GpuVertex> vertices;
            AppendVertices(level.mesh, vertices);
            UploadGpuMesh(*form, vertices, level.mesh.indices, false);
            for (size_t s = 0; s < level.mesh.SubMeshCount(); ++s) form->submeshes.push_back(level.mesh.GetSubMesh(s));
            form->bounds = gpu.bounds;
            // formCells and forms grow together, so one index means the same level in both.
            gpu.formCells.push_back(level.cell);
            gpu.forms.push_back(std::move(form));
            ++m_uploads;
        }
        // Set even when no level came back, so such a mesh is not simplified again on each call.
        gpu.formsBuilt = true;
    }
    return PickMeshLevel(gpu.formCells, scale, pixel);
}

// Pointers handed out for the erased entries dangle afterwards, so nothing still to be drawn may
// hold one.
void MeshCache::Sweep() {
    std::erase_if(m_shared, [](const auto& kv) { return kv.second.mesh.expired(); });
    std::erase_if(m_deformed, [](const auto& kv) { return !kv.second.renderer; });
}

} // namespace mp
