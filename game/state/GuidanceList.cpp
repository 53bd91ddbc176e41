/*
 * Keeps the finished guidance ids together with the three stored facts that cannot be rebuilt from
 * them: which ids are null, the capacity and the change counter. Restore accepts these from
 * outside after checking that they agree, and Add carries the capacity and the counter forward
 * with each new id.
 */
#include "game/state/GuidanceList.h"

#include <algorithm>

namespace tw {
namespace {

// Largest array the save format's runtime can allocate; growth stops there.
constexpr int64_t kMaxCapacity = 0x7FEFFFFF;

}  // namespace

Result<GuidanceList> GuidanceList::Restore(std::vector<std::string> ids, int32_t capacity,
                                           int32_t version, std::vector<uint32_t> nullIds) {
    if (capacity < 0 || static_cast<size_t>(capacity) < ids.size()) {
        return Error{"guidance list capacity " + std::to_string(capacity) + " cannot hold its " +
                     std::to_string(ids.size()) + " ids"};
    }
    // Strictly rising indices also rule out duplicates, and IsNull depends on the order for its
    // binary search.
    for (size_t i = 0; i < nullIds.size(); ++i) {
        if (nullIds[i] >= ids.size() || (i > 0 && nullIds[i] <= nullIds[i - 1]) ||
            !ids[nullIds[i]].empty()) {
            return Error{"guidance list null id " + std::to_string(nullIds[i]) +
                         " is out of order or range"};
        }
    }
    GuidanceList list;
    list.ids_ = std::move(ids);
    list.nullIds_ = std::move(nullIds);
    list.capacity_ = capacity;
    list.version_ = version;
    return list;
}

void GuidanceList::Add(std::string id) {
    const int64_t needed = static_cast<int64_t>(ids_.size()) + 1;
    if (capacity_ < needed) {
        // A restored capacity of 3 with 3 ids needs 4 slots and doubles to 6; 64-bit arithmetic
        // keeps the doubling from overflowing.
        int64_t grown = capacity_ == 0 ? 4 : 2 * static_cast<int64_t>(capacity_);
        grown = std::max(std::min(grown, kMaxCapacity), needed);
        capacity_ = static_cast<int32_t>(grown);
    }
    ids_.push_back(std::move(id));
    version_ = static_cast<int32_t>(static_cast<uint32_t>(version_) + 1u);
}

bool GuidanceList::IsNull(size_t index) const {
    return std::binary_search(nullIds_.begin(), nullIds_.end(), index);
}

bool GuidanceList::Contains(std::string_view id) const {
    for (size_t i = 0; i < ids_.size(); ++i) {
        // An empty id matches only a stored empty string that is not a null id.
        if (ids_[i] == id && (id.size() != 0 || !IsNull(i))) {
            return true;
        }
    }
    return false;
}

}  // namespace tw
