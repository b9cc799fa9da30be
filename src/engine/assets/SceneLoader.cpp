// Building object trees from JSON: objects, components and their fields, then references, then waking.
#include "engine/assets/SceneLoader.h"

#include "engine/assets/JsonText.h"
#include "engine/core/Log.h"
#include "engine/scene/Layers.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace mp {
namespace {
const std::set<std::string> kComponentReserved{"type", "enabled", "dump"};
const std::set<std::string> kObjectKeys{"name", "tag", "layer", "active", "position", "rotation", "scale",
                                        "components", "children", "template"};

std::string Where(const SceneObject& o) { return o.Path(); }

void ReadPlacement(const Json& j, SceneObject& o, const std::string& file) {
    Transform& t = o.GetTransform();
    auto floats = [&](const char* key, Vec3& out) {
        auto it = j.find(key);
        if (it == j.end()) return false;
        try {
            detail::ReadFloats<3>(*it, &out.x);
        } catch (const FieldTypeError& e) {
            throw LoadError(file + ": " + Where(o) + "." + key + ": " + e.what());
        } catch (const FieldRangeError& e) {
            Log::Warning(file + ": " + Where(o) + "." + key + ": " + e.what() + "; keeping the template's value");
            return false;
        }
        return true;
    };
    Vec3 v;
    if (floats("position", v)) t.SetLocalPosition(v);
    if (floats("rotation", v)) t.SetLocalEulerAngles(v);
    if (floats("scale", v)) t.SetLocalScale(v);
}

// `where()` names the place in an error message: it is built only when there is one.
template <class WhereFn>
bool BoolKey(const Json& j, const char* key, const std::string& file, const WhereFn& where) {
    const Json& v = j.at(key);
    if (!v.is_boolean()) throw LoadError(file + ": " + where() + "." + key + ": expected true or false, got " + v.type_name());
    return v.get<bool>();
}

template <class WhereFn>
std::string StringKey(const Json& j, const char* key, const std::string& file, const WhereFn& where) {
    const Json& v = j.at(key);
    if (!v.is_string()) throw LoadError(file + ": " + where() + "." + key + ": expected a string, got " + v.type_name());
    return v.get<std::string>();
}

void ReadHeader(const Json& j, SceneObject& o, const std::string& file) {
    const auto where = [&o] { return Where(o); };
    if (j.contains("name")) o.SetName(StringKey(j, "name", file, where));
    if (j.contains("tag")) o.SetTag(StringKey(j, "tag", file, where));
    if (j.contains("layer")) o.SetLayer(Layers::NameToLayer(StringKey(j, "layer", file, where)));
    ReadPlacement(j, o, file);
}

void BuildInto(World& world, const Json& j, SceneObject& o, LoadContext& context, int depth);

SceneObject* BuildNode(World& world, const Json& j, SceneObject* parent, LoadContext& context, int depth) {
    if (!j.is_object()) throw LoadError(context.file + ": an object entry must be a JSON object");
    // A nested template is built from its own file, then takes this entry's overrides.
    if (j.contains("template")) {
        if (depth > 32) throw LoadError(context.file + ": templates nest too deep (a template includes itself?)");
        const auto parentWhere = [parent] { return parent ? parent->Path() : std::string("/"); };
        const std::string path = StringKey(j, "template", context.file, parentWhere);
        auto nested = LoadAsset<TemplateAsset>(path);
        if (!nested) throw LoadError(context.file + ": no template at \"" + path + "\"");
        LoadContext inner;
        inner.file = nested->file;
        inner.world = &world;
        // The template's own faults are its file's, not the file that uses it.
        SceneObject* o = world.CreateObject(StringKey(nested->tree, "name", nested->file, [] { return std::string("/"); }), parent);
        inner.root = o;
        BuildInto(world, nested->tree, *o, inner, depth + 1);
        inner.ResolvePending();
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kObjectKeys.count(it.key()) || it.key() == "components" || it.key() == "children")
                throw LoadError(context.file + ": " + o->Path() + ": a template entry cannot set \"" + it.key() + "\"");
        ReadHeader(j, *o, context.file);
        if (j.contains("active")) o->SetActive(BoolKey(j, "active", context.file, [o] { return o->Path(); }));
        return o;
    }
    const auto parentWhere = [parent] { return parent ? parent->Path() : std::string("/"); };
    SceneObject* o = world.CreateObject(j.contains("name") ? StringKey(j, "name", context.file, parentWhere) : "Object", parent);
    if (!context.root) context.root = o;
    BuildInto(world, j, *o, context, depth);
    return o;
}

