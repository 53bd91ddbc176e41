/*
 * Gathers one JSON object from the running game and writes finished text to disk. BuildReport
 * reads the live controllers and the storage counters, and takes its frame figures from the
 * samples in FrameTimes. A missing level, player or guide becomes null and a missing ledger an
 * empty object, so a report can be built at any stage. WriteReport knows nothing of the content.
 */
#include "game/report/GameReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/guidance/GuiadanceController.h"
#include "game/player/PlayerController.h"
#include "game/resources/MaterialController.h"
#include "game/state/MaterialType.h"
#include "game/world/UnlockableController.h"
#include "platform/core/MessageText.h"
#include "platform/core/World.h"
#include "platform/storage/Storage.h"

namespace tw {

void FrameTimes::Add(double milliseconds) {
    if (!sawFirst_) {
        sawFirst_ = true;
        return;
    }
    samples_.push_back(static_cast<float>(milliseconds));
}

// Nearest rank is ceil(q * n) - 1: with 4 samples, 0.5 gives index 1 and 0.99 gives index 3. At q
// = 0 nothing is subtracted, as that would wrap the unsigned rank below zero.
double FrameTimes::Quantile(double q) const {
    if (samples_.empty())
        return 0;
    // A copy, because nth_element reorders its input and this method must leave the samples as
    // they are.
    std::vector<float> sorted = samples_;
    const size_t rank =
        std::min(sorted.size() - 1, static_cast<size_t>(std::ceil(q * sorted.size())) - (q > 0));
    std::nth_element(sorted.begin(), sorted.begin() + rank, sorted.end());
    return sorted[rank];
}

double FrameTimes::Max() const {
    return samples_.empty() ? 0 : *std::max_element(samples_.begin(), samples_.end());
}

namespace {

// Keeps three decimals, so 16.66667 becomes 16.667; the worker's coordinates go through it too.
double Rounded(double ms) {
    return std::round(ms * 1000.0) / 1000.0;
}

nlohmann::ordered_json Worker() {
    nlohmann::ordered_json worker = nullptr;
    const LevelController* level = LevelController::instance.get();
    PlayerController* player = level ? level->playerController.get() : nullptr;
    if (!player)
        return worker;
    const Vec3 p = player->gameObject().position();
    // Items whose object or material is gone are skipped, so the list can be shorter than the
    // carried stack.
    nlohmann::ordered_json stack = nlohmann::ordered_json::array();
    for (const auto& item : player->stackedObjects)
        if (const MaterialController* m = item.get(); m && m->material)
            stack.push_back(std::string(MaterialTypeName(m->material->type)));
    return {{"position", {Rounded(p.x), Rounded(p.y), Rounded(p.z)}}, {"stack", stack}};
}

nlohmann::ordered_json Guide() {
    const LevelController* level = LevelController::instance.get();
    const GuiadanceController* queue = level ? level->guiadanceController.get() : nullptr;
    const auto shown = queue ? queue->Shown() : std::nullopt;
    if (!shown)
        return nullptr;
    return {{"title", std::string(shown->title)},
            {"text", std::string(shown->text)},
            {"typed", shown->typed}};
}

}  // namespace

std::string BuildReport(World& world, int64_t frames, const FrameTimes& times) {
    nlohmann::ordered_json report;
    report["scene"] = world.activeSceneName();
    report["frames"] = frames;
    report["worker"] = Worker();
    // Keyed by material name, so two ledger entries of one kind would leave only the later count.
    nlohmann::ordered_json materials = nlohmann::ordered_json::object();
    if (const GameDataController* data = GameDataController::Instance.get())
        for (const auto& entry : data->GameData.Materials)
            materials[std::string(MaterialTypeName(entry.kind))] = entry.count;
    report["materials"] = materials;
    int64_t open = 0, total = 0;
    for (UnlockableController* u : world.FindObjectsOfType<UnlockableController>()) {
        ++total;
        open += u->status == UnlockableController::Status::Unlocked;
    }
    report["unlockables"] = {{"open", open}, {"total", total}};
    report["guide"] = Guide();
    report["frameMs"] = {{"p50", Rounded(times.Quantile(0.5))},
                         {"p99", Rounded(times.Quantile(0.99))},
                         {"max", Rounded(times.Max())}};
    Storage& storage = world.System<Storage>();
    report["saves"] = {{"asked", storage.requested()},
                       {"written", storage.written()},
                       {"failed", storage.failedWrites()},
                       {"frameWaits", storage.frameWaits()}};
    return report.dump(2) + "\n";
}

Status WriteReport(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    // symlink_status does not follow links, so a symlink is refused just like a directory or a
    // device. A missing path passes, and if the status cannot be read the fopen below decides.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return Error{"--report: " + QuoteText(path.string(), 120) + " is not a regular file"};
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return Error{"--report: " + QuoteText(path.string(), 120) + ": " + std::strerror(errno)};
    const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Runs even after a short write, so the handle is released. fclose flushes the buffer, so a
    // full disk may show up only here.
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed)
        return Error{"--report: " + QuoteText(path.string(), 120) + ": the write failed"};
    return {};
}

}  // namespace tw
