// Fuzz target: the script reader of headless runs.
#include "FuzzSupport.h"

#include "engine/runner/Script.h"

using namespace mp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ParseScript(std::string(fuzz::AsText(data, size)), "fuzz.json");
    } catch (const ScriptError&) {
    }
    return 0;
}
