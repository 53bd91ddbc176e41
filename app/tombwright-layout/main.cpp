// tombwright-layout: the tile layout pass over a scene file, for level designers. Keys every
// unlockable by its place in the island's hierarchy and writes the keys, object names and
// tile looks back into the file; --check writes nothing and lists the keys an edit would
// change, because a changed key orphans the players' save files of that object.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/tombwright-layout/SceneLayout.h"
#include "platform/storage/DataFolder.h"

namespace {

const char* kUsage =
    "usage: tombwright-layout [--check] [--assets DIR] SCENE\n"
    "  SCENE          scene name under the level data, e.g. SmallIsland, or the scene\n"
    "                 file itself, e.g. assets/scenes/SmallIsland.json\n"
    "  --check        write nothing; list every unlockable whose key the pass would change\n"
    "                 (exit 1 if any, 0 if none)\n"
    "  --assets DIR   level data folder (default: the game's assets)\n"
    "  --help         show this text\n"
    "Exit status: 0 done, 1 keys would change (--check), 2 wrong arguments or a scene that\n"
    "does not load.\n";

std::filesystem::path DefaultAssets() {
    if (const char* env = std::getenv("TOMBWRIGHT_ASSETS"))
        return env;
    return TW_SOURCE_ASSET_DIR;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tombwright-layout: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::filesystem::path assets;
    std::string scene;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--assets") {
            if (i + 1 >= argc)
                return Fail("--assets needs a folder\n" + std::string(kUsage));
            assets = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Fail("unknown option " + arg + "\n" + kUsage);
        } else if (!scene.empty()) {
            return Fail("one scene at a time (got \"" + scene + "\" and \"" + arg + "\")");
        } else {
            scene = arg;
        }
    }
    if (scene.empty())
        return Fail(std::string("no scene given\n") + kUsage);
    // A designer may name the file itself: ".../scenes/NAME.json" names its level data too.
    if (const std::filesystem::path p(scene); p.extension() == ".json") {
        const std::filesystem::path dir = p.parent_path();
        std::error_code ec;
        const bool otherAssets =
            !assets.empty() && !std::filesystem::equivalent(assets, dir.parent_path(), ec);
        if (dir.filename() != "scenes" || otherAssets)
            return Fail(scene + ": a scene file must lie in the scenes folder of the level data");
        assets = dir.parent_path().empty() ? std::filesystem::path(".") : dir.parent_path();
        scene = p.stem().string();
    }
    if (assets.empty())
        assets = DefaultAssets();

    auto outcome = tw::layout::Run(assets, scene);
    if (!outcome)
        return Fail(outcome.error());

    if (check) {
        for (const auto& c : outcome->keyChanges)
            std::printf("%s: %s -> %s\n", c.path.c_str(),
                        c.oldKey.empty() ? "(none)" : c.oldKey.c_str(), c.newKey.c_str());
        if (!outcome->keyChanges.empty()) {
            std::printf(
                "%zu key(s) would change; players' progress saved under the old keys "
                "would be lost\n",
                outcome->keyChanges.size());
            return 1;
        }
        std::printf("keys unchanged\n");
        return 0;
    }
    if (!outcome->changed) {
        std::printf("%s: up to date\n", scene.c_str());
        return 0;
    }
    const auto file = assets / "scenes" / (scene + ".json");
    const std::string& text = outcome->text;
    if (tw::Status s = tw::WriteFileAtomically(
            file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        !s)
        return Fail(file.string() + ": " + s.error());
    for (const auto& c : outcome->keyChanges)
        std::printf("%s: %s -> %s\n", c.path.c_str(),
                    c.oldKey.empty() ? "(none)" : c.oldKey.c_str(), c.newKey.c_str());
    std::printf("%s: written\n", file.string().c_str());
    return 0;
}
