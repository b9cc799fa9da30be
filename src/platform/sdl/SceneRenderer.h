// Draws a world: each camera in depth order (clear or sky, opaque meshes, blob shadows, then blended
// meshes, particles and 3D text from the farthest, then the camera's canvases), then overlay canvases.
// It reads the scene and never changes game state.
#pragma once
#include "platform/sdl/RenderContext.h"
#include "platform/sdl/RenderTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace mp {

class BlobShadowPass;
class Camera;
class MeshPass;
class RenderTarget;
class UiPass;
class World;

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Needs a current GL context; false with `error` set. `faces`: the fonts, where found already.
    bool Init(std::string& error, const SystemFaces* faces = nullptr);
    // Draws the world into the target, whose size is the world's screen size in pixels.
    void Render(World& world, RenderTarget& target);
    // Draws once with every program and state into a small target of its own and copies that into the
    // window's picture, so that a software GL compiles them now (while the scene loads) and not during
    // the first frame. Draws nothing of any scene. `texturedMeshes`: only the mesh paths of textured
    // materials, which a first frame compiles for the textures it shows; the rest can wait until after it.
    void WarmUp(bool texturedMeshes = false);

    const RenderStats& Stats() const { return m_stats; }
    Environment& GetEnvironment() { return m_context.environment; }
    RenderContext& Context() { return m_context; }
    const MeshPass& Meshes() const { return *m_meshPass; }

    // Adds a producer of things to draw (drawn after the built-in ones of each phase).
    void AddPass(std::unique_ptr<ScenePass> pass);
    static CameraView MakeView(const Camera& camera, int screenWidth, int screenHeight);

private:
    void Gather(World& world);
    void DrawCamera(const Camera& camera, const CameraView& view, const std::vector<class Canvas*>& canvases);
    void DrawSky(const CameraView& view);

    RenderContext m_context;
    std::unique_ptr<MeshPass> m_meshPass;
    std::unique_ptr<BlobShadowPass> m_blobPass;
    std::unique_ptr<UiPass> m_uiPass;
    std::vector<std::unique_ptr<ScenePass>> m_owned;
    std::vector<ScenePass*> m_passes;  // in drawing order
    FrameScene m_scene;
    RenderStats m_stats;
    std::vector<SortedItem> m_sorted;
};

} // namespace mp
