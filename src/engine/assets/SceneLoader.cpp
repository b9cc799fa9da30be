// Building object trees from JSON: objects, components and their fields, then references, then waking.
#include "engine/assets/SceneLoader.h"

#include "engine/assets/JsonText.h"
#include "engine/core/Log.h"
#include "engine/scene/Layers.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace mp {
namespace {
// Turns JSON trees into scene objects and puts the finished copies to use. BuildNode and BuildInto
// walk the JSON and call each other for children. Replay makes the same calls from values recorded
// by an earlier build of the template, and BuildTemplate picks between the two ways. References
// gather in a LoadContext while objects are made and are settled by ResolvePending once their
// targets can exist. Trees are built dormant: Instantiate places and wakes its copy, while
// BuildTree and BuildScene leave the waking to their caller. ApplyOverride and CheckRequired work
// later, on a world that already holds its objects.
const std::set<std::string> kComponentReserved{"type", "enabled", "dump"};
// The union of what the two kinds of entry accept. BuildInto still refuses "template", and the
// template branch of BuildNode refuses "components" and "children".
const std::set<std::string> kObjectKeys{"name", "tag", "layer", "active", "position", "rotation", "scale",
                                        "components", "children", "template"};

std::string Where(const SceneObject& o) { return o.Path(); }
} // namespace

// One object entry as a build read it: its header, its components with their fields, its children. An
// entry naming another template keeps that template and its own overrides.
struct PreparedObject {
    std::string name;  // the object is made with this name
    std::optional<std::string> rename;  // a template entry's own "name"
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<Vec3> position, rotation, scale;  // rotation in Euler degrees
    struct ComponentRecord {
        const ComponentType* type = nullptr;
        // Points into the `tree` of the template asset being recorded, so that tree must stay in
        // place and unchanged for as long as the record is used.
        const Json* entry = nullptr;  // for the fields read again (references, events)
        std::optional<bool> enabled;
        std::optional<std::string> dump;
        RecordedFields fields;
    };
    std::vector<ComponentRecord> components;
    std::vector<PreparedObject> children;
    // Set only for a child entry that names a template; Replay chooses its branch by it. The
    // shared pointer also keeps that template loaded while this record lives.
    std::shared_ptr<TemplateAsset> nested;
    // As with the other optionals, unset means the entry said nothing, and Replay then leaves the
    // object's own value alone.
    std::optional<bool> active;
};

struct PreparedTemplate {
    PreparedObject root;
    const AssetDatabase* assets = nullptr;  // the assets its values came from, and their generation
    uint64_t generation = 0;
};

// A record counts only for the database and generation it was made with. One made at generation 4
// is refused once the database is at 5, and the next BuildTemplate reads the JSON again and
// replaces it.
bool TemplateAsset::IsPrepared() const {
    const AssetDatabase& db = AssetDatabase::Get();
    return prepared && db.PrepareTemplates() && prepared->assets == &db && prepared->generation == db.Generation();
}

