#include "platform/kits/KitLog.h"

#include <cstdio>

namespace tw {

KitLog::KitLog(std::filesystem::path folder, std::string kit)
    : file_(std::move(folder) / (kit + ".jsonl")), kit_(std::move(kit)) {}

void KitLog::Record(std::string_view call, nlohmann::json fields) {
    nlohmann::json line = nlohmann::json::object();
    line["kit"] = kit_;
    line["call"] = std::string(call);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line[it.key()] = it.value();
    std::error_code ec;
    if (!out_.is_open()) {
        // A start with every autoUnlock of a large island logs thousands of lines in its
        // first frame: the folder is made and the file opened once, not at every line.
        std::filesystem::create_directories(file_.parent_path(), ec);
        out_.clear();
        out_.open(file_, std::ios::app);
    }
    if (out_.is_open())
        // Replaced, not thrown: a call's text may come from a file that is not UTF-8, and a
        // log line is never worth stopping the game for.
        out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n'
             << std::flush;
    const bool failed = !out_.is_open() || !out_;
    if (failed)
        out_.close();
    if ((failed || ec) && !warned_) {
        warned_ = true;
        std::fprintf(stderr, "%s: cannot write the %s kit log\n", file_.string().c_str(),
                     kit_.c_str());
    }
}

}  // namespace tw
