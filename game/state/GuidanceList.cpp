#include "game/state/GuidanceList.h"

#include <algorithm>

namespace tw {
namespace {

// Largest array the save format's runtime can allocate; growth stops there.
constexpr int64_t kMaxCapacity = 0x7FEFFFFF;

}  // namespace

Result<GuidanceList> GuidanceList::Restore(std::vector<std::string> ids, int32_t capacity,
                                           int32_t version) {
    if (capacity < 0 || static_cast<size_t>(capacity) < ids.size()) {
        return Error{"guidance list capacity " + std::to_string(capacity) + " cannot hold its " +
                     std::to_string(ids.size()) + " ids"};
    }
    GuidanceList list;
    list.ids_ = std::move(ids);
    list.capacity_ = capacity;
    list.version_ = version;
    return list;
}

void GuidanceList::Add(std::string id) {
    const int64_t needed = static_cast<int64_t>(ids_.size()) + 1;
    if (capacity_ < needed) {
        int64_t grown = capacity_ == 0 ? 4 : 2 * static_cast<int64_t>(capacity_);
        grown = std::max(std::min(grown, kMaxCapacity), needed);
        capacity_ = static_cast<int32_t>(grown);
    }
    ids_.push_back(std::move(id));
    version_ = static_cast<int32_t>(static_cast<uint32_t>(version_) + 1u);
}

bool GuidanceList::Contains(std::string_view id) const {
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

}  // namespace tw