namespace {
// The three keys are independent: an absent one leaves the transform as it is, a value of the
// wrong type aborts the build, and one out of range is logged and passed over. Only a value that
// was really applied goes into the record.
void ReadPlacement(const Json& j, SceneObject& o, LoadContext& context, PreparedObject* record) {
    Transform& t = o.GetTransform();
    auto floats = [&](const char* key, Vec3& out) {
        auto it = j.find(key);
        if (it == j.end()) return false;
        try {
            detail::ReadFloats<3>(*it, &out.x);
        } catch (const FieldTypeError& e) {
            throw LoadError(context.file + ": " + Where(o) + "." + key + ": " + e.what());
        } catch (const FieldRangeError& e) {
            // BuildTemplate keeps no record of a build that set this flag, so the next copy goes
            // through the JSON again and repeats the warning.
            context.warned = true;
            Log::Warning(context.file + ": " + Where(o) + "." + key + ": " + e.what() + "; keeping the template's value");
            return false;
        }
        return true;
    };
    // One buffer serves all three keys. It is used only after `floats` returned true, so a value
    // left over from the previous key never reaches the transform.
    Vec3 v;
    if (floats("position", v)) {
        t.SetLocalPosition(v);
        if (record) record->position = v;
    }
    if (floats("rotation", v)) {
        t.SetLocalEulerAngles(v);
        if (record) record->rotation = v;
    }
    if (floats("scale", v)) {
        t.SetLocalScale(v);
        if (record) record->scale = v;
    }
}

// `where()` names the place in an error message: it is built only when there is one.
template <class WhereFn>
bool BoolKey(const Json& j, const char* key, const std::string& file, const WhereFn& where) {
    // Callers test that the key exists first; for an absent one at() would throw the JSON
    // library's own exception instead of a LoadError naming the place.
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

// Name (a template entry's override only: a plain object is made with its name), tag, layer, placement.
void ReadHeader(const Json& j, SceneObject& o, LoadContext& context, PreparedObject* record, bool rename) {
    const auto where = [&o] { return Where(o); };
    if (j.contains("name")) {
        o.SetName(StringKey(j, "name", context.file, where));
        // Only a template entry records a rename. A plain object's name is already in
        // `record->name`, and Replay creates the object with it.
        if (record && rename) record->rename = o.Name();
    }
    if (j.contains("tag")) {
        o.SetTag(StringKey(j, "tag", context.file, where));
        if (record) record->tag = o.Tag();
    }
    if (j.contains("layer")) {
        o.SetLayer(Layers::NameToLayer(StringKey(j, "layer", context.file, where)));
        // The record holds the layer's number, so a replay does not look the name up again.
        if (record) record->layer = o.Layer();
    }
    ReadPlacement(j, o, context, record);
}

void ApplyHeader(const PreparedObject& p, SceneObject& o) {
    if (p.rename) o.SetName(*p.rename);
    if (p.tag) o.SetTag(*p.tag);
    if (p.layer) o.SetLayer(*p.layer);
    Transform& t = o.GetTransform();
    if (p.position) t.SetLocalPosition(*p.position);
    if (p.rotation) t.SetLocalEulerAngles(*p.rotation);
    if (p.scale) t.SetLocalScale(*p.scale);
}

// A component's "dump" entry: its fields (and what it adds) join every dump line under that name.
void AddDumpSection(World& world, const std::string& section, Component* c) {
    // The callback can outlive the component, so it holds a Ref and asks for the live pointer at
    // each dump. Once the component is gone the section reads null.
    world.SetDumpSection(section, [ref = Ref<Component>(c)]() -> Json {
        Component* live = ref.Get();
        if (!live) return nullptr;
        Json section = WriteComponentFields(*live);
        live->AddToDump(section);
        return section;
    });
}

// Declared ahead because the functions are mutually recursive: a template's tree can hold entries
// that build further templates.
void BuildInto(World& world, const Json& j, SceneObject& o, LoadContext& context, int depth, PreparedObject* record);
void Replay(World& world, const PreparedObject& p, SceneObject& o, LoadContext& context, int depth);

// Builds a template's tree into `o` (made with the template's name), from its prepared form when it has a
// current one, else from its JSON, preparing it when the build logs nothing; then resolves its references.
void BuildTemplate(World& world, const TemplateAsset& asset, SceneObject& o, LoadContext& context, int depth) {
    // A replay queues references in the context just as a JSON build does, so both paths end with
    // ResolvePending.
    if (asset.IsPrepared()) {
        Replay(world, asset.prepared->root, o, context, depth);
        context.ResolvePending();
        return;
    }
    const AssetDatabase& db = AssetDatabase::Get();
    std::shared_ptr<PreparedTemplate> record;
    if (db.PrepareTemplates()) {
        record = std::make_shared<PreparedTemplate>();
        record->assets = &db;
        record->generation = db.Generation();
        // BuildInto fills in the contents but not the name of the object it is given, so the
        // root's name is taken here. BuildClone reads it back to name later copies.
        record->root.name = o.Name();
    }
    // The flag is cleared so that only this template's own warnings decide about its record, then
    // merged back. If the caller had already warned and this build is clean, the record is kept
    // and the context still ends up as warned.
    const bool warnedBefore = context.warned;
    context.warned = false;
    BuildInto(world, asset.tree, o, context, depth, record ? &record->root : nullptr);
    context.ResolvePending();
    const bool warned = context.warned;
    context.warned = warnedBefore || warned;
    // The generation is compared again because it may have moved during the build, which would
    // leave a record mixing old and new values. A build that throws never gets here and leaves no
    // record.
    if (record && !warned && record->generation == db.Generation()) asset.prepared = std::move(record);
}

// A child entry naming another template: that template's tree, then the entry's overrides.
SceneObject* BuildNested(World& world, const TemplateAsset& nested, const std::string& name, SceneObject* parent, int depth) {
    // The nested tree gets a context of its own, so its errors name its own file and its
    // references are settled from its own root, before the calling entry applies any override. Its
    // warnings stay there too: the outer record may be kept, as it only points at the nested
    // asset, which decides about its own record.
    SceneObject* o = world.CreateObject(name, parent);
    LoadContext inner;
    inner.file = nested.file;
    inner.world = &world;
    inner.root = o;
    BuildTemplate(world, nested, *o, inner, depth);
    return o;
}

// Makes the object for one entry and returns it. `record` is null when nothing is being recorded,
// as for scene files and BuildTree.
SceneObject* BuildNode(World& world, const Json& j, SceneObject* parent, LoadContext& context, int depth, PreparedObject* record) {
    if (!j.is_object()) throw LoadError(context.file + ": an object entry must be a JSON object");
    // A nested template is built from its own file, then takes this entry's overrides.
    if (j.contains("template")) {
        // Depth counts templates within templates, not children: BuildInto hands its own depth on
        // unchanged, and only the nested build below adds one. A template that includes itself
        // climbs from 0 and is stopped at 33 instead of recursing without end.
        if (depth > 32) throw LoadError(context.file + ": templates nest too deep (a template includes itself?)");
        const auto parentWhere = [parent] { return parent ? parent->Path() : std::string("/"); };
        const std::string path = StringKey(j, "template", context.file, parentWhere);
        auto nested = LoadAsset<TemplateAsset>(path);
        if (!nested) throw LoadError(context.file + ": no template at \"" + path + "\"");
        // The template's own faults are its file's, not the file that uses it.
        const std::string name = StringKey(nested->tree, "name", nested->file, [] { return std::string("/"); });
        SceneObject* o = BuildNested(world, *nested, name, parent, depth + 1);
        // Beside "template" an entry may set the name, tag, layer, active flag and placement.
        // Components and children come from the template alone.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!kObjectKeys.count(it.key()) || it.key() == "components" || it.key() == "children")
                throw LoadError(context.file + ": " + o->Path() + ": a template entry cannot set \"" + it.key() + "\"");
        if (record) {
            // This is the template's own name, not the entry's. Replay creates the object under it
            // and then applies the rename, in the order used here.
            record->name = name;
            record->nested = nested;
        }
        // Has to follow BuildNested: the template's own header was applied there, and the entry's
        // values must win over it.
        ReadHeader(j, *o, context, record, true);
        if (j.contains("active")) {
            o->SetActive(BoolKey(j, "active", context.file, [o] { return o->Path(); }));
            if (record) record->active = o->ActiveSelf();
        }
        return o;
    }
    const auto parentWhere = [parent] { return parent ? parent->Path() : std::string("/"); };
    SceneObject* o = world.CreateObject(j.contains("name") ? StringKey(j, "name", context.file, parentWhere) : "Object", parent);
    if (record) record->name = o->Name();
    // Only the first plain object of a tree becomes the root, as its children find the field
    // already set. BuildTree relies on it to destroy a tree whose build failed halfway.
    if (!context.root) context.root = o;
    BuildInto(world, j, *o, context, depth, record);
    return o;
}

void BuildInto(World& world, const Json& j, SceneObject& o, LoadContext& context, int depth, PreparedObject* record) {
    // "template" is refused here because this function fills an object that already exists. A
    // template file whose root names another template therefore cannot come this way, which is why
    // BuildClone sends it through BuildTree.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kObjectKeys.count(it.key()) || it.key() == "template")
            throw LoadError(context.file + ": " + o.Path() + ": unknown key \"" + it.key() + "\"");
    ReadHeader(j, o, context, record, false);
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) throw LoadError(context.file + ": " + o.Path() + ".components: expected an array");
        for (const Json& cj : *it) {
            // The order of the tests matters: indexing a const JSON object with a key it lacks is
            // undefined, so contains() must come before cj["type"].
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                throw LoadError(context.file + ": " + o.Path() + ": a component needs a \"type\"");
            const std::string typeName = cj["type"].get<std::string>();
            const ComponentType* type = ComponentRegistry::Find(typeName);
            if (!type || !type->create)
                throw LoadError(context.file + ": " + o.Path() + ": unknown component type \"" + typeName + "\"");
            PreparedObject::ComponentRecord* part = nullptr;
            if (record) {
                // The pointer is good for this turn of the loop only, since the next emplace_back
                // may move the vector's elements.
                part = &record->components.emplace_back();
                part->type = type;
                part->entry = &cj;
            }
            Component* c = o.AddComponent(*type);
            if (cj.contains("enabled")) {
                c->SetEnabled(BoolKey(cj, "enabled", context.file, [&] { return o.Path() + "/" + typeName; }));
                if (part) part->enabled = c->Enabled();
            }
            if (auto dump = cj.find("dump"); dump != cj.end()) {
                if (!dump->is_string()) throw LoadError(context.file + ": " + o.Path() + "/" + typeName + ".dump: expected a section name");
                AddDumpSection(world, dump->get<std::string>(), c);
                if (part) part->dump = dump->get<std::string>();
            }
            FieldReader reader(cj, context, &o, typeName);
            // Recording has to be switched on before the fields are read, or the record would lack
            // their values.
            if (part) reader.Record(&part->fields);
            ReadComponentFields(*c, reader);
            // The reserved keys were dealt with in this function and are not fields, so the reader
            // is told to accept them.
            reader.CheckUnknown(kComponentReserved);
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw LoadError(context.file + ": " + o.Path() + ".children: expected an array");
        // The pointer to the new child record stays valid through the recursion, because the next
        // sibling is appended only after BuildNode has returned.
        for (const Json& child : *it) BuildNode(world, child, &o, context, depth, record ? &record->children.emplace_back() : nullptr);
    }
    if (j.contains("active")) {
        // The object's own flag is set last, after its components and children; Replay keeps it in
        // the same place.
        o.SetActive(BoolKey(j, "active", context.file, [&o] { return o.Path(); }));
        if (record) record->active = o.ActiveSelf();
    }
}

// The same calls in the same order as the build that prepared `p`, with the values it read.
void Replay(World& world, const PreparedObject& p, SceneObject& o, LoadContext& context, int depth) {
    // For a template's root and for plain children no rename is recorded, so this leaves the name
    // they were created with.
    ApplyHeader(p, o);
    for (const PreparedObject::ComponentRecord& part : p.components) {
        // The type needs no check here: the recording build threw on an unknown type or one that
        // cannot be created, and a failed build leaves no record.
        Component* c = o.AddComponent(*part.type);
        if (part.enabled) c->SetEnabled(*part.enabled);
        if (part.dump) AddDumpSection(world, *part.dump, c);
        FieldReplayer replayer(part.fields, *part.entry, context, &o, part.type->name);
        ReplayComponentFields(*c, replayer);
    }
    for (const PreparedObject& child : p.children) {
        if (child.nested) {
            // The nested template decides for itself whether it is replayed or read from JSON, so
            // an outer replay still works when the inner template has no current record.
            SceneObject* nested = BuildNested(world, *child.nested, child.name, &o, depth + 1);
            ApplyHeader(child, *nested);
            if (child.active) nested->SetActive(*child.active);
            continue;
        }
        SceneObject* made = world.CreateObject(child.name, &o);
        // Plain children share the context, so their references wait until the whole tree is made
        // and BuildTemplate resolves them.
        Replay(world, child, *made, context, depth);
    }
    if (p.active) o.SetActive(*p.active);
}
} // namespace

