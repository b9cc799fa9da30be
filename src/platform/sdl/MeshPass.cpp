// Static batching, instanced drawing and blended mesh parts.
#include "platform/sdl/MeshPass.h"

#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "platform/sdl/RenderContext.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace mp {
namespace {
// Prepare sorts the frame's renderers into two routes: those unchanged for long enough have their
// opaque parts merged into world-space chunks, and the other parts go to the m_opaque or m_blended
// item lists. The draw methods read those lists, the chunks and the blended matrix buffer, so
// Prepare has to run before them in a frame. DrawOpaque culls for one camera, draws the chunks,
// then draws the remaining opaque parts as instanced groups. CollectBlended hands out indices into
// m_blended, which DrawBlended later uses for both the item and its matrix.
bool Opaque(ShaderKind kind) { return kind == ShaderKind::Lit || kind == ShaderKind::Unlit; }

// Packs x into the high 32 bits and z into the low 32. The unsigned cast stops a negative z from
// sign-extending over x: (1, -1) gives 0x00000001FFFFFFFF.
int64_t CellKey(int x, int z) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(z); }

// Floor, not truncation, so cells keep the same width across the origin: with size 4, -0.5 falls
// in cell -1 and 0.5 in cell 0.
int CellOf(float v, float size) { return static_cast<int>(std::floor(v / size)); }

// World units per pixel at the part of `b` nearest the camera (0 when some of it is at or behind the eye).
float PixelAt(const CameraView& view, const Bounds& b) {
    const float rows = static_cast<float>(view.viewport[3]);
    const float focal = std::abs(view.projection[1][1]);
    if (rows <= 0 || focal <= 0) return 0;
    float w = 1;  // orthographic: the same everywhere
    if (view.projection[2][3] != 0) {
        // The clip-space w of the centre is its depth. Taking off half the box's diagonal gives a
        // depth no part of the box is nearer than, so the result never overstates the pixel size.
        w = (view.viewProjection * Vec4(b.Center(), 1)).w - glm::length(b.Size()) * 0.5f * std::abs(view.projection[2][3]);
        if (w <= 0) return 0;
    }
    // The view is 2 * w / focal units high at that depth. With focal 1, 1000 rows and w 50, a
    // pixel covers 0.1 units.
    return 2 * w / (focal * rows);
}

// The first three columns are the transformed axes, so the longest one is the largest scale.
// Comparing squared lengths leaves a single square root.
float LargestScale(const Mat4& m) {
    return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])), glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

void UploadMatrices(unsigned& buffer, const std::vector<Mat4>& matrices) {
    if (!buffer) glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Allocating new storage with no data lets the driver leave the old contents to draws that
    // still read them, instead of waiting for those draws to finish.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(matrices.size() * sizeof(Mat4)), nullptr, GL_STREAM_DRAW);
    if (!matrices.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(matrices.size() * sizeof(Mat4)), matrices.data());
}
} // namespace

MeshPass::MeshPass(RenderContext& context) : m_context(context) {}

// A zero name means the buffer was never created. The GL context must still be current here.
MeshPass::~MeshPass() {
    if (m_opaqueInstances) glDeleteBuffers(1, &m_opaqueInstances);
    if (m_blendedInstances) glDeleteBuffers(1, &m_blendedInstances);
}

size_t MeshPass::StaticRendererCount() const {
    size_t n = 0;
    for (const auto& [r, t] : m_tracked) n += t.isStatic ? 1 : 0;
    return n;
}

