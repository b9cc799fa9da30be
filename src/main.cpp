// Entry point: parses the command line and runs the game headless or in a window.
#include "bot/StageCheck.h"
#include "bot/StageMap.h"
#include "bot/StageRuns.h"
#include "engine/core/Log.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Options.h"

#include <cstdio>
#include <iostream>

#ifdef MP_WEB
#include "platform/web/WebApp.h"

#include <vector>
#elif defined(MP_HAVE_SDL)
#include "platform/sdl/DesktopApp.h"
#endif

// Turns the command line into options and hands control to one runner, whose result becomes the
// exit code. Bad options and a help request end the run before anything is set up. After that the
// stage check comes before the stage map, and both come before the choice between window and
// headless, so a level tool wins over the other modes.
int main(int argc, char** argv) {
#ifdef MP_WEB
    std::vector<std::string> pageArgs = mp::PageArguments(argc, argv);
    std::vector<char*> pageArgv;
    // These pointers lead into the strings of pageArgs, so that vector must stay unchanged and
    // alive for as long as argv is used.
    for (std::string& a : pageArgs) pageArgv.push_back(a.data());
    argc = static_cast<int>(pageArgv.size());
    argv = pageArgv.data();
#endif
    std::string error;
    auto options = mp::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "munchpunch: %s\n%s", error.c_str(), mp::UsageText());
        return mp::kExitUsage;
    }
    if (options->help) {
        std::fputs(mp::UsageText(), stdout);
        return mp::kExitOk;
    }
    if (options->verbose) mp::Log::SetMinimumLevel(mp::LogLevel::Debug);
    mp::GameHost::SetGameSetup([](mp::World& world, const mp::Options& o) {
        if (o.autoplay) mp::bot::Install(world, o, std::cout);
    });
    // The level tools run without a window and end the run.
    if (options->checkStages) return mp::bot::RunStageCheck(*options, std::cout);
    // Zero or less means that no map was asked for.
    if (options->stageMapStage > 0) {
        std::string mapError;
        const int code = mp::bot::RunStageMap(*options, mapError);
        if (code != 0) std::fprintf(stderr, "munchpunch: %s\n", mapError.c_str());
        return code;
    }
#ifdef MP_WEB
    if (!options->headless) return mp::RunWeb(*options);
#elif defined(MP_HAVE_SDL)
    if (!options->headless) return mp::RunDesktop(*options);
#else
    if (!options->headless) mp::Log::Info("this build has no window; running headless");
#endif
    return mp::GameHost::RunHeadless(*options, std::cout);
}