const std::vector<std::string>& TemplateAsset::Extensions() {
    static const std::vector<std::string> ext{".json"};
    return ext;
}

std::shared_ptr<TemplateAsset> TemplateAsset::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives null without a message, as does JSON that is not a
    // template; only text that fails to parse is logged here.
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
    // The builders count on "name" being present in a loaded template. Whether it is a string is
    // checked only when a copy is built.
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
        // No record is passed, so this tree itself is not prepared; templates nested in it still
        // keep their own records.
        root = BuildNode(world, tree, parent, context, 0, nullptr);
        // BuildNode sets the context's root only for a plain object. When the top entry names a
        // template it is still null here, and it must be set before references are resolved.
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
        SceneObject* o = nullptr;
        // A root that names another template is an entry with overrides, which BuildNode
        // understands and BuildInto rejects.
        if (asset.tree.contains("template")) {
            o = SceneLoader::BuildTree(world, asset.tree, asset.file, parent);
        } else {
            World::DormantScope dormant(world);
            LoadContext context;
            context.file = asset.file;
            context.world = &world;
            try {
                const std::string name = asset.IsPrepared() ? asset.prepared->root.name
                                                            : StringKey(asset.tree, "name", asset.file, [parent] {
                                                                  return parent ? parent->Path() : std::string("/");
                                                              });
                o = world.CreateObject(name, parent);
                // Set before building, because BuildTemplate resolves references before it
                // returns.
                context.root = o;
                BuildTemplate(world, asset, *o, context, 0);
            } catch (...) {
                // `o` is still null when reading the name or creating the object threw, and then
                // there is nothing to remove.
                if (o) world.DestroyNow(o);
                throw;
            }
        }
        // Added after the record took the plain name, so suffixes do not pile up: copies of "Lamp"
        // are each called "Lamp(Clone)".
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
    // Takes the template's local placement as world placement. With an unrotated, unscaled parent
    // at (10, 0, 0) and a template at (1, 2, 3), the copy stands at world (1, 2, 3) instead of
    // (11, 2, 3). Without a parent the two are the same, and the scale is left local either way.
    if (worldPositionStays && parent) {
        Transform& t = o->GetTransform();
        const Vec3 p = t.LocalPosition();
        const Quat q = t.LocalRotation();
        t.SetPosition(p);
        t.SetRotation(q);
    }
    // Waking comes last so that components find the object at its final place.
    world.Awaken(o);
    return o;
}