void MeshPass::Prepare(const FrameScene& scene) {
    ++m_frame;
    m_opaque.clear();
    m_blended.clear();
    m_casters.clear();
    m_staticChanged = false;

    for (Renderer* r : scene.renderers) {
        const auto& materials = r->DrawMaterials();
        if (!r->mesh || materials.empty()) continue;
        // Skinned renderers take the deformed copy and are never tracked below, so they can't
        // enter a static batch, whose vertices are copied once.
        const bool skinned = &r->Type() == &TypeOf<SkinnedMeshRenderer>();
        GpuMesh* gpu = skinned ? m_context.meshes.GetDeformed(static_cast<SkinnedMeshRenderer&>(*r)) : m_context.meshes.Get(r->mesh);
        if (!gpu) continue;
        const Mat4& model = r->GetTransform().LocalToWorld();
        const Bounds world = TransformBounds(gpu->bounds, model);
        const int layer = r->Owner().Layer();
        const bool isStatic = !skinned && Track(*r, world).isStatic;
        if (r->castShadow) m_casters.push_back({gpu->bounds, model, world, layer, isStatic});
        // Submeshes without a material, and materials without a submesh, are ignored.
        const size_t parts = std::min(gpu->submeshes.size(), materials.size());
        for (size_t s = 0; s < parts; ++s) {
            Material* m = materials[s].get();
            if (!m || gpu->submeshes[s].indexCount == 0) continue;
            const bool opaque = Opaque(m->shader);
            if (opaque && isStatic) continue;  // drawn by its static batch
            (opaque ? m_opaque : m_blended).push_back({gpu, static_cast<uint32_t>(s), m, model, world, layer});
        }
    }

    // Renderers not seen this frame are gone, disabled or inactive.
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        // A renderer without a mesh or materials was skipped before Track, so it leaves here too.
        // Leave must run before the erase, because the entry holds the keys of its chunks.
        if (it->second.seen != m_frame) {
            Leave(it->first, it->second);
            it = m_tracked.erase(it);
        } else {
            ++it;
        }
    }
    // This must follow the loop above: rebuilding reads through the members' renderer pointers,
    // and by now the unseen ones have been removed.
    RebuildChunks();
    if (m_staticChanged) {
        RebuildGround();
        ++m_staticGeneration;
    }

    // Puts items that can share an instanced draw next to each other, with equal materials
    // together so that fewer switches are needed. DrawOpaque finds its runs by comparing
    // neighbours.
    std::sort(m_opaque.begin(), m_opaque.end(), [](const Item& a, const Item& b) {
        return std::tie(a.material, a.mesh, a.submesh) < std::tie(b.material, b.mesh, b.submesh);
    });
    // One matrix per blended item in the same order, so that an index into m_blended is also the
    // index of its matrix.
    m_matrices.clear();
    for (const Item& item : m_blended) m_matrices.push_back(item.model);
    UploadMatrices(m_blendedInstances, m_matrices);
    if (m_frame % 120 == 0) m_context.meshes.Sweep();
}

// Compares the renderer with what was recorded last time. Any difference takes it out of its
// chunks and restarts the count; otherwise it joins once it has been stable long enough. A join
// takes effect in the same Prepare, because the caller reads isStatic from the result before it
// queues opaque parts.
MeshPass::Tracked& MeshPass::Track(Renderer& r, const Bounds& world) {
    Tracked& t = m_tracked[&r];
    if (t.renderer.Get() != &r) {
        // A new renderer (or a new one at a dead one's address).
        if (t.isStatic) Leave(&r, t);
        // The reset throws away the chunk keys, so Leave has to use them first.
        t = Tracked{};
        t.renderer = Ref<Renderer>(&r);
    }
    t.seen = m_frame;
    const auto& materials = r.DrawMaterials();
    const uint64_t version = r.GetTransform().WorldVersion();
    const int layer = r.Owner().Layer();
    bool same = t.version == version && t.mesh == r.mesh.get() && t.layer == layer && t.receive == r.receiveShadow &&
                t.materials.size() == materials.size();
    // The shader kind is compared as well as the address, since a material edited in place from
    // Lit to Transparent has to move from the batch to the blended list.
    for (size_t i = 0; same && i < materials.size(); ++i)
        same = t.materials[i] == materials[i].get() && (!materials[i] || t.kinds[i] == materials[i]->shader);
    if (!same) {
        if (t.isStatic) Leave(&r, t);
        t.version = version;
        t.mesh = r.mesh.get();
        t.layer = layer;
        t.receive = r.receiveShadow;
        t.materials.clear();
        t.kinds.clear();
        for (const auto& m : materials) {
            t.materials.push_back(m.get());
            // A null material gets a placeholder kind to keep both lists the same length; the
            // comparison above skips it.
            t.kinds.push_back(m ? m->shader : ShaderKind::Lit);
        }
        t.stableFrames = 0;
        return t;
    }
    // The first sighting records the state with a count of 0, so with kStaticAfterFrames at 2 a
    // renderer joins on its third unchanged frame.
    if (!t.isStatic && ++t.stableFrames >= kStaticAfterFrames) {
        t.world = world;
        Join(t);
    }
    return t;
}

