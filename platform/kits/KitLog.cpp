#include "platform/kits/KitLog.h"

#include <cstdio>
#include <fstream>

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
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::ofstream out(file_, std::ios::app);
    if (out)
        // Replaced, not thrown: a call's text may come from a file that is not UTF-8, and a
        // log line is never worth stopping the game for.
        out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    if ((!out || ec) && !warned_) {
        warned_ = true;
        std::fprintf(stderr, "%s: cannot write the %s kit log\n", file_.string().c_str(),
                     kit_.c_str());
    }
}

}  // namespace tw
