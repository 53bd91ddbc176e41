/*
 * Holds the picked paths as a set in memory and mirrors it to a side file. Picked and Pick both
 * call Load first, and Pick rewrites the whole file when a new path joins the set during play.
 * Parse refuses the whole file over a single bad entry.
 */
#include "game/graves/PickedCoins.h"

#include <cstdio>

#include "game/state/SideFile.h"
#include "game/world/EditTime.h"

namespace tw {

Result<PickedCoins::Paths> PickedCoins::Parse(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMaxBytes)
        return Error{std::to_string(bytes.size()) + " bytes, above the " +
                     std::to_string(kMaxBytes) + " the picked coins can take"};
    auto parsed = ParseListFile(bytes, kFileName.substr(1), "picked", kMaxPathBytes);
    if (!parsed)
        return Error{parsed.error()};
    const nlohmann::json& list = parsed.value();
    if (list.size() > kMaxCoins)
        return Error{"field picked: " + std::to_string(list.size()) + " coins, more than the " +
                     std::to_string(kMaxCoins) + " a level can hold"};
    Paths out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string() || list[i].get_ref<const std::string&>().empty())
            return Error{"field picked[" + std::to_string(i) + "]: expected a coin's path"};
        out.insert(list[i].get<std::string>());
    }
    return out;
}

void PickedCoins::Load() {
    if (loaded_)
        return;
    // Set before the read, so a file that fails to load isn't tried again and the set stays empty.
    loaded_ = true;
    if (auto paths = LoadSideFile<Paths>(world_, kFileName, kMaxBytes, &PickedCoins::Parse))
        picked_ = std::move(*paths);
}

bool PickedCoins::Picked(std::string_view path) {
    Load();
    return picked_.contains(path);
}

void PickedCoins::Pick(const std::string& path) {
    Load();
    // The insert runs first, so a path counts as picked for this run even when nothing is written.
    // Saving stops above 1024 coins because Parse would refuse such a file.
    if (!picked_.insert(path).second || !IsPlaying(world_) || picked_.size() > kMaxCoins)
        return;
    const std::string text = nlohmann::json{{"picked", nlohmann::json(picked_)}}.dump() + "\n";
    if (Status s = world_.System<Storage>().Save(kFileName, {text.begin(), text.end()}); !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

}  // namespace tw