// Adds each opaque part to the chunk for its material, layer and cell. Blended parts stay out and
// are still queued by Prepare, so a renderer with no opaque part can be static without belonging
// to any chunk.
void MeshPass::Join(Tracked& t) {
    Renderer* r = t.renderer.Get();
    const auto& materials = r->DrawMaterials();
    const size_t parts = std::min(r->mesh->SubMeshCount(), materials.size());
    const Vec3 center = t.world.Center();
    for (size_t s = 0; s < parts; ++s) {
        const auto& m = materials[s];
        if (!m || !Opaque(m->shader)) continue;
        // The centre of the box picks one cell for the whole renderer, so a chunk's bounds may
        // reach past its cell. A centre x of -10 gives cell -1, and 40 gives cell 1.
        const ChunkKey key{m.get(), t.layer, CellOf(center.x, kCellSize), CellOf(center.z, kCellSize)};
        Chunk& chunk = m_chunks[key];
        chunk.material = m;
        chunk.layer = t.layer;
        chunk.members.emplace_back(r, static_cast<uint32_t>(s));
        chunk.dirty = true;
        // Two parts with the same material add the same key twice. That is harmless, as Leave
        // removes all of the renderer's parts on the first and finds none on the second.
        t.chunks.push_back(key);
    }
    t.isStatic = true;
    m_staticChanged = true;
}

// Marks the chunks dirty and leaves the buffers alone, so several departures in one frame cost one
// rebuild per chunk. For a renderer that wasn't static it doesn't flag a change.
void MeshPass::Leave(const Renderer* address, Tracked& t) {
    for (const ChunkKey& key : t.chunks) {
        auto it = m_chunks.find(key);
        if (it == m_chunks.end()) continue;
        auto& members = it->second.members;
        // The renderer may be dead already: match by its address, never touching it.
        std::erase_if(members, [&](const auto& m) { return m.first == address; });
        it->second.dirty = true;
    }
    t.chunks.clear();
    if (t.isStatic) m_staticChanged = true;
    t.isStatic = false;
    t.stableFrames = 0;
}

void MeshPass::RebuildChunks() {
    std::vector<GpuVertex> vertices;
    std::vector<uint32_t> indices;
    for (auto it = m_chunks.begin(); it != m_chunks.end();) {
        Chunk& chunk = it->second;
        if (!chunk.dirty) {
            ++it;
            continue;
        }
        // Erasing the chunk also releases its buffers and its hold on the material.
        if (chunk.members.empty()) {
            it = m_chunks.erase(it);
            continue;
        }
        vertices.clear();
        indices.clear();
        bool first = true;
        for (const auto& [r, s] : chunk.members) {
            const Mesh& mesh = *r->mesh;
            const Mat4& model = r->GetTransform().LocalToWorld();
            // The vertices are stored in world space, which is why DrawOpaque draws chunks without
            // instance matrices, and why a moved renderer has to leave and join again.
            AppendSubMesh(mesh, mesh.GetSubMesh(s), model, vertices, indices);
            const Bounds b = TransformBounds(mesh.ComputeBounds(), model);
            // The first member replaces the old bounds instead of growing them, so that they can
            // shrink after a member has left.
            chunk.bounds = first ? b : Bounds{glm::min(chunk.bounds.min, b.min), glm::max(chunk.bounds.max, b.max)};
            first = false;
        }
        UploadGpuMesh(chunk.gpu, vertices, indices, false);
        chunk.dirty = false;
        ++it;
    }
}

void MeshPass::RebuildGround() {
    m_receivers.clear();
    m_groundCells.clear();
    for (const auto& [r, t] : m_tracked) {
        if (!t.isStatic || !t.receive) continue;
        const uint32_t index = static_cast<uint32_t>(m_receivers.size());
        m_receivers.push_back(t.world);
        // The box is listed in every cell it overlaps, so GroundBelow needs to look in just one. A
        // box from x 3 to 9 and z -1 to 1 covers cells 0 to 2 by -1 to 0, six in all.
        const int x0 = CellOf(t.world.min.x, kGroundCell), x1 = CellOf(t.world.max.x, kGroundCell);
        const int z0 = CellOf(t.world.min.z, kGroundCell), z1 = CellOf(t.world.max.z, kGroundCell);
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) m_groundCells[CellKey(x, z)].push_back(index);
    }
}

// Works on bounding boxes, so a sloped receiver counts as being as high as its highest point. With
// tops at 0, 2 and 5 and maxTop 3, the answer is 2. When nothing fits it returns false and leaves
// `top` as it was.
bool MeshPass::GroundBelow(float x, float z, float maxTop, float& top) const {
    auto it = m_groundCells.find(CellKey(CellOf(x, kGroundCell), CellOf(z, kGroundCell)));
    if (it == m_groundCells.end()) return false;
    bool found = false;
    for (uint32_t i : it->second) {
        const Bounds& b = m_receivers[i];
        if (x < b.min.x || x > b.max.x || z < b.min.z || z > b.max.z || b.max.y > maxTop) continue;
        if (!found || b.max.y > top) top = b.max.y;
        found = true;
    }
    return found;
}

