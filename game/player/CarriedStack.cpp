/*
 * Keeps the list of materials the worker carries, in memory and as a JSON side file of material
 * names under "stack". Reading and recording both pass through Load, which takes the file in once
 * and has Parse check it. Record then replaces the list and, during play, writes it out whole, in
 * the same order.
 */
#include "game/player/CarriedStack.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/player/PlayerController.h"
#include "game/state/SideFile.h"
#include "game/world/EditTime.h"

namespace tw {

Result<std::vector<MaterialType>> CarriedStack::Parse(std::span<const uint8_t> bytes, size_t most) {
    if (bytes.size() > kMaxBytes)
        return Error{std::to_string(bytes.size()) + " bytes, above the " +
                     std::to_string(kMaxBytes) + " the worker's stack can take"};
    auto parsed = ParseListFile(bytes, kFileName.substr(1), "stack", 64);
    if (!parsed)
        return Error{parsed.error()};
    const nlohmann::json& list = parsed.value();
    if (list.size() > most)
        return Error{"field stack: " + std::to_string(list.size()) +
                     " items, more than the worker's stack of " + std::to_string(most) + " holds"};
    std::vector<MaterialType> out;
    for (size_t i = 0; i < list.size(); ++i) {
        std::optional<MaterialType> kind;
        if (list[i].is_string())
            kind = ParseMaterialType(list[i].get_ref<const std::string&>());
        // One unknown or non-string entry rejects the whole list, so no shortened stack is ever
        // returned.
        if (!kind)
            return Error{"field stack[" + std::to_string(i) + "]: expected a material's name"};
        out.push_back(*kind);
    }
    return out;
}

void CarriedStack::Load() {
    if (loaded_)
        return;
    // Set before the read, so a read that yields nothing is not repeated on every call.
    loaded_ = true;
    // The stack takes items while it holds at most maxStackSize: it holds up to one more.
    const PlayerController* worker = PlayerController::instance.get();
    // A maxStackSize of 15 allows 16 items; a negative one counts as 0 and allows 1.
    const size_t most = static_cast<size_t>(std::max(0, worker ? worker->maxStackSize : 15)) + 1;
    if (auto items = LoadSideFile<std::vector<MaterialType>>(
            world_, kFileName, kMaxBytes,
            [most](std::span<const uint8_t> b) { return Parse(b, most); }))
        items_ = std::move(*items);
}

const std::vector<MaterialType>& CarriedStack::Items() {
    Load();
    return items_;
}

int32_t CarriedStack::Count(MaterialType kind) {
    Load();
    return static_cast<int32_t>(std::count(items_.begin(), items_.end(), kind));
}

void CarriedStack::Record(std::span<const MaterialType> items) {
    // Without this, a later first Load could overwrite the list recorded here.
    Load();
    // Order counts: the same materials rearranged are a change and get saved.
    if (std::equal(items.begin(), items.end(), items_.begin(), items_.end()))
        return;
    items_.assign(items.begin(), items.end());
    if (!IsPlaying(world_))
        return;
    nlohmann::json list = nlohmann::json::array();
    for (MaterialType kind : items_)
        list.push_back(std::string(MaterialTypeName(kind)));
    const std::string text = nlohmann::json{{"stack", list}}.dump() + "\n";
    if (Status s = world_.System<Storage>().Save(kFileName, {text.begin(), text.end()}); !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

}  // namespace tw
