// Materials: shader kind, colour and named textures with offset and scale; the asset kind "<path>.mat.json".
//
// File format (all keys may be left out):
//   {"shader": "lit" | "unlit" | "transparent" | "sprite", "color": "#RRGGBB(AA)" or [r, g, b(, a)],
//    "mainTexture": "Skins/clothes", "mainTextureOffset": [u, v], "mainTextureScale": [u, v]}
// A texture that does not load makes the material fail to load (logged with the file).
#pragma once
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

enum class ShaderKind {
    Lit,          // flat-shaded by the sun and the ambient fill
    Unlit,        // colour times texture, no light
    Transparent,  // lit, blended by alpha, drawn after the opaque ones
    Sprite,       // unlit, blended by alpha, both faces
};

const char* ShaderKindName(ShaderKind kind);
std::optional<ShaderKind> ParseShaderKind(std::string_view name);

// A texture bound to a named property of a material, with its placement in UV space.
struct TextureSlot {
    std::string name;  // "_MainTex"
    std::shared_ptr<Texture> texture;
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
};

// A plain value: copying a material gives an independent one (renderers keep such copies).
class Material {
public:
    static constexpr const char* kKind = "material";
    static constexpr const char* kMainTex = "_MainTex";
    static const std::vector<std::string>& Extensions();
    static std::shared_ptr<Material> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    // Builds a material from its JSON form (textures through the asset database); throws std::runtime_error.
    static std::shared_ptr<Material> FromJson(const nlohmann::json& json, const std::string& path);

    Material();

    std::string path;  // asset path of the material, kept by copies
    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    Color color = Color::White();

    // Texture properties by name; setting one that the material lacks adds it.
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    void SetTextureOffset(std::string_view property, const Vec2& offset);
    Vec2 GetTextureOffset(std::string_view property) const;
    void SetTextureScale(std::string_view property, const Vec2& scale);
    Vec2 GetTextureScale(std::string_view property) const;
    bool HasTexture(std::string_view property) const { return Slot(property) != nullptr; }

    // The main texture ("_MainTex"), always present.
    const TextureSlot& Main() const { return m_textures.front(); }
    const std::vector<TextureSlot>& Textures() const { return m_textures; }

    // An independent copy named "<name> (Instance)".
    std::shared_ptr<Material> Instantiate() const;

private:
    const TextureSlot* Slot(std::string_view property) const;
    TextureSlot& SlotFor(std::string_view property);

    std::vector<TextureSlot> m_textures;
};

} // namespace mp