// False sorts before true, so a box wider than kBackdropSide (128) comes after the smaller ones
// whatever its distance. The distance is to the nearest point of the box, and 0 when the eye is
// inside it.
std::pair<bool, float> MeshPass::DrawOrder(const Bounds& bounds, const Vec3& eye) {
    const Vec3 size = bounds.Size();
    return {size.x > kBackdropSide || size.z > kBackdropSide, glm::distance(glm::clamp(eye, bounds.min, bounds.max), eye)};
}

void MeshPass::DrawOpaque(const CameraView& view, RenderStats& stats) {
    RenderContext& c = m_context;
    c.SetMeshCamera(true, view);

    // Static batches, nearest first so hidden pixels are rejected before they are shaded.
    m_visibleChunks.clear();
    for (auto& [key, chunk] : m_chunks)
        if (view.SeesLayer(chunk.layer) && chunk.gpu.indexCount > 0 && view.Sees(chunk.bounds))
            m_visibleChunks.emplace_back(DrawOrder(chunk.bounds, view.position), &chunk);
    std::sort(m_visibleChunks.begin(), m_visibleChunks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const Material* current = nullptr;
    for (const auto& [distance, chunkPointer] : m_visibleChunks) {
        Chunk& chunk = *chunkPointer;
        // The order is by distance, not by material, so this saves a switch just when neighbouring
        // chunks share one.
        if (current != chunk.material.get()) {
            c.UseMaterial(true, *chunk.material, m_warmTextured);
            current = chunk.material.get();
        }
        glBindVertexArray(chunk.gpu.vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(chunk.gpu.indexCount), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        ++stats.staticBatches;
        stats.triangles += static_cast<int>(chunk.gpu.indexCount / 3);
    }

    // Dynamic parts: one instanced draw per run of equal (material, mesh, part) and form. Far away, a
    // mesh's far form is drawn: its grid cells cover no more than formPixels, so the picture stays.
    m_matrices.clear();
    m_groups.clear();
    const float formPixels = c.environment.formPixels;
    for (size_t i = 0; i < m_opaque.size();) {
        size_t j = i;
        m_runForms.clear();
        for (; j < m_opaque.size() && m_opaque[j].material == m_opaque[i].material && m_opaque[j].mesh == m_opaque[i].mesh &&
               m_opaque[j].submesh == m_opaque[i].submesh;
             ++j) {
            const Item& item = m_opaque[j];
            if (!view.SeesLayer(item.layer) || !view.Sees(item.world)) continue;
            const int form = c.meshes.FormFor(*item.mesh, LargestScale(item.model), PixelAt(view, item.world) * formPixels);
            m_runForms.emplace_back(form, static_cast<uint32_t>(j));
        }
        // Brings equal forms together, so that each form needs one draw. Visible items with forms
        // 1, 0, 0, 1, 0 become groups of 3 and 2.
        std::stable_sort(m_runForms.begin(), m_runForms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 0; k < m_runForms.size();) {
            const int form = m_runForms[k].first;
            const GpuMesh& mesh = MeshCache::Form(*m_opaque[i].mesh, form);
            uint32_t count = 0;
            // Matrices are appended in the order of the groups, which lets DrawItemsInstanced find
            // each group's first matrix by adding up the counts.
            for (; k < m_runForms.size() && m_runForms[k].first == form; ++k, ++count) m_matrices.push_back(m_opaque[m_runForms[k].second].model);
            // The group points into m_opaque, so that list mustn't change until the groups are
            // drawn.
            m_groups.push_back({&m_opaque[i], &mesh, count});
        }
        i = j;
    }
    if (!m_groups.empty()) {
        c.SetMeshCamera(false, view);
        UploadMatrices(m_opaqueInstances, m_matrices);
        DrawItemsInstanced(stats);
    }
    glBindVertexArray(0);
}

void MeshPass::DrawItemsInstanced(RenderStats& stats) {
    size_t offset = 0;
    const Material* current = nullptr;
    for (const auto& [item, mesh, count] : m_groups) {
        if (current != item->material) {
            m_context.UseMaterial(false, *item->material, m_warmTextured);
            current = item->material;
        }
        const SubMesh part = mesh->Part(item->submesh);
        // Moves on before the skip below, so that a group whose form has nothing to draw for this
        // part doesn't shift the matrices of the groups after it.
        offset += count;
        if (part.indexCount == 0) continue;
        glBindVertexArray(mesh->vao);
        // Set for every draw because the vertex array remembers the pointers, and DrawBlended aims
        // the same arrays at another buffer. After a group of 3, the next one starts at matrix 3.
        BindInstanceMatrices(m_opaqueInstances, (offset - count) * sizeof(Mat4));
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<size_t>(part.indexStart) * sizeof(uint32_t)),
                                static_cast<GLsizei>(count));
        ++stats.drawCalls;
        ++stats.instancedGroups;
        stats.triangles += static_cast<int>(part.indexCount / 3 * count);
    }
}

