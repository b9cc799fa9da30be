// Object trees from JSON: templates instantiated under a parent, and the scene file.
// An object is {"name", "tag", "layer", "active", "position", "rotation" (Euler degrees), "scale",
// "components": [{"type": "Name", <fields>...}], "children": [...]}; a child may instead be
// {"template": "Elements/MyLamp", <name/active/transform overrides>} to nest another template.
#pragma once
#include "engine/assets/Fields.h"

#include <memory>
#include <optional>
#include <string>

namespace mp {

struct PreparedTemplate;

struct TemplateAsset {
    static constexpr const char* kKind = "template";
    static const std::vector<std::string>& Extensions();
    static std::shared_ptr<TemplateAsset> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    std::string path;
    std::string file;
    Json tree;
    // What the first good build read from `tree` (objects, components, converted field values), so the
    // next copies are built without the JSON; a build that logged a warning leaves none.
    mutable std::shared_ptr<const PreparedTemplate> prepared;
    // Whether the next copy in the current world is built from the prepared form.
    bool IsPrepared() const;
};

class SceneLoader {
public:
    // Creates a copy of a template under `parent` named "<name>(Clone)". With worldPositionStays the
    // template's placement is taken as world placement, otherwise as local to the parent. Returns null
    // and logs one error if the template is broken.
    static SceneObject* Instantiate(World& world, const TemplateAsset& asset, SceneObject* parent = nullptr,
                                    bool worldPositionStays = false);
    static SceneObject* Instantiate(World& world, const std::string& templatePath, SceneObject* parent = nullptr,
                                    bool worldPositionStays = false);
    static SceneObject* Instantiate(World& world, const TemplateAsset& asset, const Vec3& position, const Quat& rotation,
                                    SceneObject* parent = nullptr);

    // Builds every object of a scene file ({"objects": [...]}) dormant; throws LoadError.
    static std::vector<SceneObject*> BuildScene(World& world, const Json& scene, const std::string& file);
    static std::vector<SceneObject*> BuildSceneFile(World& world, const std::filesystem::path& file);
    // Builds one tree dormant (throws LoadError); the caller wakes it with World::Awaken.
    static SceneObject* BuildTree(World& world, const Json& tree, const std::string& file, SceneObject* parent);
    // Sets one declared field from text: "Type.field" (a type with one instance) or "Path/To/Object/Type.field".
    static void ApplyOverride(World& world, const std::string& target, const std::string& value);

    // Component types a game scene cannot run without (see MP_SCENE_NEEDS). A scene that holds any of them
    // must hold each, enabled, on an active object; a scene with none of them (an engine test scene) is
    // not checked. Throws LoadError naming the file and the first type missing or switched off. `links`, if
    // given, looks at the live instance for what it must be linked to and names the first link missing.
    using NeedLinks = std::string (*)(const Component& live);
    static bool Require(const std::string& typeName, NeedLinks links = nullptr);
    static void CheckRequired(World& world, const std::string& file);
    // The message for a needed component behind a reference field: empty when it is set and enabled (its object
    // may be hidden: panels show themselves).
    static std::string LinkNeed(const Component& owner, const char* field, const Component* target, const std::string& type);
};

// In a component's .cpp: the game's scenes must hold one of these, enabled and active.
#define MP_SCENE_NEEDS(T) static const bool mp_scene_needs_##T = ::mp::SceneLoader::Require(#T)
// The same, with a check of what its live instance must be linked to (see SceneLoader::Require).
#define MP_SCENE_NEEDS_LINKED(T, links) static const bool mp_scene_needs_##T = ::mp::SceneLoader::Require(#T, links)

// Shorthand for game code.
inline SceneObject* Instantiate(const std::string& templatePath, SceneObject* parent = nullptr, bool worldPositionStays = false) {
    return SceneLoader::Instantiate(World::Current(), templatePath, parent, worldPositionStays);
}

} // namespace mp