SceneObject* SceneLoader::Instantiate(World& world, const std::string& templatePath, SceneObject* parent, bool worldPositionStays) {
    auto asset = LoadAsset<TemplateAsset>(templatePath);
    if (!asset) return nullptr;
    return Instantiate(world, *asset, parent, worldPositionStays);
}

// The given position and rotation are world values even under a parent, and replace the template's
// own; its scale is kept.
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
        // Each tree must find its own root. Left set, the field would make BuildNode keep the
        // first tree's root for the later ones.
        context.root = nullptr;
        roots.push_back(BuildNode(world, j, nullptr, context, 0, nullptr));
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
    // Splits at the last dot, then at the last slash: "Room/Lamp/Light.range" gives the field
    // "range", the type "Light" and the object path "Room/Lamp".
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
    // The lambda receives itself as an argument because it cannot name itself to recurse. Disabled
    // components and inactive objects are matched too.
    auto visit = [&](auto& self, SceneObject& o) -> void {
        for (const auto& c : o.Components())
            if (c->Type().name == owner) matches.push_back(c.get());
        for (const auto& child : o.Children()) self(self, *child);
    };
    if (objectPath.empty()) {
        for (const auto& root : world.Roots()) visit(visit, *root);
    } else {
        // The path is tried from the top of the world first, so "Room/Lamp" is looked up as
        // "/Room/Lamp" and only then as written. Just that object's components are searched, not
        // its children's.
        SceneObject* o = world.Find(objectPath.front() == '/' ? objectPath : "/" + objectPath);
        if (!o) o = world.Find(objectPath);
        if (!o) throw LoadError("--set " + target + ": no object \"" + objectPath + "\"");
        for (const auto& c : o->Components())
            if (c->Type().name == owner) matches.push_back(c.get());
    }
    if (matches.empty()) throw LoadError("--set " + target + ": no component " + owner);
    if (matches.size() > 1) throw LoadError("--set " + target + ": " + owner + " is on several objects; name the object");
    // Measured on the raw text before parsing, since text that fails to parse is taken for a plain
    // string below and would hide the real problem.
    if (JsonNestingDepth(value, kMaxJsonDepth) < 0)
        throw LoadError("--set " + target + ": the value nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    std::string error;
    Json parsed = ParseJsonText(value, error);
    if (parsed.is_discarded()) parsed = value;  // bare words are strings
    // Wrapping the value as a one-key object lets it pass through the same field reader as a
    // component in a file, with "--set" standing in for the file name in messages.
    Json object = {{field, parsed}};
    LoadContext context;
    context.file = "--set";
    context.world = &world;
    Component& c = *matches.front();
    FieldReader reader(object, context, &c.Owner(), owner);
    ReadComponentFields(c, reader);
    // No key is reserved here, unlike in BuildInto, so "enabled" counts as a field name and not as
    // the component's switch.
    reader.CheckUnknown({});
    context.ResolvePending();
}

