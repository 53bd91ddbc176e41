// The run's report for testers, designers and CI (`tombwright --report FILE`, and the web
// page's report()): where the worker stands and what he carries, the ledger, how much of the
// island is open, the guide on screen, the frame times and the saves, as one JSON object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace tw {

class World;

/// Durations of the game's own frames (the frame's work, not the wait for the next one).
/// The first frame loads the scene and is left out of the figures.
class FrameTimes {
public:
    void Add(double milliseconds);
    size_t count() const { return samples_.size(); }
    /// The q-th quantile (0..1) of the frames after the first, by nearest rank; 0 with none.
    double Quantile(double q) const;
    double Max() const;

private:
    bool sawFirst_ = false;
    std::vector<float> samples_;
};

/// The report's JSON text for the world as it is now, after `frames` frames.
std::string BuildReport(World& world, int64_t frames, const FrameTimes& times);

/// Writes `text` to `path`: a new file or one that is already a regular file.
Status WriteReport(const std::filesystem::path& path, const std::string& text);

}  // namespace tw
