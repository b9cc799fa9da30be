// Generated models: a mesh with the materials of its submeshes, written as a mesh and a template.
#pragma once
#include "engine/render/Mesh.h"

#include <string>
#include <vector>

namespace mp::meshgen {

struct Model {
    std::string meshPath;                // "Meshes/Food/Burger"
    std::string templatePath;            // "Models/Food/Burger"; empty: the mesh only
    Mesh mesh;
    std::vector<std::string> materials;  // one per submesh
    bool castShadow = true;
};

// The hair skins, one per shop entry ("Hairs/hair_1" ...), placed on the head's centre.
std::vector<Model> HairModels();
// Unit primitives, food, the gold coin and effect shapes.
std::vector<Model> PropModels();

} // namespace mp::meshgen
