// The soak: one simulated hour of the autoplayer on the shipped island, headless, each island
// from the boot scene on a fresh data folder and a fresh world, the next one started as soon
// as the last unlockable of the one before opens. It prints what the process and the world
// hold (resident memory, objects, components, routines, tweens, colliders, bodies, saves not
// yet on disk) at the start, every ten simulated minutes and at the end, and for each island
// the change since the island before, taken at the same moment of the game: its first
// playable frame, its finish, and after its world is gone. A leak shows as a figure that
// keeps climbing from island to island; what an island holds more at its end than at its
// start is the land it opened.
//
// Usage: soak_bench [SECONDS]   simulated seconds to play (3600 unless given)
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/autoplay/AutoPlayer.h"
#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Storage.h"
#include "platform/tween/Tweens.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kSampleEvery = 600;

// A data folder of its own, empty at the start and gone at the end.
struct Scratch {
    fs::path path;
    Scratch() {
        char pattern[] = "/tmp/tw-soak-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            path = made;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

struct Counts {
    double residentMiB = 0;
    size_t objects = 0;
    size_t components = 0;
    size_t routines = 0;
    size_t tweens = 0;
    size_t colliders = 0;
    size_t bodies = 0;
    size_t pendingSaves = 0;
};

// Objects in the scene and the survivors, inactive ones included. A loop over a stack: a
// tree as deep as a broken template could make must not end the soak.
size_t ObjectCount(const tw::World& world) {
    size_t n = 0;
    std::vector<const tw::GameObject*> todo;
    for (const tw::GameObject* root : world.Roots())
        todo.push_back(root);
    while (!todo.empty()) {
        const tw::GameObject* obj = todo.back();
        todo.pop_back();
        ++n;
        for (const auto& child : obj->children())
            todo.push_back(child.get());
    }
    return n;
}

Counts Sample(tw::World& world) {
    Counts c;
    c.residentMiB = ResidentMiB();
    c.objects = ObjectCount(world);
    c.components = world.liveComponentCount();
    c.routines = world.liveRoutineCount();
    c.tweens = world.System<tw::Tweens>().liveCount();
    c.colliders = world.System<tw::Physics>().colliderCount();
    c.bodies = world.System<tw::Physics>().bodyCount();
    c.pendingSaves = world.System<tw::Storage>().PendingSaves();
    return c;
}

void PrintHeader() {
    std::printf("%-26s %9s %8s %10s %8s %6s %9s %6s %7s\n", "", "rss MiB", "objects", "components",
                "routines", "tweens", "colliders", "bodies", "pending");
}

void Print(const std::string& what, const Counts& c) {
    std::printf("%-26s %9.1f %8zu %10zu %8zu %6zu %9zu %6zu %7zu\n", what.c_str(), c.residentMiB,
                c.objects, c.components, c.routines, c.tweens, c.colliders, c.bodies,
                c.pendingSaves);
}

long long Delta(size_t now, size_t before) {
    return static_cast<long long>(now) - static_cast<long long>(before);
}

void PrintGrowth(const std::string& what, const Counts& now, const Counts& before) {
    std::printf("%-26s %+9.1f %+8lld %+10lld %+8lld %+6lld %+9lld %+6lld %+7lld\n", what.c_str(),
                now.residentMiB - before.residentMiB, Delta(now.objects, before.objects),
                Delta(now.components, before.components), Delta(now.routines, before.routines),
                Delta(now.tweens, before.tweens), Delta(now.colliders, before.colliders),
                Delta(now.bodies, before.bodies), Delta(now.pendingSaves, before.pendingSaves));
}

// One island's figures at the moments that are the same in every island.
struct Island {
    Counts firstPlayable;
    Counts finish;
    double residentAfter = 0;
    bool finished = false;
};

int Usage(const std::string& why) {
    std::fprintf(stderr, "soak_bench: %s\nUsage: soak_bench [SECONDS]\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double hour = 3600;
    if (argc > 2)
        return Usage("takes at most one argument, got " + std::to_string(argc - 1));
    if (argc == 2) {
        const std::string_view arg = argv[1];
        int seconds = 0;
        const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), seconds);
        if (ec != std::errc() || end != arg.data() + arg.size() || seconds <= 0 ||
            seconds > 7 * 24 * 3600)
            return Usage("SECONDS must be a whole number of seconds from 1 to 604800, got '" +
                         std::string(arg) + "'");
        hour = seconds;
    }

    std::printf("soak: %.0f simulated seconds of autoplay on %s, a fresh island at each finish\n",
                hour, tw::GameDataController::kGameScene);
    PrintHeader();
    std::vector<Island> islands;
    Counts first;
    Counts last;
    bool haveFirst = false;
    double played = 0;
    double nextSample = kSampleEvery;
    while (played < hour) {
        Island island;
        {
            Scratch data;
            if (data.path.empty()) {
                std::fprintf(stderr, "soak_bench: cannot make a data folder in /tmp\n");
                return 1;
            }
            tw::WorldSettings settings;
            settings.assetRoot = TW_SOURCE_ASSET_DIR;
            settings.dataRoot = data.path;
            tw::World world(settings);
            auto& bot = world.System<tw::AutoPlayer>();
            bot.print = [](const std::string&) {};
            if (tw::Status s = world.LoadSceneNow(tw::GameDataController::kBootScene); !s) {
                std::fprintf(stderr, "soak_bench: %s\n", s.error().c_str());
                return 1;
            }
            bool playable = false;
            const std::string n = std::to_string(islands.size() + 1);
            while (played < hour && bot.state() == tw::AutoPlayer::State::Playing) {
                world.Frame(static_cast<float>(kFrame));
                played += kFrame;
                if (!playable && tw::LevelController::instance &&
                    tw::LevelController::instance->playing &&
                    world.activeSceneName() == tw::GameDataController::kGameScene) {
                    playable = true;
                    island.firstPlayable = Sample(world);
                    if (!haveFirst) {
                        first = island.firstPlayable;
                        haveFirst = true;
                        Print("start (island 1 playable)", first);
                    }
                }
                if (played >= nextSample) {
                    nextSample += kSampleEvery;
                    char label[64];
                    std::snprintf(label, sizeof label, "%4.0f s (island %s)", played, n.c_str());
                    Print(label, Sample(world));
                }
            }
            if (bot.state() == tw::AutoPlayer::State::Failed) {
                std::fprintf(stderr, "soak_bench: island %s: the autoplayer gave up: %s\n",
                             n.c_str(), bot.failure().c_str());
                return 1;
            }
            last = Sample(world);
            if (bot.state() == tw::AutoPlayer::State::Finished) {
                island.finished = true;
                island.finish = last;
                Print("island " + n + " finished", last);
            }
            world.System<tw::Storage>().Flush();
        }
        island.residentAfter = ResidentMiB();
        std::printf("%-26s %9.1f\n",
                    ("island " + std::to_string(islands.size() + 1) + " gone").c_str(),
                    island.residentAfter);
        islands.push_back(island);
    }
    Print("end", last);

    std::printf("\ngrowth from one island to the next, at the same moment of the game:\n");
    PrintHeader();
    for (size_t i = 1; i < islands.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        PrintGrowth("island " + n + " playable", islands[i].firstPlayable,
                    islands[i - 1].firstPlayable);
        if (islands[i].finished && islands[i - 1].finished)
            PrintGrowth("island " + n + " finished", islands[i].finish, islands[i - 1].finish);
        std::printf("%-26s %+9.1f\n", ("island " + n + " gone").c_str(),
                    islands[i].residentAfter - islands[i - 1].residentAfter);
    }
    if (islands.size() < 2)
        std::printf("(one island only: give more SECONDS to compare islands)\n");
    PrintGrowth("end against start", last, first);
    return 0;
}
