// Where the local builds of the platform kits (analytics, ads, attribution, social) put what
// they are told: one JSON object a line in <data folder>/logs/<kit>.jsonl. A phone build
// replaces the kits with the real SDKs; the game's calls stay the same.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tw {

class KitLog {
public:
    /// Logs into `folder`/`kit`.jsonl; the folder is made on the first line.
    KitLog(std::filesystem::path folder, std::string kit);

    /// Appends {"kit": ..., "call": call, "frame"?, ...fields}, in the file when it returns.
    /// Failures to write are reported once on stderr and otherwise ignored: kits never stop
    /// the game. The file stays open between calls; one that cannot be opened or written is
    /// tried again at the next call.
    void Record(std::string_view call, nlohmann::json fields = nlohmann::json::object());

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::string kit_;
    std::ofstream out_;
    bool warned_ = false;
};

}  // namespace tw