void BuildInto(World& world, const Json& j, SceneObject& o, LoadContext& context, int depth) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kObjectKeys.count(it.key()) || it.key() == "template")
            throw LoadError(context.file + ": " + o.Path() + ": unknown key \"" + it.key() + "\"");
    ReadHeader(j, o, context.file);
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) throw LoadError(context.file + ": " + o.Path() + ".components: expected an array");
        for (const Json& cj : *it) {
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                throw LoadError(context.file + ": " + o.Path() + ": a component needs a \"type\"");
            const std::string typeName = cj["type"].get<std::string>();
            const ComponentType* type = ComponentRegistry::Find(typeName);
            if (!type || !type->create)
                throw LoadError(context.file + ": " + o.Path() + ": unknown component type \"" + typeName + "\"");
            Component* c = o.AddComponent(*type);
            if (cj.contains("enabled"))
                c->SetEnabled(BoolKey(cj, "enabled", context.file, [&] { return o.Path() + "/" + typeName; }));
            if (auto dump = cj.find("dump"); dump != cj.end()) {
                if (!dump->is_string()) throw LoadError(context.file + ": " + o.Path() + "/" + typeName + ".dump: expected a section name");
                world.SetDumpSection(dump->get<std::string>(), [ref = Ref<Component>(c)]() -> Json {
                    Component* live = ref.Get();
                    if (!live) return nullptr;
                    Json section = WriteComponentFields(*live);
                    live->AddToDump(section);
                    return section;
                });
            }
            FieldReader reader(cj, context, &o, typeName);
            ReadComponentFields(*c, reader);
            reader.CheckUnknown(kComponentReserved);
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw LoadError(context.file + ": " + o.Path() + ".children: expected an array");
        for (const Json& child : *it) BuildNode(world, child, &o, context, depth);
    }
    if (j.contains("active")) o.SetActive(BoolKey(j, "active", context.file, [&o] { return o.Path(); }));
}
} // namespace

const std::vector<std::string>& TemplateAsset::Extensions() {
    static const std::vector<std::string> ext{".json"};
    return ext;
}

std::shared_ptr<TemplateAsset> TemplateAsset::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    Json tree = ParseJsonText(text.str(), error);
    // Only an object tree is a template; other JSON (a config table) is another kind of asset.
    if (tree.is_discarded()) {
        Log::Error(file.string() + ": " + error);
        return nullptr;
    }
    if (!tree.is_object() || !tree.contains("name")) return nullptr;
    auto asset = std::make_shared<TemplateAsset>();
    asset->path = path;
    asset->file = file.string();
    asset->tree = std::move(tree);
    return asset;
}

SceneObject* SceneLoader::BuildTree(World& world, const Json& tree, const std::string& file, SceneObject* parent) {
    World::DormantScope dormant(world);
    LoadContext context;
    context.file = file;
    context.world = &world;
    SceneObject* root = nullptr;
    try {
        root = BuildNode(world, tree, parent, context, 0);
        context.root = root;
        context.ResolvePending();
    } catch (...) {
        // The root exists as soon as the first object was made, even if building it failed.
        if (SceneObject* partial = root ? root : context.root) world.DestroyNow(partial);
        throw;
    }
    return root;
}

namespace {
// The dormant "(Clone)" of a template, or null with one error line; the caller places it and wakes it.
SceneObject* BuildClone(World& world, const TemplateAsset& asset, SceneObject* parent) {
    try {
        SceneObject* o = SceneLoader::BuildTree(world, asset.tree, asset.file, parent);
        o->SetName(o->Name() + "(Clone)");
        return o;
    } catch (const std::exception& e) {
        Log::Error(std::string("cannot instantiate \"") + asset.path + "\": " + e.what());
        return nullptr;
    }
}
} // namespace

SceneObject* SceneLoader::Instantiate(World& world, const TemplateAsset& asset, SceneObject* parent, bool worldPositionStays) {
    SceneObject* o = BuildClone(world, asset, parent);
    if (!o) return nullptr;
    if (worldPositionStays && parent) {
        Transform& t = o->GetTransform();
        const Vec3 p = t.LocalPosition();
        const Quat q = t.LocalRotation();
        t.SetPosition(p);
        t.SetRotation(q);
    }
    world.Awaken(o);
    return o;
}

SceneObject* SceneLoader::Instantiate(World& world, const std::string& templatePath, SceneObject* parent, bool worldPositionStays) {
    auto asset = LoadAsset<TemplateAsset>(templatePath);
    if (!asset) return nullptr;
    return Instantiate(world, *asset, parent, worldPositionStays);
}

SceneObject* SceneLoader::Instantiate(World& world, const TemplateAsset& asset, const Vec3& position, const Quat& rotation,
                                      SceneObject* parent) {
    SceneObject* o = BuildClone(world, asset, parent);
    if (!o) return nullptr;
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetRotation(rotation);
    world.Awaken(o);
    return o;
}

