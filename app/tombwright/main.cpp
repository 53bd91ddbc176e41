// The game. Headless (--headless) it runs frames of exactly 1/60 s with no window, the same
// code path as a windowed run minus the drawing, so tests and scripts drive what a player
// drives.
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/tombwright/Options.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/report/GameReport.h"
#include "platform/core/NumberLocale.h"
#include "platform/core/World.h"
#include "platform/input/InputScriptPlayer.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/FolderLock.h"
#include "platform/storage/Storage.h"

#ifdef TW_HAS_WINDOW
#include "app/tombwright/Windowed.h"
#endif

namespace {

// SIGINT, SIGTERM and SIGHUP (the terminal closed) ask the game to quit as closing its window
// does: the frame loop stops and every pending save is written before the process exits. A second
// signal ends the process at once, for a disk that no longer answers.
volatile std::sig_atomic_t gQuitSignal = 0;

extern "C" void OnQuitSignal(int signal) {
    if (gQuitSignal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gQuitSignal = signal;
}

void InstallQuitSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int QuitSignal() {
    return gQuitSignal;
}

std::filesystem::path DefaultAssets(const char* argv0) {
    if (const char* env = std::getenv("TOMBWRIGHT_ASSETS"))
        return env;
    std::error_code ec;
    const auto exe = std::filesystem::weakly_canonical(argv0, ec);
    const auto installed = exe.parent_path().parent_path() / "share" / "tombwright" / "assets";
    if (!ec && std::filesystem::exists(installed / "scenes", ec))
        return installed;
    return TW_SOURCE_ASSET_DIR;
}

tw::Status Boot(tw::World& world, const tw::app::Options& o) {
    const std::string first = o.scene.empty() ? "Start" : o.scene;
    return world.LoadSceneNow(first);
}

int RunHeadless(const tw::app::Options& o, tw::WorldSettings settings) {
    tw::World world(std::move(settings));
    world.screenWidth = o.screenWidth;
    world.screenHeight = o.screenHeight;
    tw::app::ApplyPictureOptions(o, world);
    if (!o.inputScript.empty()) {
        auto script = tw::InputScript::Load(o.inputScript);
        if (!script) {
            std::fprintf(stderr, "tombwright: %s\n", script.error().c_str());
            return 1;
        }
        world.System<tw::InputScriptPlayer>().SetScript(std::move(script).value());
    }
    tw::AutoPlayer* bot = o.autoplay ? &world.System<tw::AutoPlayer>() : nullptr;
    if (tw::Status s = Boot(world, o); !s) {
        std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
        return 1;
    }
    constexpr float kFrame = 1.0f / 60.0f;
    // Without --frames the bot runs until it finishes or gives up (it bounds its own time).
    const int64_t frames = o.frames.value_or(INT64_MAX);
    int64_t ran = 0;
    tw::FrameTimes times;
    for (; ran < frames && QuitSignal() == 0; ++ran) {
        if (bot && bot->state() != tw::AutoPlayer::State::Playing)
            break;
        const auto start = std::chrono::steady_clock::now();
        world.Frame(kFrame);
        times.Add(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!world.sceneLoadError().empty()) {
            std::fprintf(stderr, "tombwright: %s\n", world.sceneLoadError().c_str());
            return 1;
        }
    }
    // Quitting waits for every pending save; the summary shows that no frame waited for one.
    tw::Storage& storage = world.System<tw::Storage>();
    const bool unsaved = storage.FlushAndReport();
    std::printf("tombwright: ran %lld frames, ending in scene \"%s\"\n",
                static_cast<long long>(ran), world.activeSceneName().c_str());
    std::printf(
        "tombwright: %llu saves asked for, %llu written, %llu failed; frames that "
        "waited for the disk: %llu\n",
        static_cast<unsigned long long>(storage.requested()),
        static_cast<unsigned long long>(storage.written()),
        static_cast<unsigned long long>(storage.failedWrites()),
        static_cast<unsigned long long>(storage.frameWaits()));
    if (!o.report.empty()) {
        if (tw::Status s = tw::WriteReport(o.report, tw::BuildReport(world, ran, times)); !s)
            std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
    }
    if (unsaved)
        return 3;
    if (const int signal = QuitSignal(); signal != 0) {
        std::fprintf(stderr, "tombwright: stopped by signal %d after %lld frames; saves written\n",
                     signal, static_cast<long long>(ran));
        return 128 + signal;
    }
    // The saves are written either way, so a run that gave up can be looked at and resumed.
    if (bot && bot->state() == tw::AutoPlayer::State::Failed)
        return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = tw::app::ParseOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "tombwright: %s\n%s", parsed.error().c_str(), tw::app::Usage());
        return 2;
    }
    const tw::app::Options& o = parsed.value();
    if (o.help) {
        std::fputs(tw::app::Usage(), stdout);
        return 0;
    }
    // HUD numbers follow the player's locale. One that is not installed leaves the point, as
    // a C program's setlocale(LC_ALL, "") would, without a word.
    (void)tw::UseNumberLocale("");
    tw::WorldSettings settings;
    settings.assetRoot = o.assetDir.empty() ? DefaultAssets(argv[0]) : o.assetDir;
    settings.dataRoot = o.dataDir.empty() ? tw::DataFolder::DefaultRoot() : o.dataDir;
    settings.configFile = o.configFile;
    settings.seed = o.seed;
    // Held until the process ends: a second game on the folder is refused before it reads,
    // cleans up or writes anything there.
    auto lock = tw::FolderLock::Acquire(settings.dataRoot);
    if (!lock) {
        std::fprintf(stderr, "tombwright: %s\n", lock.error().c_str());
        return 2;
    }
    InstallQuitSignals();
    if (o.headless)
        return RunHeadless(o, std::move(settings));
#ifdef TW_HAS_WINDOW
    tw::app::WindowedOptions w;
    w.settings = std::move(settings);
    w.options = o;
    w.boot = [&o](tw::World& world) { return Boot(world, o); };
    w.quitSignal = QuitSignal;
    return tw::app::RunWindowed(w);
#else
    std::fprintf(stderr, "tombwright: this build has no window; run with --headless --frames N\n");
    return 2;
#endif
}
