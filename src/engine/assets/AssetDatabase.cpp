// Asset lookup over the overlay and built-in roots, and the text asset kind.
#include "engine/assets/AssetDatabase.h"

#include "engine/assets/JsonText.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mp {

// Finds the file behind an asset path and reads it as JSON or plain text. Load in the header calls
// Resolve, hands the file to the asset kind's own loader and ends in ReportMissing when no asset
// comes out. JSON kinds pass through LoadJsonAssetErased, which turns parse and builder errors
// into one log line and null, so callers test for null and need not catch them.
AssetDatabase& AssetDatabase::Get() { return World::Current().Assets(); }

std::filesystem::path AssetDatabase::Resolve(const std::string& path, const std::vector<std::string>& extensions) const {
    // Asset paths are relative names inside the asset tree; anything that could climb out is not one.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos || path.find('\\') != std::string::npos)
        return {};
    auto tryRoot = [&](const std::filesystem::path& root) -> std::filesystem::path {
        // An unset root would otherwise make the candidate relative to the working directory.
        if (root.empty()) return {};
        // Extensions are tried within one root before moving on, so an overlay's .txt beats a
        // built-in .json of the same path.
        for (const auto& ext : extensions) {
            std::filesystem::path candidate = root / (path + ext);
            // With an error code, a failing file system query counts as not found instead of
            // throwing.
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
        return {};
    };
    for (const auto& overlay : m_overlays)
        if (auto found = tryRoot(overlay); !found.empty()) return found;
    return tryRoot(m_builtIn);
}

void AssetDatabase::ReportMissing(const std::string& kind, const std::string& path) {
    // The set makes each kind and path log once, until ClearCache empties it. Load also comes here
    // when a file was found but its loader gave null.
    if (m_missing.insert(kind + ":" + path).second) Log::Debug("no " + kind + " asset at \"" + path + "\"");
}

// Works on shared_ptr<void> so that reading and error handling are not repeated per asset type;
// LoadJsonAsset casts the result back.
std::shared_ptr<void> LoadJsonAssetErased(const std::filesystem::path& file,
                                          const std::function<std::shared_ptr<void>(const nlohmann::json&)>& build) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    // Parsing from memory is several times quicker than from the stream.
    std::string text;
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which must not become a huge size.
    text.resize(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A read that comes up short sets the fail state, so a partly read text never reaches the
    // parser.
    if (!in) {
        Log::Error(file.string() + ": cannot be read");
        return nullptr;
    }
    std::string error;
    const nlohmann::json tree = ParseJsonText(text, error);
    if (tree.is_discarded()) {
        Log::Error(file.string() + ": " + error);
        return nullptr;
    }
    try {
        return build(tree);
    } catch (const std::exception& e) {
        Log::Error(file.string() + ": " + e.what());
        return nullptr;
    }
}

const std::vector<std::string>& TextAsset::Extensions() {
    static const std::vector<std::string> ext{".json", ".txt"};
    return ext;
}

std::shared_ptr<TextAsset> TextAsset::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    // Inserting an empty file sets the fail bit on the string stream, not on the file; the result
    // is still an asset, with empty text.
    text << in.rdbuf();
    auto asset = std::make_shared<TextAsset>();
    asset->path = path;
    asset->text = text.str();
    return asset;
}

} // namespace mp