std::vector<SceneObject*> SceneLoader::BuildScene(World& world, const Json& scene, const std::string& file) {
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array())
        throw LoadError(file + ": a scene is {\"objects\": [...]}");
    World::DormantScope dormant(world);
    LoadContext context;
    context.file = file;
    context.world = &world;
    std::vector<SceneObject*> roots;
    for (const Json& j : scene["objects"]) {
        context.root = nullptr;
        roots.push_back(BuildNode(world, j, nullptr, context, 0));
    }
    // Scene references may cross trees; resolve once every root exists (relative ones from their owner).
    context.root = nullptr;
    context.ResolvePending();
    return roots;
}

std::vector<SceneObject*> SceneLoader::BuildSceneFile(World& world, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LoadError(file.string() + ": cannot open the scene file");
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    Json scene = ParseJsonText(text.str(), error);
    if (scene.is_discarded()) throw LoadError(file.string() + ": " + error);
    return BuildScene(world, scene, file.string());
}

void SceneLoader::ApplyOverride(World& world, const std::string& target, const std::string& value) {
    const size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot == 0) throw LoadError("--set " + target + ": expected Type.field or Path/Type.field");
    const std::string field = target.substr(dot + 1);
    std::string owner = target.substr(0, dot);
    std::string objectPath;
    if (const size_t slash = owner.rfind('/'); slash != std::string::npos) {
        objectPath = owner.substr(0, slash);
        owner = owner.substr(slash + 1);
    }
    std::vector<Component*> matches;
    auto visit = [&](auto& self, SceneObject& o) -> void {
        for (const auto& c : o.Components())
            if (c->Type().name == owner) matches.push_back(c.get());
        for (const auto& child : o.Children()) self(self, *child);
    };
    if (objectPath.empty()) {
        for (const auto& root : world.Roots()) visit(visit, *root);
    } else {
        SceneObject* o = world.Find(objectPath.front() == '/' ? objectPath : "/" + objectPath);
        if (!o) o = world.Find(objectPath);
        if (!o) throw LoadError("--set " + target + ": no object \"" + objectPath + "\"");
        for (const auto& c : o->Components())
            if (c->Type().name == owner) matches.push_back(c.get());
    }
    if (matches.empty()) throw LoadError("--set " + target + ": no component " + owner);
    if (matches.size() > 1) throw LoadError("--set " + target + ": " + owner + " is on several objects; name the object");
    if (JsonNestingDepth(value, kMaxJsonDepth) < 0)
        throw LoadError("--set " + target + ": the value nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    std::string error;
    Json parsed = ParseJsonText(value, error);
    if (parsed.is_discarded()) parsed = value;  // bare words are strings
    Json object = {{field, parsed}};
    LoadContext context;
    context.file = "--set";
    context.world = &world;
    Component& c = *matches.front();
    FieldReader reader(object, context, &c.Owner(), owner);
    ReadComponentFields(c, reader);
    reader.CheckUnknown({});
    context.ResolvePending();
}

namespace {
std::vector<std::string>& Required() {
    static std::vector<std::string> names;
    return names;
}
} // namespace

bool SceneLoader::Require(const std::string& typeName) {
    if (std::find(Required().begin(), Required().end(), typeName) == Required().end()) Required().push_back(typeName);
    return true;
}

void SceneLoader::CheckRequired(World& world, const std::string& file) {
    struct Found { Component* live = nullptr; Component* any = nullptr; };
    std::map<std::string, Found, std::less<>> found;
    auto visit = [&](auto& self, SceneObject& o) -> void {
        for (const auto& c : o.Components()) {
            auto it = std::find(Required().begin(), Required().end(), c->Type().name);
            if (it == Required().end()) continue;
            Found& f = found[*it];
            if (!f.any) f.any = c.get();
            // Dormant objects are not yet active in the hierarchy, so look up the chain of own flags.
            bool active = true;
            for (SceneObject* p = &o; p; p = p->Parent()) active = active && p->ActiveSelf();
            if (!f.live && c->Enabled() && active) f.live = c.get();
        }
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : world.Roots()) visit(visit, *root);
    if (found.empty()) return;
    // Sorted, so the message does not depend on registration order.
    std::vector<std::string> names = Required();
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto it = found.find(name);
        if (it == found.end()) throw LoadError(file + ": the game needs a " + name + " in the scene and there is none");
        if (it->second.live) continue;
        Component* c = it->second.any;
        throw LoadError(file + ": the game needs a " + name + " and the one on " + c->Owner().Path() +
                        (c->Enabled() ? " is on an inactive object" : " is disabled"));
    }
}

} // namespace mp
