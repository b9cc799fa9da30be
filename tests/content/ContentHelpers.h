// Shared by the content tests: listing packaged assets and measuring what renderers draw in world space.
#pragma once
#include "TestWorld.h"

#include "engine/anim/Animation.h"
#include "engine/assets/SceneLoader.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace mp::contenttest {

// Asset paths (without the extension) of every file under `folder` of the packaged tree ending in `extension`.
inline std::vector<std::string> PackagedAssets(const std::string& folder, const std::string& extension) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    const fs::path root = MP_ASSET_DIR;
    if (!fs::exists(root / folder)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        if (entry.is_regular_file() && rel.size() > extension.size() && rel.ends_with(extension))
            out.push_back(rel.substr(0, rel.size() - extension.size()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Extent {
    Vec3 min{1e9f};
    Vec3 max{-1e9f};
    void Add(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Add(const Extent& e) {
        if (e.Empty()) return;
        Add(e.min);
        Add(e.max);
    }
    bool Empty() const { return min.x > max.x; }
};

// World-space extent of what one renderer draws (its blend shapes applied).
inline Extent DrawnExtent(Renderer& r) {
    Extent e;
    const Mesh* mesh = r.mesh.get();
    if (auto* skin = dynamic_cast<SkinnedMeshRenderer*>(&r)) mesh = skin->DeformedMesh();
    if (!mesh) return e;
    const Mat4& m = r.GetTransform().LocalToWorld();
    for (const Vec3& p : mesh->positions) e.Add(Vec3(m * Vec4(p, 1)));
    return e;
}

// Every active renderer on `root` and below it.
inline Extent DrawnExtent(SceneObject& root) {
    Extent e;
    for (Renderer* r : root.GetComponentsInChildren<Renderer>()) e.Add(DrawnExtent(*r));
    return e;
}

// Poses the tree with one clip at one time, without running a frame.
inline void PoseAt(Animation& animation, const std::string& clip, float time) {
    animation.Play(clip);
    animation.State(clip)->time = time;
    animation.Sample();
}

} // namespace mp::contenttest
