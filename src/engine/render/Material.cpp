// Material texture properties, copies, and reading material files.
#include "engine/render/Material.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonText.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>

namespace mp {

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Accepts exactly two numbers, whole or fractional, and throws otherwise. `what` is the key being
// read and serves only to name it in the error text.
Vec2 ReadVec2(const Json& j, const char* what) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        Fail(std::string("\"") + what + "\" must be [x, y]");
    if (!IsSaneNumber(j[0]) || !IsSaneNumber(j[1])) Fail(std::string("\"") + what + "\" is out of range: " + j.dump());
    return {j[0].get<float>(), j[1].get<float>()};
}

// For the string form the length is tested as well as the sscanf count, because sscanf stops after
// its last field: without it "#RRGGBBAA" would match the three-field pattern and lose its alpha.
// "#FF8000" gives r 255, g 128, b 0 with a left at 255, so the result is about (1, 0.502, 0, 1).
Color ReadColor(const Json& j) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        const bool ok = (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) ||
                        (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4);
        if (!ok) Fail("\"color\" must be \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]");
        return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) Fail("\"color\" must be \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]");
    // Starts at 1 so that a three-number array leaves alpha opaque. Components are not clamped to
    // 0..1 here.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) Fail("\"color\" components must be numbers");
        if (!IsSaneNumber(j[i])) Fail("\"color\" is out of range: " + j.dump());
        c[i] = j[i].get<float>();
    }
    return Color(c[0], c[1], c[2], c[3]);
}

} // namespace

const char* ShaderKindName(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Lit: return "lit";
        case ShaderKind::Unlit: return "unlit";
        case ShaderKind::Transparent: return "transparent";
        case ShaderKind::Sprite: return "sprite";
    }
    // Reached only by a value outside the enumerators.
    return "lit";
}

// Compares against ShaderKindName(), so the spelling lives in one place. The match is exact, "Lit"
// is not found, and a new kind has to be added to this list too before files can use it.
std::optional<ShaderKind> ParseShaderKind(std::string_view name) {
    for (ShaderKind k : {ShaderKind::Lit, ShaderKind::Unlit, ShaderKind::Transparent, ShaderKind::Sprite})
        if (name == ShaderKindName(k)) return k;
    return std::nullopt;
}

// Main() returns the front of m_textures unchecked, so the main slot has to be created here and
// stay first. SlotFor() keeps that by appending only.
Material::Material() { m_textures.push_back(TextureSlot{kMainTex, nullptr, {0, 0}, {1, 1}}); }

const TextureSlot* Material::Slot(std::string_view property) const {
    for (const TextureSlot& s : m_textures)
        if (s.name == property) return &s;
    return nullptr;
}

// The reference points into the vector, so it holds only until another slot is added. A slot
// created by setting just an offset or scale has a null texture, yet HasTexture() answers true for
// it.
TextureSlot& Material::SlotFor(std::string_view property) {
    for (TextureSlot& s : m_textures)
        if (s.name == property) return s;
    m_textures.push_back(TextureSlot{std::string(property), nullptr, {0, 0}, {1, 1}});
    return m_textures.back();
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    SlotFor(property).texture = std::move(texture);
}

// Null means either that the property is missing or that its slot has no texture.
std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    const TextureSlot* s = Slot(property);
    return s ? s->texture : nullptr;
}

void Material::SetTextureOffset(std::string_view property, const Vec2& offset) { SlotFor(property).offset = offset; }

// A missing property reads as offset (0, 0), the value a new slot starts with, and asking does not
// create the slot.
Vec2 Material::GetTextureOffset(std::string_view property) const {
    const TextureSlot* s = Slot(property);
    return s ? s->offset : Vec2(0, 0);
}

void Material::SetTextureScale(std::string_view property, const Vec2& scale) { SlotFor(property).scale = scale; }

Vec2 Material::GetTextureScale(std::string_view property) const {
    const TextureSlot* s = Slot(property);
    return s ? s->scale : Vec2(1, 1);
}

// The copy has its own slots, colour and shader, but the texture pointers in the slots still lead
// to the same Texture objects. An instance of an instance gets the suffix twice.
std::shared_ptr<Material> Material::Instantiate() const {
    auto copy = std::make_shared<Material>(*this);
    copy->name = name + " (Instance)";
    return copy;
}

const std::vector<std::string>& Material::Extensions() {
    static const std::vector<std::string> ext{".mat.json"};
    return ext;
}

std::shared_ptr<Material> Material::FromJson(const Json& json, const std::string& path) {
    if (!json.is_object()) Fail("a material is a JSON object");
    static const std::set<std::string> known{"shader", "color", "mainTexture", "mainTextureOffset", "mainTextureScale"};
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!known.count(it.key())) Fail("unknown key \"" + it.key() + "\"");
    auto m = std::make_shared<Material>();
    m->path = path;
    const size_t slash = path.find_last_of('/');
    m->name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (json.contains("shader")) {
        const Json& s = json["shader"];
        // A value that is not a string becomes nullopt, so it ends in the same error as an unknown
        // name.
        auto kind = s.is_string() ? ParseShaderKind(s.get<std::string>()) : std::nullopt;
        if (!kind) Fail("\"shader\" must be \"lit\", \"unlit\", \"transparent\" or \"sprite\"");
        m->shader = *kind;
    }
    if (json.contains("color")) m->color = ReadColor(json["color"]);
    // An explicit null counts as no texture and leaves the main slot empty.
    if (json.contains("mainTexture") && !json["mainTexture"].is_null()) {
        const Json& t = json["mainTexture"];
        if (!t.is_string()) Fail("\"mainTexture\" must be a texture path");
        auto texture = LoadAsset<Texture>(t.get<std::string>());
        if (!texture) Fail("no texture at \"" + t.get<std::string>() + "\"");
        m->SetTexture(kMainTex, std::move(texture));
    }
    if (json.contains("mainTextureOffset")) m->SetTextureOffset(kMainTex, ReadVec2(json["mainTextureOffset"], "mainTextureOffset"));
    if (json.contains("mainTextureScale")) m->SetTextureScale(kMainTex, ReadVec2(json["mainTextureScale"], "mainTextureScale"));
    return m;
}

std::shared_ptr<Material> Material::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    return LoadJsonAsset<Material>(file, [&](const Json& json) { return FromJson(json, path); });
}

} // namespace mp
