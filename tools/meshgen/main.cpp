// Command line of the content generator: mp_meshgen OUT_ASSET_DIR SOURCE_ASSET_DIR, or mp_meshgen --rest-pose.
#include "Character.h"
#include "Clips.h"
#include "MeshBuilder.h"
#include "Models.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace mp;
using namespace mp::meshgen;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Generates the character, hair and prop meshes, the runner's clips and a preview template, and
// writes them below the output folder. Models pass through WriteModel, which hands the mesh to
// WriteMesh and adds a template if one is wanted. The preview is derived from the source folder's
// runner template, not from anything generated here. Failures travel as exceptions to main, which
// turns them into an exit code; the rest pose option only prints.
void WriteMesh(const fs::path& out, const std::string& path, const Mesh& mesh) {
    // Checked before anything is written, so a mesh that fails validation leaves no new file
    // behind; the path in the message tells which one it was.
    if (const std::string problem = mesh.Validate(); !problem.empty())
        throw std::runtime_error(path + ": " + problem);
    const fs::path file = out / (path + ".mesh.json");
    WriteJsonFile(file, MeshToJson(mesh));
    // Beside it, the mesh exactly as the game reads that file back, in a form it loads without parsing.
    std::ifstream in(file, std::ios::binary);
    // Converts the parsed file, not the mesh in memory, so any rounding in the JSON text is in
    // both forms. The JSON must therefore be written first.
    const std::string binary = Mesh::ToBinary(*Mesh::FromJson(Json::parse(in), path));
    std::ofstream bin(Mesh::BinaryBeside(file), std::ios::binary | std::ios::trunc);
    bin.write(binary.data(), static_cast<std::streamsize>(binary.size()));
    if (!bin) throw std::runtime_error("cannot write " + Mesh::BinaryBeside(file).string());
}

void WriteModel(const fs::path& out, const Model& model) {
    WriteMesh(out, model.meshPath, model.mesh);
    // A model without a template path is a bare mesh, and its material list is not checked.
    // Otherwise there must be one material per submesh; a mismatch throws after the mesh has been
    // written.
    if (model.templatePath.empty()) return;
    if (model.materials.size() != model.mesh.SubMeshCount())
        throw std::runtime_error(model.templatePath + ": " + std::to_string(model.materials.size()) + " materials for " +
                                 std::to_string(model.mesh.SubMeshCount()) + " submeshes");
    // Keeps what follows the last slash, so "A/B" gives "B". Without a slash, npos + 1 wraps to 0
    // and the whole path is the name.
    const std::string name = model.templatePath.substr(model.templatePath.find_last_of('/') + 1);
    const Json tree = {{"name", name},
                       {"components", Json::array({{{"type", "MeshRenderer"},
                                                    {"mesh", model.meshPath},
                                                    {"materials", model.materials},
                                                    {"castShadow", model.castShadow}}})}};
    WriteJsonFile(out / (model.templatePath + ".json"), tree);
}

// The shop's preview figure: the runner's tree on the "UI" layer (the preview camera's), without shadows.
void WritePreview(const fs::path& out, const fs::path& source) {
    std::ifstream in(source / "Characters/Runner.json");
    if (!in) throw std::runtime_error("cannot read " + (source / "Characters/Runner.json").string());
    Json tree = Json::parse(in);
    std::function<void(Json&)> visit = [&](Json& node) {
        // Set on each node down the tree, replacing any layer it had, because the recursion covers
        // children at every depth.
        node["layer"] = "UI";
        if (node.contains("components"))
            for (Json& c : node["components"])
                if (c.value("type", "") == "MeshRenderer" || c.value("type", "") == "SkinnedMeshRenderer") c["castShadow"] = false;
        if (node.contains("children"))
            for (Json& child : node["children"]) visit(child);
    };
    visit(tree);
    // Only the root is renamed, after the walk. Joint paths such as "Body/Hips" start below the
    // root, so they are unaffected.
    tree["name"] = "Preview";
    WriteJsonFile(out / "Characters/Preview.json", tree);
}

void PrintRestPose() {
    const Pose rest = RestPose();
    std::printf("Hips position %.4f %.4f %.4f\n", rest.hips.x, rest.hips.y, rest.hips.z);
    for (int j = 0; j < rig::kJointCount; ++j)
        std::printf("%s rotation %.4f %.4f %.4f\n", rig::kPaths[static_cast<size_t>(j)].c_str(), rest.euler[static_cast<size_t>(j)].x,
                    rest.euler[static_cast<size_t>(j)].y, rest.euler[static_cast<size_t>(j)].z);
}

} // namespace

int main(int argc, char** argv) {
    // Tested before the argument count check, which would reject this two-argument form as wrong
    // usage.
    if (argc == 2 && std::string(argv[1]) == "--rest-pose") {
        PrintRestPose();
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: mp_meshgen OUT_ASSET_DIR SOURCE_ASSET_DIR | mp_meshgen --rest-pose\n");
        return 2;
    }
    try {
        const fs::path out = argv[1], source = argv[2];
        WriteMesh(out, "Meshes/Character/Torso", TorsoMesh());
        WriteMesh(out, "Meshes/Character/Head", HeadMesh());
        WriteMesh(out, "Meshes/Character/UpperArm", UpperArmMesh());
        WriteMesh(out, "Meshes/Character/ForeArm", ForeArmMesh());
        WriteMesh(out, "Meshes/Character/Hand", HandMesh());
        WriteMesh(out, "Meshes/Character/Thigh", ThighMesh());
        WriteMesh(out, "Meshes/Character/Shin", ShinMesh());
        WriteMesh(out, "Meshes/Character/Shoe", ShoeMesh());
        for (const Model& m : HairModels()) WriteModel(out, m);
        for (const Model& m : PropModels()) WriteModel(out, m);
        for (const BakedClip& clip : RunnerClips()) WriteJsonFile(out / ("Anims/Character/" + clip.name + ".anim.json"), clip.json);
        WritePreview(out, source);
    } catch (const std::exception& e) {
        // The first failure skips the remaining steps, but files already written stay. Exit code 1
        // means generation failed, 2 means wrong arguments.
        std::fprintf(stderr, "mp_meshgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
