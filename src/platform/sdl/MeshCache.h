// Meshes on the GPU: one vertex array per shared mesh, one per blend-shape renderer (uploaded again only
// when its deformed copy changes), and the vertex layout every mesh draw uses.
#pragma once
#include "engine/render/Mesh.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace mp {

class SkinnedMeshRenderer;

// Attribute locations shared by the mesh shader and every vertex array.
enum MeshAttribute : unsigned { kAttrPosition = 0, kAttrNormal = 1, kAttrColor = 2, kAttrUv = 3, kAttrModel = 4 };

struct GpuVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};

// Vertex array (attributes 0..3 from the vertex buffer; 4..7, the per-instance model matrix, set per draw).
struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    std::vector<SubMesh> submeshes;
    Bounds bounds;
    // Far forms of a shared mesh (MeshLod.h), built on the first draw that can use one.
    const Mesh* source = nullptr;  // the shared mesh, set by each MeshCache::Get (alive for that frame)
    bool formsBuilt = false;
    std::vector<float> formCells;
    std::vector<std::unique_ptr<GpuMesh>> forms;
    GpuMesh() = default;
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;
    ~GpuMesh();
    SubMesh Part(size_t index) const { return index < submeshes.size() ? submeshes[index] : SubMesh{}; }
};

// Converts a mesh's vertices (optionally moved by `model`, normals by its inverse transpose).
void AppendVertices(const Mesh& mesh, std::vector<GpuVertex>& out);
// Appends the triangles of one submesh, moved into world space, with only the vertices they use.
void AppendSubMesh(const Mesh& mesh, const SubMesh& part, const Mat4& model, std::vector<GpuVertex>& vertices,
                   std::vector<uint32_t>& indices);
// Fills a GpuMesh's buffers (creating them on the first call).
void UploadGpuMesh(GpuMesh& gpu, const std::vector<GpuVertex>& vertices, const std::vector<uint32_t>& indices,
                   bool dynamic);
// Points the per-instance matrix attributes of the bound vertex array at `buffer` + `offset`.
void BindInstanceMatrices(unsigned buffer, size_t offset);

class MeshCache {
public:
    // The shared mesh's buffers, uploaded on the first ask. Meshes are taken as fixed once drawn: a mesh
    // that changes is a new mesh object.
    GpuMesh* Get(const std::shared_ptr<Mesh>& mesh);
    // The buffers of a blend-shape renderer's deformed copy (or its mesh while every weight is 0).
    GpuMesh* GetDeformed(SkinnedMeshRenderer& renderer);
    // Which form of a mesh from Get to draw where one pixel is `pixel` world units and the mesh is scaled
    // by `scale` (MeshLod.h): 0 for the mesh itself, builds the far forms on the first ask that can use one.
    // Blend-shape copies have none.
    int FormFor(GpuMesh& gpu, float scale, float pixel);
    static const GpuMesh& Form(const GpuMesh& gpu, int form) { return form == 0 ? gpu : *gpu.forms[static_cast<size_t>(form) - 1]; }
    // Frees the buffers of meshes and renderers that are gone.
    void Sweep();
    size_t Size() const { return m_shared.size() + m_deformed.size(); }
    int Uploads() const { return m_uploads; }

private:
    struct SharedEntry {
        std::weak_ptr<Mesh> mesh;
        std::unique_ptr<GpuMesh> gpu;
    };
    struct DeformedEntry {
        Ref<SkinnedMeshRenderer> renderer;
        const Mesh* source = nullptr;
        uint64_t version = ~0ull;
        std::unique_ptr<GpuMesh> gpu;
    };
    std::unordered_map<const Mesh*, SharedEntry> m_shared;
    std::unordered_map<const SkinnedMeshRenderer*, DeformedEntry> m_deformed;
    int m_uploads = 0;
};

} // namespace mp
