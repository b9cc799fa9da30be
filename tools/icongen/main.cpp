// Command line of the icon renderer: mp_icongen ASSET_ROOT SOURCE_ROOT OUT_DIR writes OUT_DIR/Icons/<icon>.png
// for every skin of the catalogue "Configs/shop".
#include "IconRender.h"
#include "Png.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/scene/World.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mp_icongen ASSET_ROOT SOURCE_ROOT OUT_DIR\n");
        return 2;
    }
    try {
        mp::World world;  // assets are a world's: this one only loads them
        mp::AssetDatabase& db = world.Assets();
        db.SetBuiltInRoot(argv[1]);  // generated meshes and templates
        db.AddOverlay(argv[2]);      // the data files as they stand in the source tree
        const auto catalogue = mp::LoadAsset<mp::TextAsset>("Configs/shop");
        if (!catalogue) throw std::runtime_error("no catalogue Configs/shop");
        const nlohmann::json shop = nlohmann::json::parse(catalogue->text);
        const std::filesystem::path out = argv[3];
        for (int t = 0; t < shop.at("tabcount").get<int>(); ++t)
            for (const auto& entry : shop.at("tab_" + std::to_string(t))) {
                const std::string icon = entry.at("icon").get<std::string>();
                const mp::icongen::Icon image = mp::icongen::RenderSkinIcon(t, entry.at("name").get<std::string>());
                mp::texgen::writePngRgba(out / "Icons" / (icon + ".png"), image.size, image.size, image.rgba);
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mp_icongen: %s\n", e.what());
        return 1;
    }
    return 0;
}
