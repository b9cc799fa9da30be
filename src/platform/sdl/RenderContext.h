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

    // Builds the programs and opens the fonts (`faces` where they were found already); false with `error` set.
    bool Init(std::string& error, const SystemFaces* faces = nullptr);

    // Mesh programs for model-space vertices (instanced) and for vertices already in world space (static
    // batches), each without and with the texture fetch.
    GlProgram mesh, meshTextured, worldMesh, worldMeshTextured;
    GlProgram sky, blob, shade, quad;
    TextureCache textures;
    MeshCache meshes;
    FontLibrary fonts;
    Environment environment;
    unsigned emptyVao = 0;  // for draws that make their vertices from gl_VertexID

    void SetBlend(Blend blend);
    void SetDepth(bool test, bool write);
    void SetCull(bool cull);
    GlProgram& MeshProgram(bool worldSpace, bool textured);
    // Camera-wide uniforms of both mesh programs of a space; leaves the untextured one in use.
    void SetMeshCamera(bool worldSpace, const CameraView& view);
    // Puts the material's program in use (the textured one where it has a texture, or `textured`) and
    // sets its uniforms, texture and state.
    void UseMaterial(bool worldSpace, const Material& material, bool textured = false);
    // Draws a quad batch blended over the picture, depth-tested against the scene or not (overlays).
    void DrawQuads(QuadBatch& batch, const CameraView& view, bool depthTest, RenderStats& stats);
    // The GL texture of a material's main texture (white without one).
    unsigned MainTexture(const Material& material);
};

} // namespace mp
