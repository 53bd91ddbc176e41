// tombwright-layout: the tile layout pass over a scene file, for level designers. Keys every
// unlockable by its place in the island's hierarchy and writes the keys, object names and
// tile looks back into the file; --check writes nothing and lists the keys an edit would
// change (a changed key orphans the players' save files of that object) and the tiles whose
// stored look no longer fits their neighbours.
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
    "                 file itself, anywhere in the scenes folder, e.g.\n"
    "                 assets/scenes/Scenes/Concept/Concept6.json\n"
    "  --check        write nothing; list every unlockable whose key the pass would change\n"
    "                 and every tile whose stored look is stale (exit 1 if the pass would\n"
    "                 change the file at all, 0 if not)\n"
    "  --assets DIR   level data folder (default: the game's assets)\n"
    "  --help         show this text\n"
    "Exit status: 0 done, 1 the file is not up to date (--check), 2 wrong arguments or a\n"
    "scene that does not load.\n";

std::filesystem::path DefaultAssets() {
    if (const char* env = std::getenv("TOMBWRIGHT_ASSETS"))
        return env;
    return TW_SOURCE_ASSET_DIR;
}

// The level data folder and the scene name a scene file stands for: the file lies in the
// scenes folder of `assets` when that is given, otherwise in the nearest folder up its path
// that is called "scenes"; subfolders of it make the scene name's folders.
tw::Result<std::pair<std::filesystem::path, std::string>> SceneOfFile(
    const std::filesystem::path& file, const std::filesystem::path& assets) {
    namespace fs = std::filesystem;
    const tw::Error outside{
        "a scene file must lie in the scenes folder of the level data, or a folder inside it"};
    const fs::path normal = file.lexically_normal();
    fs::path root;
    fs::path rel;
    if (!assets.empty()) {
        std::error_code ec;
        const fs::path scenes = fs::weakly_canonical(assets / "scenes", ec);
        const fs::path full = ec ? fs::path() : fs::weakly_canonical(normal, ec);
        if (ec)
            return outside;
        root = assets;
        rel = full.lexically_relative(scenes);
    } else {
        std::vector<fs::path> parts(normal.begin(), normal.end());
        for (size_t i = parts.size() - 1; i-- > 0;)
            if (parts[i] == "scenes") {
                for (size_t k = 0; k < i; ++k)
                    root /= parts[k];
                for (size_t k = i + 1; k < parts.size(); ++k)
                    rel /= parts[k];
                if (root.empty())
                    root = ".";
                break;
            }
    }
    if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".")
        return outside;
    rel.replace_extension();
    return std::pair{root, rel.generic_string()};
}

void PrintKeyChanges(const tw::layout::Outcome& outcome) {
    for (const auto& c : outcome.keyChanges)
        std::printf("%s: %s -> %s\n", c.path.c_str(),
                    c.oldKey.empty() ? "(none)" : c.oldKey.c_str(), c.newKey.c_str());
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
    // A designer may name the file itself, anywhere under a level data's scenes folder.
    if (const std::filesystem::path p(scene); p.extension() == ".json") {
        auto named = SceneOfFile(p, assets);
        if (!named)
            return Fail(scene + ": " + named.error());
        assets = named->first;
        scene = named->second;
    }
    if (assets.empty())
        assets = DefaultAssets();

    auto outcome = tw::layout::Run(assets, scene);
    if (!outcome)
        return Fail(outcome.error());

    if (check) {
        PrintKeyChanges(*outcome);
        for (const auto& c : outcome->staleLooks)
            std::printf("%s: stale look: %s -> %s\n", c.path.c_str(), c.was.c_str(), c.now.c_str());
        if (!outcome->keyChanges.empty())
            std::printf(
                "%zu key(s) would change; players' progress saved under the old keys "
                "would be lost\n",
                outcome->keyChanges.size());
        if (!outcome->staleLooks.empty())
            std::printf("%zu tile look(s) are stale; a run without --check stores them\n",
                        outcome->staleLooks.size());
        if (outcome->changed && outcome->keyChanges.empty() && outcome->staleLooks.empty())
            std::printf(
                "%s: a run without --check would rewrite the file (names, indexes or paths)\n",
                scene.c_str());
        if (outcome->changed || !outcome->keyChanges.empty() || !outcome->staleLooks.empty())
            return 1;
        std::printf("keys and looks unchanged\n");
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
    PrintKeyChanges(*outcome);
    std::printf("%s: written\n", file.string().c_str());
    return 0;
}