void MeshPass::CollectBlended(const CameraView& view, std::vector<SortedItem>& out) {
    for (size_t i = 0; i < m_blended.size(); ++i) {
        const Item& item = m_blended[i];
        if (!view.SeesLayer(item.layer) || !view.Sees(item.world)) continue;
        // Depth is taken at the centre of the box, so a part is sorted as a whole and its
        // triangles aren't ordered among themselves.
        out.push_back({view.Depth(item.world.Center()), this, static_cast<uint32_t>(i)});
    }
}

void MeshPass::DrawBlended(const CameraView& view, const SortedItem& sorted, RenderStats& stats) {
    const Item& item = m_blended[sorted.index];
    RenderContext& c = m_context;
    // The camera and material are set again for each item, since sorted items from other passes
    // may be drawn in between.
    c.SetMeshCamera(false, view);
    c.UseMaterial(false, *item.material, m_warmTextured);
    const SubMesh part = item.mesh->Part(item.submesh);
    glBindVertexArray(item.mesh->vao);
    BindInstanceMatrices(m_blendedInstances, sorted.index * sizeof(Mat4));
    // A single instance, so that blended parts use the same matrix attributes as the instanced
    // groups.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(part.indexStart) * sizeof(uint32_t)), 1);
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(part.indexCount / 3);
    glBindVertexArray(0);
}

} // namespace mp

namespace mp {

// Builds the chunk and items by hand, without Prepare, then runs the normal draw methods.
// DrawOpaque still culls, so the view has to see layer 0 and the box for the opaque paths to be
// drawn.
void MeshPass::WarmUp(const CameraView& view, RenderStats& stats) {
    // A box through every path: a static batch, an instanced group and each blended kind, textured or not.
    const std::shared_ptr<Mesh> box = Primitives::Box();
    GpuMesh* gpu = m_context.meshes.Get(box);
    if (!gpu) return;
    // Items hold raw material pointers, so this list has to outlive the draws.
    std::vector<std::shared_ptr<Material>> materials;
    for (ShaderKind kind : {ShaderKind::Lit, ShaderKind::Unlit, ShaderKind::Transparent, ShaderKind::Sprite}) {
        materials.push_back(std::make_shared<Material>());
        materials.back()->shader = kind;
    }
    const Bounds world = gpu->bounds;
    Chunk& chunk = m_chunks[ChunkKey{materials[0].get(), 0, 0, 0}];
    chunk.material = materials[0];
    std::vector<GpuVertex> vertices;
    std::vector<uint32_t> indices;
    AppendSubMesh(*box, box->GetSubMesh(0), Mat4(1.0f), vertices, indices);
    UploadGpuMesh(chunk.gpu, vertices, indices, false);
    chunk.bounds = world;
    chunk.dirty = false;
    for (size_t i = 0; i < 2; ++i) m_opaque.push_back({gpu, 0, materials[i].get(), Mat4(1.0f), world, 0});
    for (size_t i = 2; i < 4; ++i) m_blended.push_back({gpu, 0, materials[i].get(), Mat4(1.0f), world, 0});
    // DrawBlended reads its matrix by item index, so each blended item needs one here, as Prepare
    // would have given it.
    m_matrices.assign(m_blended.size(), Mat4(1.0f));
    UploadMatrices(m_blendedInstances, m_matrices);
    // The textured programs with the plain white texture.
    m_warmTextured = warmUpTextured;
    DrawOpaque(view, stats);
    for (uint32_t i = 0; i < m_blended.size(); ++i) DrawBlended(view, SortedItem{1, this, i}, stats);
    m_warmTextured = false;
    // The items point at materials that die on return, so none may be left for a later draw.
    m_opaque.clear();
    m_blended.clear();
    m_chunks.clear();
}

} // namespace mp