namespace {
// Picks the article by a capital first letter: "an AudioSource", "a Light". An empty noun gets "a
// ".
std::string A(const std::string& noun) { return (noun.empty() || std::string("AEIOU").find(noun[0]) == std::string::npos ? "a " : "an ") + noun; }

struct Need {
    std::string type;
    SceneLoader::NeedLinks links = nullptr;
};
std::vector<Need>& Required() {
    // A function-local static is built on first use. Require runs from static initializers in
    // other source files, whose order against this one is not fixed, so a namespace-level vector
    // might not exist yet.
    static std::vector<Need> needs;
    return needs;
}
} // namespace

// Registering a type again adds no second entry; it only replaces the link check, and only when
// one is given. The constant true is there so the macros can initialize a static with the call.
bool SceneLoader::Require(const std::string& typeName, NeedLinks links) {
    auto it = std::find_if(Required().begin(), Required().end(), [&](const Need& n) { return n.type == typeName; });
    if (it == Required().end()) Required().push_back({typeName, links});
    else if (links) it->links = links;
    return true;
}

std::string SceneLoader::LinkNeed(const Component& owner, const char* field, const Component* target, const std::string& type) {
    const std::string where = owner.Owner().Path() + "'s " + owner.Type().name + "." + field;
    if (!target) return "the game needs " + A(type) + " in " + where + " and there is none";
    if (!target->Enabled()) return "the game needs " + A(type) + " in " + where + " and the one on " + target->Owner().Path() + " is disabled";
    return {};
}

