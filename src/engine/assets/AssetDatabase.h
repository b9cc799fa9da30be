// Packaged assets by path ("Configs/stage", "Audios/Sounds/gold"): search roots (an overlay first), a
// cache per kind, and typed loading. An asset kind is any type with:
//   static constexpr const char* kKind;                        // "text", "template", "audio clip"...
//   static const std::vector<std::string>& Extensions();       // tried in order: {".json"}, {".wav", ".ogg"}
//   static std::shared_ptr<T> LoadFromFile(const std::filesystem::path& file, const std::string& path);
// A path that does not resolve gives null; the database logs it once at debug level.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace mp {

class AssetDatabase {
public:
    // The current world's database (each world has its own roots and cache).
    static AssetDatabase& Get();

    // Built-in assets; overlays are searched before them, the last added first.
    void SetBuiltInRoot(const std::filesystem::path& root) { m_builtIn = root; ++m_generation; }
    const std::filesystem::path& BuiltInRoot() const { return m_builtIn; }
    void AddOverlay(const std::filesystem::path& root) { m_overlays.insert(m_overlays.begin(), root); ++m_generation; }
    void ClearOverlays() { m_overlays.clear(); ++m_generation; }
    void ClearCache() { m_cache.clear(); m_missing.clear(); ++m_generation; }
    // Changes whenever a path may load something else than before (roots changed, cache dropped): what
    // was worked out from loaded assets (a template's prepared form) holds only while it stays the same.
    uint64_t Generation() const { return m_generation; }
    // Templates keep the form their first build read (on by default); off, every copy is read from JSON.
    void SetPrepareTemplates(bool on) { m_prepareTemplates = on; }
    bool PrepareTemplates() const { return m_prepareTemplates; }

    // The file an asset path resolves to with one of the extensions, or empty.
    std::filesystem::path Resolve(const std::string& path, const std::vector<std::string>& extensions) const;

    template <class T>
    std::shared_ptr<T> Load(const std::string& path);
    // Drops a cached asset so the next Load reads the file again.
    template <class T>
    void Forget(const std::string& path) {
        if (auto kind = m_cache.find(std::type_index(typeid(T))); kind != m_cache.end()) kind->second.erase(path);
        ++m_generation;
    }
    // How many files were read from disk; lets tests tell a cache hit from a read.
    int DiskReads() const { return m_diskReads; }

private:
    void ReportMissing(const std::string& kind, const std::string& path);

    std::filesystem::path m_builtIn;
    std::vector<std::filesystem::path> m_overlays;
    // By kind, then by path: a stage asks for the same few hundred assets thousands of times.
    std::unordered_map<std::type_index, std::unordered_map<std::string, std::shared_ptr<void>>> m_cache;
    std::set<std::string> m_missing;
    int m_diskReads = 0;
    uint64_t m_generation = 0;
    bool m_prepareTemplates = true;
};

template <class T>
std::shared_ptr<T> AssetDatabase::Load(const std::string& path) {
    auto& cached = m_cache[std::type_index(typeid(T))];
    if (auto it = cached.find(path); it != cached.end()) return std::static_pointer_cast<T>(it->second);
    const std::filesystem::path file = Resolve(path, T::Extensions());
    std::shared_ptr<T> asset;
    if (!file.empty()) {
        ++m_diskReads;
        asset = T::LoadFromFile(file, path);
    }
    if (!asset) {
        ReportMissing(T::kKind, path);
        return nullptr;
    }
    m_cache[std::type_index(typeid(T))][path] = asset;  // loading may have added kinds
    return asset;
}

// Shorthand for game code.
template <class T>
std::shared_ptr<T> LoadAsset(const std::string& path) { return AssetDatabase::Get().Load<T>(path); }

// Reads a JSON asset file and builds the asset from it; a file that does not parse, or whose builder
// throws, gives null with one error line naming the file.
template <class T>
std::shared_ptr<T> LoadJsonAsset(const std::filesystem::path& file, const std::function<std::shared_ptr<T>(const nlohmann::json&)>& build);
std::shared_ptr<void> LoadJsonAssetErased(const std::filesystem::path& file,
                                          const std::function<std::shared_ptr<void>(const nlohmann::json&)>& build);
template <class T>
std::shared_ptr<T> LoadJsonAsset(const std::filesystem::path& file, const std::function<std::shared_ptr<T>(const nlohmann::json&)>& build) {
    return std::static_pointer_cast<T>(LoadJsonAssetErased(file, [&](const nlohmann::json& j) -> std::shared_ptr<void> { return build(j); }));
}

// A whole text file ("Configs/stage" is Configs/stage.json).
struct TextAsset {
    static constexpr const char* kKind = "text";
    static const std::vector<std::string>& Extensions();
    static std::shared_ptr<TextAsset> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    std::string path;
    std::string text;
};

} // namespace mp
