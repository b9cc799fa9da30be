// Fuzz target: a damaged store file. The input is a recipe applied to a genuine store holding progress:
// byte 0 picks the side files left beside it, bytes 1-2 where to cut the file, then (offset, value)
// triples that overwrite bytes. The store must always open; a usable one must keep what is set.
#include "FuzzSupport.h"

#include "engine/store/Settings.h"

#include <cstdio>
#include <cstring>
#include <iterator>

using namespace mp;
namespace fs = std::filesystem;

namespace {
std::string g_store, g_wal;  // the genuine file, and a log with frames not yet copied into it
std::unique_ptr<Settings> g_open;  // keeps that log uncopied until the run ends

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Die(const char* what) {
    std::fprintf(stderr, "store invariant broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    const fs::path dir = fuzz::Scratch() / "genuine";
    {
        auto store = Settings::Open(dir);
        store->SetInt("curstage", 5);
        store->SetInt("curgold", 123);
        store->SetString("ShopSave", R"({"tab_0":1,"am_0_1":1})");
        store->Close();
    }
    g_store = ReadAll(dir / Settings::kFileName);
    {
        // Left open at exit: its last commits stay in the log.
        auto store = Settings::Open(dir);
        store->SetInt("muteMusic", 1);
        g_wal = ReadAll(fs::path(dir / Settings::kFileName) += "-wal");
        g_open = std::move(store);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const fs::path dir = fuzz::Scratch() / "damaged";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / Settings::kFileName;

    std::string bytes = g_store;
    const size_t cut = (static_cast<size_t>(data[1]) << 8 | data[2]) * bytes.size() / 65535;
    if (data[0] & 1) bytes.resize(cut);
    for (size_t i = 3; i + 2 < size; i += 3) {
        const size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % std::max<size_t>(bytes.size(), 1);
        if (at < bytes.size()) bytes[at] = static_cast<char>(data[i + 2]);
    }
    fuzz::WriteFile(file, bytes);
    if (data[0] & 2) fuzz::WriteFile(fs::path(file) += "-wal", g_wal);
    if (data[0] & 4) fs::create_directory(fs::path(file) += "-journal");
    if (data[0] & 8) fuzz::WriteFile(fs::path(file) += "-shm", std::string(data[0] & 16 ? 32768 : 7, '\x5a'));

    auto store = Settings::Open(dir);
    if (!store) Die("Open returned nothing");
    const int stage = store->GetInt("curstage", 1);
    store->SetInt("curstage", stage + 1);
    if (store->GetInt("curstage", 1) != stage + 1) Die("a set value is not read back");
    const bool persistent = store->IsPersistent();
    store.reset();
    if (persistent && Settings::Open(dir)->GetInt("curstage", 1) != stage + 1) Die("a committed value is lost on reopen");
    return 0;
}