void SceneLoader::CheckRequired(World& world, const std::string& file) {
    // `live` is the first enabled instance on an active object, and `any` the first one met at
    // all, kept to explain why none is usable.
    struct Found { Component* live = nullptr; Component* any = nullptr; };
    std::map<std::string, Found, std::less<>> found;
    auto visit = [&](auto& self, SceneObject& o) -> void {
        for (const auto& c : o.Components()) {
            auto it = std::find_if(Required().begin(), Required().end(), [&](const Need& n) { return n.type == c->Type().name; });
            if (it == Required().end()) continue;
            Found& f = found[it->type];
            if (!f.any) f.any = c.get();
            // Dormant objects are not yet active in the hierarchy, so look up the chain of own flags.
            bool active = true;
            // One inactive ancestor is enough to rule the component out, even when its own object
            // is switched on.
            for (SceneObject* p = &o; p; p = p->Parent()) active = active && p->ActiveSelf();
            if (!f.live && c->Enabled() && active) f.live = c.get();
        }
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : world.Roots()) visit(visit, *root);
    if (found.empty()) return;
    // Sorted, so the message does not depend on registration order.
    std::vector<Need> needs = Required();
    std::sort(needs.begin(), needs.end(), [](const Need& a, const Need& b) { return a.type < b.type; });
    for (const Need& need : needs) {
        auto it = found.find(need.type);
        if (it == found.end()) throw LoadError(file + ": the game needs " + A(need.type) + " in the scene and there is none");
        if (Component* live = it->second.live) {
            if (!need.links) continue;
            // Only the first live instance in tree order is asked about its links.
            if (const std::string missing = need.links(*live); !missing.empty()) throw LoadError(file + ": " + missing);
            continue;
        }
        // Never null: the entry in `found` is created in the same step that sets `any`. If the
        // component is both disabled and on an inactive object, the message says disabled.
        Component* c = it->second.any;
        throw LoadError(file + ": the game needs " + A(need.type) + " and the one on " + c->Owner().Path() +
                        (c->Enabled() ? " is on an inactive object" : " is disabled"));
    }
}

} // namespace mp
