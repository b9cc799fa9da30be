// What every pass of the renderer draws with: the programs, the texture, mesh and font caches, the
// environment, and the few GL state changes the passes share.
#pragma once
#include "platform/sdl/FontLibrary.h"
#include "platform/sdl/GlShader.h"
#include "platform/sdl/MeshCache.h"
#include "platform/sdl/RenderTypes.h"
#include "platform/sdl/TextureCache.h"

#include <string>

namespace mp {

class Material;
class QuadBatch;

enum class Blend { Off, Premultiplied };

class RenderContext {
public:
    RenderContext() = default;
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Builds the programs and finds the fonts; false with `error` set.
    bool Init(std::string& error);

    GlProgram mesh, sky, blob, shade, quad;
    GlProgram worldMesh;  // the mesh program for vertices already in world space (static batches)
    TextureCache textures;
    MeshCache meshes;
    FontLibrary fonts;
    Environment environment;
    unsigned emptyVao = 0;  // for draws that make their vertices from gl_VertexID

    void SetBlend(Blend blend);
    void SetDepth(bool test, bool write);
    void SetCull(bool cull);
    // Camera-wide uniforms of a mesh program (it must be in use).
    void SetMeshCamera(GlProgram& program, const CameraView& view);
    // Per-material uniforms and state of a mesh program.
    void ApplyMaterial(GlProgram& program, const Material& material);
    // Draws a quad batch blended over the picture, depth-tested against the scene or not (overlays).
    void DrawQuads(QuadBatch& batch, const CameraView& view, bool depthTest, RenderStats& stats);
    // The GL texture of a material's main texture (white without one).
    unsigned MainTexture(const Material& material);
};

} // namespace mp
